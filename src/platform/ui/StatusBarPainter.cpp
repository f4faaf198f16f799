#include "platform/ui/StatusBarPainter.h"

#include <memory>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/CompositorCache.h"

namespace ui {

namespace {

constexpr int kLaunchMinute = 9 * 60 + 41;
constexpr const char* kCarrier = "Trelvo";
const graphics::Color kStripColor{0, 0, 0, 0.55};
const graphics::Color kInkColor = graphics::Color::whiteColor();

void drawSignalBars(graphics::Context& ctx) {
    for (int i = 0; i < 5; ++i) {
        const float h = 3.0f + 1.5f * static_cast<float>(i);
        ctx.fillRect({5.0f + 4.0f * static_cast<float>(i), 14.0f - h, 3, h}, kInkColor);
    }
}

void drawBattery(graphics::Context& ctx, float width) {
    const graphics::Rect body(width - 32, 5, 24, 11);
    ctx.strokeRoundedRect(body, 2, 1, kInkColor);
    ctx.fillRect({body.maxX(), body.minY() + 3.5f, 2, 4}, kInkColor);
    ctx.fillRect({body.minX() + 2, body.minY() + 2, (body.width() - 4) * 0.8f, body.height() - 4}, kInkColor);
}

std::shared_ptr<graphics::Image> drawStrip(float width, double scale, const std::string& clock) {
    graphics::ImageContext strip({width, StatusBarPainter::kHeight}, false, scale);
    auto& ctx = strip.context();
    ctx.fillRect({0, 0, width, StatusBarPainter::kHeight}, kStripColor);
    drawSignalBars(ctx);
    graphics::Font::systemFont(12)->drawText(ctx, kCarrier, {28, 0, 80, StatusBarPainter::kHeight}, kInkColor,
                                             graphics::kTextAlignmentLeft);
    graphics::Font::boldSystemFont(12)->drawText(ctx, clock, {0, 0, width, StatusBarPainter::kHeight}, kInkColor,
                                                 graphics::kTextAlignmentCenter);
    drawBattery(ctx, width);
    return strip.image();
}

}  // namespace

std::string StatusBarPainter::clockText(device::Nanos sinceLaunch) {
    const long long minutes = (sinceLaunch < 0 ? 0 : sinceLaunch) / (60 * device::kSecond);
    const long long minuteOfDay = (kLaunchMinute + minutes) % (24LL * 60);
    const long long hour = minuteOfDay / 60, minute = minuteOfDay % 60;
    return std::to_string(hour) + (minute < 10 ? ":0" : ":") + std::to_string(minute);
}

void StatusBarPainter::draw(graphics::Context& context, float width, device::Nanos sinceLaunch) {
    // One picture per clock reading: the text is laid out once a minute, not once a frame.
    const double scale = compositing::rasterScale(compositing::currentDeviceScale(context));
    const std::string clock = clockText(sinceLaunch);
    const auto picture = compositing::keptPicture("status bar", compositing::exactKey({width, scale}) + clock,
                                                  [&] { return drawStrip(width, scale, clock); });
    compositing::drawPicture(context, *picture, {0, 0});
}

}  // namespace ui
