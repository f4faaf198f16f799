// The announcement label: a large white word at the centre that doubles in size while it fades out over
// one second, then goes. Each call has its own label, so announcements may overlap.
#include "app/ViewController.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

namespace app {

void ViewController::showLabel(const std::string& text) {
    auto label = std::make_shared<ui::Label>(graphics::Rect(0, 0, 200, 200));
    label->setText(text);
    label->setTextAlignment(ui::kTextAlignmentCenter);
    label->setFont(graphics::Font::fontWithName("HelveticaNeue-Bold", 90));
    label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    label->setTextColor(graphics::Color::whiteColor());
    label->setBackgroundColor(graphics::Color::clearColor());
    // A radius and an offset but no opacity: the word casts no shadow.
    label->layer().setShadowRadius(30);
    label->layer().setShadowOffset({20, 20});
    label->layer().setZPosition(1000);
    label->sizeToFit();
    label->setCenter(center);
    view()->addSubview(label);
    // What flashes up on the screen reaches screen-reader users too.
    ui::postAccessibilityAnnouncement(text);

    ui::animateWithDuration(
        1.0,
        [label] {
            ui::setAnimationCurve(ui::kAnimationCurveEaseInOut);
            label->setTransform(graphics::AffineTransform::scale(2, 2));
            label->setAlpha(0);
        },
        // The main view holds the label until this removal; the label in turn keeps its animation, and with it
        // this completion, so the completion holds the label weakly and no cycle outlives an unfinished one.
        [weakLabel = std::weak_ptr<ui::Label>(label)](bool) {
            if (auto shown = weakLabel.lock()) shown->removeFromSuperview();
        });
}

}  // namespace app
