#include "platform/ui/KeyboardPainter.h"

#include <memory>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/CompositorCache.h"

namespace ui {

namespace {

constexpr float kRowPitch = 54, kKeyHeight = 42, kTopGap = 6, kGap = 6;
const graphics::Color kBackground{0.82, 0.84, 0.86, 1};
const graphics::Color kLetterKey = graphics::Color::whiteColor();
const graphics::Color kFunctionKey{0.67, 0.70, 0.74, 1};
const graphics::Color kKeyShadow{0.53, 0.54, 0.56, 1};
const graphics::Color kInk = graphics::Color::blackColor();

// A row of keys, `units` wide each (one unit is a tenth of the width), starting `indent` units in.
void addRow(std::vector<KeyboardPainter::Key>& out, graphics::Rect area, int row, float indent,
            const std::vector<std::pair<std::string, float>>& row_keys) {
    const float unit = area.width() / 10;
    const float y = area.minY() + kTopGap + kRowPitch * static_cast<float>(row);
    float x = area.minX() + indent * unit;
    for (const auto& [label, units] : row_keys) {
        const bool letter = label.size() == 1;
        out.push_back({label, {x + kGap / 2, y, units * unit - kGap, kKeyHeight}, letter});
        x += units * unit;
    }
}

std::vector<std::pair<std::string, float>> letters(const char* row) {
    std::vector<std::pair<std::string, float>> keys;
    for (const char* c = row; *c; ++c) keys.emplace_back(std::string(1, *c), 1.0f);
    return keys;
}

std::shared_ptr<graphics::Image> drawKeyboard(graphics::Size size, double scale) {
    graphics::ImageContext keyboard(size, false, scale);
    auto& ctx = keyboard.context();
    const graphics::Rect area(0, 0, size.width, size.height);
    ctx.fillRect(area, kBackground);
    const auto letterFont = graphics::Font::systemFont(22);
    const auto functionFont = graphics::Font::systemFont(14);
    for (const auto& key : KeyboardPainter::keys(area)) {
        const auto f = key.frame;
        ctx.addRoundedRect({f.minX(), f.minY() + 1, f.width(), f.height()}, 5);
        ctx.setFillColor(kKeyShadow);
        ctx.fillPath();
        ctx.addRoundedRect(f, 5);
        ctx.setFillColor(key.isLetter ? kLetterKey : kFunctionKey);
        ctx.fillPath();
        const std::string text = key.label == "space" ? "space" : key.label;
        (key.isLetter ? letterFont : functionFont)->drawText(ctx, text, f, kInk, graphics::kTextAlignmentCenter);
    }
    return keyboard.image();
}

}  // namespace

std::vector<KeyboardPainter::Key> KeyboardPainter::keys(graphics::Rect area) {
    std::vector<Key> out;
    addRow(out, area, 0, 0, letters("QWERTYUIOP"));
    addRow(out, area, 1, 0.5f, letters("ASDFGHJKL"));
    auto third = letters("ZXCVBNM");
    third.insert(third.begin(), {"shift", 1.5f});
    third.emplace_back("delete", 1.5f);
    addRow(out, area, 2, 0, third);
    addRow(out, area, 3, 0, {{"123", 2.5f}, {"space", 5.0f}, {"return", 2.5f}});
    return out;
}

void KeyboardPainter::draw(graphics::Context& context, graphics::Rect area) {
    // The keys never change: drawn once per size and resolution.
    const double scale = compositing::rasterScale(compositing::currentDeviceScale(context));
    const auto picture =
        compositing::keptPicture("keyboard", compositing::exactKey({area.size.width, area.size.height, scale}),
                                 [&] { return drawKeyboard(area.size, scale); });
    compositing::drawPicture(context, *picture, area.origin);
}

}  // namespace ui
