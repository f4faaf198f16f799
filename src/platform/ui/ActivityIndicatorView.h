#pragma once
// A spinner: twelve spokes of fading brightness that turn once a second with the run loop's clock
// while it animates. Hidden whenever it is stopped, unless hidesWhenStopped is turned off.
// Starting and stopping are noticed by the device ("activity" in the simulated phone's journal).
#include "platform/ui/View.h"

namespace ui {

class ActivityIndicatorView : public View {
public:
    enum Style : int { kStyleWhiteLarge = 0, kStyleWhite = 1, kStyleGray = 2 };

    explicit ActivityIndicatorView(graphics::Rect frame = {}, int style = kStyleWhite);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    int style() const { return style_; }
    void setStyle(int style) { style_ = style; }

    // The spinner is drawn at its style's size (37 points large, else 20) in the middle of the bounds.
    static float diameterForStyle(int style) { return style == kStyleWhiteLarge ? 37.0f : 20.0f; }
    // The square the spokes reach, in the bounds' coordinates (larger than the bounds for a small view).
    graphics::Rect spinnerExtent() const;
    void drawContent(graphics::Context& context) override;
    bool describeContent(ContentDescription& into) override;

private:
    void announce() const;

    int style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace ui
