#include "platform/ui/View.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

device::Nanos now() { return foundation::RunLoop::hasMain() ? foundation::RunLoop::main().now() : 0; }

void fromTransform(const graphics::AffineTransform& t, double* v) {
    v[0] = t.a, v[1] = t.b, v[2] = t.c, v[3] = t.d, v[4] = t.tx, v[5] = t.ty;
}

// Inside an animation block, records the change of a property from its presentation value to `to`.
void recordAnimation(detail::PropertyAnimation& animation, const double* from, const double* to, int count) {
    auto tx = detail::currentTransactionShared();
    if (!tx) {
        animation.transaction.reset();
        return;
    }
    if (animation.transaction && animation.transaction != tx && animation.valueAt(now(), 0, nullptr))
        animation.transaction->interrupted = true;
    if (animation.transaction && animation.transaction != tx) --animation.transaction->pending;
    std::copy(from, from + count, animation.from);
    std::copy(to, to + count, animation.to);
    if (animation.transaction != tx) ++tx->pending;
    animation.transaction = tx;
}

}  // namespace

View::View(graphics::Rect frame) : layer_(std::make_shared<Layer>()) {
    layer_->view_ = this;
    // Not setFrame: its didChangeSize is virtual, and a first size has no children to place.
    setCenter({frame.midX(), frame.midY()});
    size_ = frame.size;
}

View::~View() {
    layer_->view_ = nullptr;
    layer_->removeFromSuperlayer();
    for (auto& child : subviews_) child->superview_.reset();
}

graphics::Rect View::frame() const {
    return {center_.x - size_.width / 2, center_.y - size_.height / 2, size_.width, size_.height};
}

void View::setFrame(graphics::Rect frame) {
    setCenter({frame.midX(), frame.midY()});
    setBoundsSize(frame.size);
}

void View::setBoundsSize(graphics::Size size) {
    const auto old = size_;
    size_ = size;
    if (old != size) didChangeSize(old);
}

void View::setCenter(graphics::Point center) {
    const auto from = presentationCenter();
    const double f[2] = {from.x, from.y}, t[2] = {center.x, center.y};
    recordAnimation(centerAnimation_, f, t, 2);
    center_ = center;
}

void View::setTransform(const graphics::AffineTransform& transform) {
    double f[6], t[6];
    fromTransform(presentationTransform(), f);
    fromTransform(transform, t);
    recordAnimation(transformAnimation_, f, t, 6);
    transform_ = transform;
}

void View::setAlpha(float alpha) {
    const double f[1] = {presentationAlpha()}, t[1] = {alpha};
    recordAnimation(alphaAnimation_, f, t, 1);
    alpha_ = alpha;
}

graphics::Point View::presentationCenter() const {
    double v[2];
    if (centerAnimation_.valueAt(now(), 2, v)) return {static_cast<float>(v[0]), static_cast<float>(v[1])};
    return center_;
}

graphics::AffineTransform View::presentationTransform() const {
    double v[6];
    if (transformAnimation_.valueAt(now(), 6, v)) return {v[0], v[1], v[2], v[3], v[4], v[5]};
    return transform_;
}

float View::presentationAlpha() const {
    double v[1];
    if (alphaAnimation_.valueAt(now(), 1, v)) return static_cast<float>(v[0]);
    return alpha_;
}

graphics::Rect View::presentationFrame() const {
    const auto c = presentationCenter();
    return {c.x - size_.width / 2, c.y - size_.height / 2, size_.width, size_.height};
}

graphics::AffineTransform View::presentationTransformToSuperview() const {
    // Bounds origin to centre, the view's transform about its centre, then to the centre's place.
    const auto c = presentationCenter();
    return graphics::AffineTransform::translation(-size_.width / 2.0, -size_.height / 2.0)
        .concat(presentationTransform())
        .concat(graphics::AffineTransform::translation(c.x, c.y));
}

void View::addSubview(std::shared_ptr<View> child) {
    if (!child || child.get() == this) return;
    child->removeFromSuperview();
    child->superview_ = weak_from_this();
    layer_->addSublayer(child->layer_);
    subviews_.push_back(std::move(child));
    subviews_.back()->didMoveToSuperview();
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    auto keep = shared_from_this();
    superview_.reset();
    layer_->removeFromSuperlayer();
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    if (isFirstResponder()) resignFirstResponder();
}

