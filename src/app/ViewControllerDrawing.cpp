// The display tick: sway indicator, signal level, sway band (with the warning beep) and the walking guide.
#include <cmath>

#include "app/Constants.h"
#include "app/ViewController.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"

namespace app {
namespace {

// Level 4 is the best signal; `signal` is the mean accuracy in metres, compared in single precision.
std::int32_t signalLevelOf(float signalMetres) {
    if (signalMetres <= 11.0f) return 4;
    if (signalMetres < 30.0f) return 3;
    if (signalMetres < 60.0f) return 2;
    if (signalMetres < 100.0f) return 1;
    return 0;
}

graphics::Color bandColor(std::int32_t grade) {
    switch (grade) {
        case 3: return graphics::Color::greenColor();
        case 2: return graphics::Color::yellowColor();
        default: return graphics::Color::redColor();
    }
}

}  // namespace

void ViewController::drawInfo() {
    cross->setTransform(graphics::AffineTransform::rotation(valueX));

    // Without a fix yet both accuracies count as 0: the best level, so a test can start before the first fix.
    const auto here = locationManager->location();
    const double v = here ? here->verticalAccuracy : 0.0;
    const double h = here ? here->horizontalAccuracy : 0.0;
    signal = static_cast<float>((v + h) / 2);
    signalLevel = signalLevelOf(signal);

    // "level.N.png", N the level (0 to 4, one digit), without formatting it every tick.
    char levelImage[] = "level.0.png";
    levelImage[6] = static_cast<char>('0' + signalLevel);
    level->setImage(graphics::Image::imageNamed(levelImage));

    const std::int32_t grade = swayGrade(valueX);
    if (grade == 1 && isRuning) playSound(0);

    graphics::beginImageContextWithOptions(screen.size, false, 1.0);
    graphics::Context& context = *graphics::currentContext();
    static constexpr float locations[] = {0, 1};
    const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), colors, locations, 2);
    const float cx = center.x, cy = center.y;

    // The road: from the bottom of the screen, swung to pointX, up to just below the centre.
    context.saveGState();
    context.moveToPoint(pointX - 100, winH);
    context.addLineToPoint(cx - 10, cy + dist);
    context.addLineToPoint(cx + 10, cy + dist);
    context.addLineToPoint(pointX + 100, winH);
    context.clip();
    context.drawLinearGradient(gradient, {screen.midX(), screen.minY()}, {screen.midX(), screen.maxY()}, 0);
    context.restoreGState();

    context.setStrokeColor(bandColor(grade));
    context.setLineWidth(1.0f);
    context.setLineDash(phase, dashes, std::size(dashes));
    // Half a point further every tick; kept within one period, which draws the same dashes and keeps the
    // single-precision phase exact however long the process runs.
    phase = static_cast<float>(std::fmod(phase + 0.5, kDashPeriod));

    // Two marks to the left, two to the right and two upwards, framing the centre.
    const struct {
        float x0, y0, x1, y1;
    } marks[] = {
        {cx - dist, cy - dist, cx - len, cy - dist}, {cx - dist, cy + dist, cx - len, cy + dist},
        {cx + dist, cy - dist, cx + len, cy - dist}, {cx + dist, cy + dist, cx + len, cy + dist},
        {cx - dist, cy - dist, cx - dist, cy - len}, {cx + dist, cy - dist, cx + dist, cy - len},
    };
    for (const auto& m : marks) {
        context.moveToPoint(m.x0, m.y0);
        context.addLineToPoint(m.x1, m.y1);
    }
    context.strokePath();

    bg->setImage(graphics::imageFromCurrentImageContext());
    graphics::endImageContext();
}

}  // namespace app
