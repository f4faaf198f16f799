#pragma once
// A rectangular view in a tree. Geometry is kept as centre, bounds size and transform (the transform
// turns and scales about the centre). Setters of centre, frame, transform and alpha made inside an
// animation block (see Animation.h) animate; the model value changes at once and the presentation
// value, which the compositor draws, follows over time.
//
// Ownership: a view holds its subviews (and their layers through its own); the superview is weak.
// Touches go to the front-most view in child order that takes touches (hitTest); z-position only
// decides drawing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"

namespace ui {

class ViewController;
class Window;

// Autoresizing flags, as the platform numbers them.
enum AutoresizingMask : unsigned {
    kAutoresizingNone = 0,
    kAutoresizingFlexibleLeftMargin = 1 << 0,
    kAutoresizingFlexibleWidth = 1 << 1,
    kAutoresizingFlexibleRightMargin = 1 << 2,
    kAutoresizingFlexibleTopMargin = 1 << 3,
    kAutoresizingFlexibleHeight = 1 << 4,
    kAutoresizingFlexibleBottomMargin = 1 << 5,
};

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(graphics::Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry (model values).
    graphics::Rect frame() const;
    void setFrame(graphics::Rect frame);
    graphics::Rect bounds() const { return {0, 0, size_.width, size_.height}; }
    void setBoundsSize(graphics::Size size);
    graphics::Point center() const { return center_; }
    void setCenter(graphics::Point center);
    const graphics::AffineTransform& transform() const { return transform_; }
    void setTransform(const graphics::AffineTransform& transform);
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    std::optional<graphics::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(graphics::Color color) { backgroundColor_ = color; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // Presentation values at the run loop's current time (what is on screen during an animation).
    graphics::Point presentationCenter() const;
    graphics::AffineTransform presentationTransform() const;
    float presentationAlpha() const;
    graphics::Rect presentationFrame() const;

    // The name a layout gave this view (its outlet or action); used by tests and the simulated user.
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    Layer& layer() { return *layer_; }
    const std::shared_ptr<Layer>& layerPointer() const { return layer_; }

    // Tree.
    void addSubview(std::shared_ptr<View> child);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // The window at the root of this view's tree, if it is in one.
    std::shared_ptr<Window> window() const;
    // The first view in this subtree (depth first, this included) with the given identifier.
    std::shared_ptr<View> viewWithIdentifier(const std::string& id);

    // Coordinates: a point in this view's bounds to the window's and back (model geometry).
    graphics::Point convertPointToWindow(graphics::Point p) const;
    graphics::Point convertPointFromWindow(graphics::Point p) const;
    // Transform from this view's bounds to its superview's coordinates (presentation geometry).
    graphics::AffineTransform presentationTransformToSuperview() const;

    // The deepest view in this subtree that takes a touch at p (in this view's coordinates), or none.
    virtual std::shared_ptr<View> hitTest(graphics::Point p);
    bool pointInside(graphics::Point p) const { return bounds().contains(p); }

    // A tap (touch down and up at p, in this view's coordinates) on the view hitTest chose. Plain views
    // ignore it; controls and text editors act on it.
    virtual void touchUpInside(graphics::Point p);

    // Keyboard focus. Views that edit text override these.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

    // Draws the view's own content (background and what the view shows) in its bounds.
    virtual void drawContent(graphics::Context& context);
    // For a view kind the compositor does not know: adds to `into` everything drawContent's picture depends on
    // besides the view's geometry and background, and returns true; false (the default) when that is not
    // known, and the compositor then draws the whole screen anew in every frame the view is on it.
    virtual bool describeContent(ContentDescription& into);

    // The view controller whose root view this is, if any.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<ViewController> vc) { viewController_ = std::move(vc); }

protected:
    // Called when the view's model size changes (layouts of children with autoresizing).
    virtual void didChangeSize(graphics::Size oldSize);
    void didMoveToSuperview();

private:
    friend class Window;
    graphics::Point center_{};
    graphics::Size size_{};
    graphics::AffineTransform transform_{};
    float alpha_ = 1;
    bool hidden_ = false;
    std::optional<graphics::Color> backgroundColor_;
    unsigned autoresizingMask_ = kAutoresizingNone;
    bool userInteractionEnabled_ = true;
    std::string identifier_;
    int tag_ = 0;
    std::shared_ptr<Layer> layer_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<ViewController> viewController_;
    // Running animations of the presentation values; empty transaction = none.
    detail::PropertyAnimation centerAnimation_, transformAnimation_, alphaAnimation_;
};

}  // namespace ui