void View::didMoveToSuperview() {}

std::shared_ptr<Window> View::window() const {
    auto self = std::const_pointer_cast<View>(shared_from_this());
    while (auto parent = self->superview()) self = parent;
    return std::dynamic_pointer_cast<Window>(self);
}

std::shared_ptr<View> View::viewWithIdentifier(const std::string& id) {
    if (identifier_ == id) return shared_from_this();
    for (auto& child : subviews_)
        if (auto found = child->viewWithIdentifier(id)) return found;
    return nullptr;
}

graphics::Point View::convertPointToWindow(graphics::Point p) const {
    auto t = presentationTransformToSuperview();
    for (auto parent = superview(); parent; parent = parent->superview())
        t = t.concat(parent->presentationTransformToSuperview());
    // The window itself sits at the origin: undo its own centring.
    if (auto w = window(); w && w.get() != this) {
        const auto wc = w->presentationCenter();
        const auto ws = w->bounds().size;
        t = t.concat(graphics::AffineTransform::translation(ws.width / 2.0 - wc.x, ws.height / 2.0 - wc.y));
    }
    return t.apply(p);
}

graphics::Point View::convertPointFromWindow(graphics::Point p) const {
    // Invert the chain one level at a time, from the window down to this view.
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview().get()) chain.push_back(v);
    graphics::Point q = p;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->superview() == nullptr) continue;  // the root's coordinates are the window's
        const auto t = (*it)->presentationTransformToSuperview();
        const double det = t.a * t.d - t.b * t.c;
        if (det == 0) return {NAN, NAN};
        const double x = q.x - t.tx, y = q.y - t.ty;
        q = {static_cast<float>((t.d * x - t.c * y) / det), static_cast<float>((-t.b * x + t.a * y) / det)};
    }
    return q;
}

std::shared_ptr<View> View::hitTest(graphics::Point p) {
    if (hidden_ || !userInteractionEnabled_ || presentationAlpha() < 0.01f || !pointInside(p)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& child = *it;
        const auto t = child->presentationTransformToSuperview();
        const double det = t.a * t.d - t.b * t.c;
        if (det == 0) continue;
        const double x = p.x - t.tx, y = p.y - t.ty;
        const graphics::Point local{static_cast<float>((t.d * x - t.c * y) / det),
                                    static_cast<float>((-t.b * x + t.a * y) / det)};
        if (auto hit = child->hitTest(local)) return hit;
    }
    return shared_from_this();
}

void View::touchUpInside(graphics::Point) {}

bool View::describeContent(ContentDescription&) { return false; }

void View::drawContent(graphics::Context& context) {
    if (backgroundColor_ && backgroundColor_->alpha > 0) context.fillRect(bounds(), *backgroundColor_);
}

void View::didChangeSize(graphics::Size oldSize) {
    // Children follow the platform's autoresizing rules for width, height and margins.
    const float dw = size_.width - oldSize.width, dh = size_.height - oldSize.height;
    if (oldSize.width == 0 && oldSize.height == 0) return;  // a view's first size places nothing
    for (auto& child : subviews_) {
        const unsigned m = child->autoresizingMask_;
        auto f = child->frame();
        auto share = [](float delta, bool a, bool b, bool c) {
            const int n = a + b + c;
            return n == 0 ? 0.0f : delta / static_cast<float>(n);
        };
        const bool fl = m & kAutoresizingFlexibleLeftMargin, fw = m & kAutoresizingFlexibleWidth,
                   fr = m & kAutoresizingFlexibleRightMargin;
        const bool ft = m & kAutoresizingFlexibleTopMargin, fh = m & kAutoresizingFlexibleHeight,
                   fb = m & kAutoresizingFlexibleBottomMargin;
        const float sx = share(dw, fl, fw, fr), sy = share(dh, ft, fh, fb);
        if (fl) f.origin.x += sx;
        if (fw) f.size.width += sx;
        if (ft) f.origin.y += sy;
        if (fh) f.size.height += sy;
        child->setFrame(f);
    }
}

}  // namespace ui
