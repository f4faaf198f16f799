#include "platform/ui/ActivityIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "platform/device/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"

namespace ui {
namespace {
constexpr int kSpokes = 12;
constexpr device::Nanos kStep = device::kSecond / kSpokes;  // one spoke further each twelfth of a second

float spokeWidthFor(float radius) { return std::max(2.0f, radius * 0.18f); }

// The brightest spoke: it moves one place clockwise per step while the spinner animates.
int headSpoke(bool animating) {
    const device::Nanos now = foundation::RunLoop::hasMain() ? foundation::RunLoop::main().now() : 0;
    return animating ? static_cast<int>((now / kStep) % kSpokes) : 0;
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(graphics::Rect frame, int style) : View(frame), style_(style) {
    setUserInteractionEnabled(false);
    setHidden(true);  // stopped, and hidden while stopped
}

void ActivityIndicatorView::startAnimating() {
    if (hidesWhenStopped_) setHidden(false);
    if (animating_) return;
    animating_ = true;
    announce();
}

void ActivityIndicatorView::stopAnimating() {
    if (hidesWhenStopped_) setHidden(true);
    if (!animating_) return;
    animating_ = false;
    announce();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::announce() const {
    if (device::installed())
        device::current().notice({"activity", {{"view", identifier()}, {"animating", animating_}}});
}

graphics::Rect ActivityIndicatorView::spinnerExtent() const {
    // A spoke's outer corners lie a little beyond the radius.
    const float radius = diameterForStyle(style_) / 2;
    const float reach = radius + spokeWidthFor(radius) / 2;
    const auto b = bounds();
    return {b.midX() - reach, b.midY() - reach, 2 * reach, 2 * reach};
}

bool ActivityIndicatorView::describeContent(ContentDescription& into) {
    if (typeid(*this) != typeid(ActivityIndicatorView)) return false;  // a subclass may draw more
    into.add(style_);
    into.add(headSpoke(animating_));
    return true;
}

void ActivityIndicatorView::drawContent(graphics::Context& context) {
    View::drawContent(context);
    const auto b = bounds();
    const float radius = diameterForStyle(style_) / 2;
    const float spokeLength = radius * 0.5f, spokeWidth = spokeWidthFor(radius);
    const graphics::Color colour = style_ == kStyleGray ? graphics::Color::grayColor() : graphics::Color::whiteColor();
    // The others trail the brightest spoke, fading.
    const int head = headSpoke(animating_);

    graphics::StateSaver saved(context);
    context.translate(b.midX(), b.midY());
    for (int i = 0; i < kSpokes; ++i) {
        const int behind = (head - i + kSpokes) % kSpokes;
        graphics::StateSaver spoke(context);
        context.rotate(static_cast<float>(2 * std::numbers::pi * i / kSpokes));
        context.addRoundedRect({-spokeWidth / 2, -radius, spokeWidth, spokeLength}, spokeWidth / 2);
        context.setFillColor(colour.withAlpha(1.0 - 0.07 * behind));
        context.fillPath();
    }
}

}  // namespace ui
