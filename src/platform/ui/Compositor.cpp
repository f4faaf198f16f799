#include "platform/ui/Compositor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CompositorCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeptDrawing.h"
#include "platform/ui/KeyboardPainter.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBarPainter.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

using graphics::AffineTransform;
using graphics::Rect;

// Where a layer sits in its superlayer and whether it shows, at the current time.
struct Placement {
    AffineTransform toSuperlayer;
    Rect bounds;
    float alpha = 1;
    bool hidden = false;

    bool visible() const {
        const double det = toSuperlayer.a * toSuperlayer.d - toSuperlayer.b * toSuperlayer.c;
        return !hidden && alpha > 0 && std::abs(det) > 1e-12 && std::isfinite(det);
    }
};

Placement placementOf(const Layer& layer) {
    if (const View* view = layer.view())
        return {view->presentationTransformToSuperview(), view->bounds(), view->presentationAlpha(), view->isHidden()};
    const Rect f = layer.frame();
    return {AffineTransform::translation(f.minX(), f.minY()), {0, 0, f.width(), f.height()}, 1, false};
}

bool hasShadow(const Layer& layer) { return layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0; }
bool hasBorder(const Layer& layer) { return layer.borderWidth() > 0 && layer.borderColor().alpha > 0; }

compositing::Shadow shadowOf(const Layer& layer) {
    return {layer.shadowOffset(), layer.shadowRadius(), layer.shadowColor(), std::min(1.0f, layer.shadowOpacity())};
}

Rect unionOf(Rect a, Rect b) {
    if (!(a.width() > 0 && a.height() > 0)) return b;
    if (!(b.width() > 0 && b.height() > 0)) return a;
    const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect transformed(Rect r, const AffineTransform& t) {
    const graphics::Point corners[] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}),
                                       t.apply({r.minX(), r.maxY()}), t.apply({r.maxX(), r.maxY()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (auto p : corners)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect outset(Rect r, float by) { return {r.minX() - by, r.minY() - by, r.width() + 2 * by, r.height() + 2 * by}; }

// What a layer and its visible sublayers cover, in the layer's coordinates, shadows included.
Rect extentOf(const Layer& layer, Rect bounds) {
    if (layer.masksToBounds()) return bounds;
    Rect box = bounds;
    for (const auto& child : layer.sublayers()) {
        const Placement p = placementOf(*child);
        if (!p.visible()) continue;
        Rect covered = extentOf(*child, p.bounds);
        if (hasShadow(*child)) {
            const auto s = child->shadowOffset();
            const float blur = std::ceil(std::max(0.0f, child->shadowRadius()) * 1.5f) + 2;
            covered = unionOf(
                covered,
                outset({covered.minX() + s.width, covered.minY() + s.height, covered.width(), covered.height()}, blur));
        }
        box = unionOf(box, transformed(covered, p.toSuperlayer));
    }
    return box;
}

Rect alignedOutward(Rect r, double scale) {
    const double x0 = std::floor(r.minX() * scale + 1e-4) / scale, y0 = std::floor(r.minY() * scale + 1e-4) / scale;
    const double x1 = std::ceil(r.maxX() * scale - 1e-4) / scale, y1 = std::ceil(r.maxY() * scale - 1e-4) / scale;
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)};
}

void describe(ContentDescription& d, const AffineTransform& t) {
    for (const double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) d.add(v);
}
void describe(ContentDescription& d, Rect r) {
    for (const float v : {r.minX(), r.minY(), r.width(), r.height()}) d.add(v);
}
void describe(ContentDescription& d, graphics::Color c) {
    for (const double v : {c.red, c.green, c.blue, c.alpha}) d.add(v);
}
void describe(ContentDescription& d, const std::optional<graphics::Color>& c) {
    d.add(c.has_value());
    if (c) describe(d, *c);
}

bool wholePixel(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// A layer whose picture the compositor keeps at the screen's resolution and copies: one that covers its bounds
// opaquely, drawn straight onto the screen (no group or clip around it) by an axis-aligned transform that puts
// its bounds on whole pixels. Its picture is then the same drawn alone as drawn over anything.
bool keepsBackdrop(const Layer& layer, const AffineTransform& device, Rect bounds) {
    if (typeid(layer) == typeid(Layer) || !layer.coversBoundsOpaquely() || layer.cornerRadius() > 0 ||
        layer.masksToBounds())
        return false;
    if (device.b != 0 || device.c != 0 || !(device.a > 0) || !(device.d > 0)) return false;
    return wholePixel(device.a * bounds.minX() + device.tx) && wholePixel(device.a * bounds.maxX() + device.tx) &&
           wholePixel(device.d * bounds.minY() + device.ty) && wholePixel(device.d * bounds.maxY() + device.ty);
}

// Kept backdrop pictures, by layer.
struct Backdrop {
    std::weak_ptr<const Layer> owner;
    ContentDescription state;
    std::unique_ptr<graphics::ImageContext> buffer;  // as large as the screen, drawn as the screen is
    bool holdsState = false;                         // whether the buffer holds the picture `state` describes
    bool changed = false;                            // whether the picture changed in the last frame that drew it
};
using Backdrops = std::unordered_map<const Layer*, Backdrop>;

// The kept drawings of layers that stay the same (see KeptDrawing), by layer: its content and its border.
struct KeptPart {
    ContentDescription state;
    bool seen = false;  // whether `state` is what the part drew the last time it was drawn
    std::optional<compositing::KeptDrawing> drawing;
};
struct KeptLayer {
    std::weak_ptr<const Layer> owner;
    KeptPart content, border;
};
using KeptLayers = std::unordered_map<const Layer*, KeptLayer>;

bool describeView(View& view, ContentDescription& d);
bool isCachedKind(const Layer& layer);

bool intersects(const graphics::PixelBox& a, const graphics::PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The pixels a frame redraws, and what each layer's subtree may touch: a layer that touches none of them is
// not drawn at all.
struct Culling {
    const std::vector<graphics::PixelBox>& damage;
    const std::unordered_map<const Layer*, graphics::PixelBox>& reach;
    // Whether the damage holds all the layer and its sublayers may touch.
    bool covers(const Layer& layer) const {
        const auto it = reach.find(&layer);
        if (it == reach.end()) return false;
        const auto& r = it->second;
        return std::any_of(damage.begin(), damage.end(),
                           [&](const auto& b) { return b.x0 <= r.x0 && b.y0 <= r.y0 && b.x1 >= r.x1 && b.y1 >= r.y1; });
    }
    bool wanted(const Layer& layer) const {
        const auto it = reach.find(&layer);
        if (it == reach.end()) return true;
        return std::any_of(damage.begin(), damage.end(), [&](const auto& box) { return intersects(box, it->second); });
    }
};

class LayerRenderer {
public:
    explicit LayerRenderer(graphics::Context& context, const Culling* culling = nullptr, Backdrops* backdrops = nullptr,
                           graphics::Size screen = {}, double scale = 1, KeptLayers* kept = nullptr)
        : ctx_(context), culling_(culling), backdrops_(backdrops), kept_(kept), screen_(screen), scale_(scale) {}

    void draw(Layer& layer) { draw(layer, placementOf(layer)); }

    // Finds the last layer drawn that replaces every pixel of `region` with opaque pixels of its own (a kept
    // backdrop straight on the screen whose pixels hold the region); drawing then skips everything beneath it.
    // Returns whether there is one.
    bool occludeBeneath(Layer& root, const Placement& placement, const std::vector<graphics::PixelBox>& region) {
        std::vector<const Layer*> path;
        seekOccluder(root, placement, region, path);
        return !beneath_.empty();
    }

    void draw(Layer& layer, const Placement& placement) {
        if (!placement.visible()) return;
        if (culling_ && !culling_->wanted(layer)) return;
        // Beneath the occluder: only the layers holding it are drawn, and only down to it.
        if (!beneath_.empty() && std::find(beneath_.begin(), beneath_.end(), &layer) == beneath_.end()) return;
        graphics::StateSaver saved(ctx_);
        ctx_.concatCTM(placement.toSuperlayer);
        path_.push_back(placement.toSuperlayer);
        const double alpha = std::min(1.0f, placement.alpha);
        if (hasShadow(layer)) {
            drawWithShadow(layer, placement.bounds, alpha);
        } else if (alpha < 1) {
            drawFaded(layer, placement.bounds, alpha);
        } else {
            drawBody(layer, placement.bounds);
        }
        path_.pop_back();
    }

private:
    void seekOccluder(Layer& layer, const Placement& placement, const std::vector<graphics::PixelBox>& region,
                      std::vector<const Layer*>& path) {
        // Only layers drawn as draw() draws an unfaded, unshadowed, unclipped layer straight onto the screen.
        if (!placement.visible() || placement.alpha < 1 || hasShadow(layer)) return;
        if (culling_ && !culling_->wanted(layer)) return;
        graphics::StateSaver saved(ctx_);
        ctx_.concatCTM(placement.toSuperlayer);
        path.push_back(&layer);
        const AffineTransform device = ctx_.currentTransform();
        if (typeid(layer) != typeid(Layer) && keepsBackdrop(layer, device, placement.bounds)) {
            const Rect box = transformed(placement.bounds, device);
            const auto x0 = std::lround(box.minX()), y0 = std::lround(box.minY());
            const auto x1 = std::lround(box.maxX()), y1 = std::lround(box.maxY());
            if (std::all_of(region.begin(), region.end(),
                            [&](const auto& b) { return b.x0 >= x0 && b.y0 >= y0 && b.x1 <= x1 && b.y1 <= y1; }))
                beneath_ = path;  // a later one lies over an earlier one
        }
        if (!layer.masksToBounds())
            for (const auto& child : layer.sublayersInDrawingOrder())
                seekOccluder(*child, placementOf(*child), region, path);
        path.pop_back();
    }

    // A layer with nothing over its content: its whole picture is the content picture, if it has one.
    static bool isContentOnly(const Layer& layer) {
        return layer.sublayers().empty() && !hasBorder(layer) && layer.cornerRadius() <= 0;
    }

    std::shared_ptr<graphics::Image> contentPicture(Layer& layer) {
        View* view = layer.view();
        if (!view || typeid(layer) != typeid(Layer)) return nullptr;  // a layer subclass draws itself
        return compositing::contentPicture(*view, compositing::rasterScale(compositing::currentDeviceScale(ctx_)));
    }

    void drawContent(Layer& layer, Rect bounds) {
        if (!beneath_.empty()) {
            if (&layer != beneath_.back()) return;  // a layer holding the occluder: its content lies beneath
            beneath_.clear();
        }
        if (kept_ && enclosed_ == 0 && drawKept(layer, bounds, false)) return;
        if (auto picture = contentPicture(layer))
            compositing::drawPicture(ctx_, *picture, {0, 0});
        else if (backdrops_ && enclosed_ == 0 && keepsBackdrop(layer, ctx_.currentTransform(), bounds))
            drawBackdrop(layer, bounds);
        else
            layer.drawInContext(ctx_);
    }

    // The layer's kept picture, drawn again (whole, through the same transforms as the screen) when what it
    // shows changed, then copied.
    void drawBackdrop(Layer& layer, Rect bounds) {
        const AffineTransform device = ctx_.currentTransform();
        ContentDescription state;
        const bool known = layer.describeContent(state);
        describe(state, device);
        describe(state, bounds);
        auto& kept = (*backdrops_)[&layer];
        const auto owner = layer.weak_from_this();
        const bool changed =
            !(known && !kept.owner.owner_before(owner) && !owner.owner_before(kept.owner) && kept.state == state);
        const bool same = !changed && kept.holdsState;
        const Rect box = transformed(bounds, device);
        const auto x0 = std::round(box.minX()), y0 = std::round(box.minY());
        const auto w = std::round(box.maxX()) - x0, h = std::round(box.maxY()) - y0;
        auto copy = [&](cairo_t* to, cairo_surface_t* from) {
            cairo_save(to);
            cairo_identity_matrix(to);
            cairo_set_operator(to, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(to, from, 0, 0);
            cairo_rectangle(to, x0, y0, w, h);
            cairo_fill(to);
            cairo_restore(to);
        };
        auto keptCairo = [&] {
            if (!kept.buffer) kept.buffer = std::make_unique<graphics::ImageContext>(screen_, true, scale_);
            return kept.buffer->context().cairo();
        };
        if (!same && (!culling_ || culling_->covers(layer))) {
            // Drawn whole anyway: straight onto the screen (the same pixels), and kept from there, unless it
            // changed in the frame before too (a camera picture, new every frame, is not worth keeping).
            layer.drawInContext(ctx_);
            kept.holdsState = !(changed && kept.changed);
            if (kept.holdsState) copy(keptCairo(), cairo_get_target(ctx_.cairo()));
        } else {
            if (!same) {
                // Drawn whole into the kept picture through the same transforms as the screen, then copied.
                keptCairo();
                auto& c = kept.buffer->context();
                graphics::StateSaver saved(c);
                for (const auto& t : path_) c.concatCTM(t);
                layer.drawInContext(c);
            }
            copy(ctx_.cairo(), cairo_get_target(keptCairo()));
            kept.holdsState = true;
        }
        kept.changed = changed;
        kept.owner = owner;
        kept.state = std::move(state);
    }

    // Content, sublayers in drawing order, border.
    void drawBody(Layer& layer, Rect bounds) {
        const float radius = layer.cornerRadius();
        {
            std::optional<graphics::StateSaver> masked;
            if (layer.masksToBounds()) {
                masked.emplace(ctx_);
                ctx_.clipToRoundedRect(bounds, radius);
            }
            if (radius > 0 && !layer.masksToBounds()) {
                // The background keeps to the rounded corners even when sublayers may overflow.
                graphics::StateSaver rounded(ctx_);
                ctx_.clipToRoundedRect(bounds, radius);
                drawContent(layer, bounds);
            } else {
                drawContent(layer, bounds);
            }
            if (layer.masksToBounds()) ++enclosed_;
            for (const auto& child : layer.sublayersInDrawingOrder()) draw(*child);
            if (layer.masksToBounds()) --enclosed_;
        }
        if (hasBorder(layer) && !(kept_ && enclosed_ == 0 && drawKept(layer, bounds, true)))
            ctx_.strokeRoundedRect(bounds, radius, layer.borderWidth(), layer.borderColor());
    }

    // Whether the layer's content reaches each pixel through one OVER of its own, inside its bounds: a translucent
    // background alone, an image alone, or a label's or button's kept picture. (Cairo blends an opaque colour into
    // the pixels its edges partly cover with a rounding of its own, not as OVER of what it gives on a clear picture.)
    static bool drawsOnce(const Layer& layer, const View& view) {
        if (isCachedKind(layer)) return true;
        const auto background = view.backgroundColor();
        const bool shown = background && background->alpha > 0;
        if (shown && background->alpha >= 1) return false;
        if (typeid(view) == typeid(View)) return true;
        if (typeid(view) != typeid(ImageView)) return false;
        const auto& imageView = static_cast<const ImageView&>(view);
        return imageView.contentMode() != ImageView::kCenter && !(imageView.image() && shown);
    }

    // A layer's content (or its border) that drew the same the last time, drawn straight onto the screen: from its
    // kept drawing, kept now if it is not yet. Returns false, having drawn nothing, for any other.
    bool drawKept(Layer& layer, Rect bounds, bool border) {
        View* view = layer.view();
        if (!view || typeid(layer) != typeid(Layer)) return false;
        if (border ? !(layer.borderColor().alpha < 1) : !drawsOnce(layer, *view)) return false;
        const AffineTransform device = ctx_.currentTransform();
        ContentDescription state;
        describe(state, device);
        describe(state, bounds);
        state.add(layer.cornerRadius());
        state.add(layer.masksToBounds());
        if (border) {
            state.add(layer.borderWidth());
            describe(state, layer.borderColor());
        } else if (!describeView(*view, state)) {
            return false;
        }
        auto& entry = (*kept_)[&layer];
        const auto owner = layer.weak_from_this();
        if (entry.owner.owner_before(owner) || owner.owner_before(entry.owner)) entry = KeptLayer{owner, {}, {}};
        KeptPart& part = border ? entry.border : entry.content;
        if (!part.seen || !(part.state == state)) {
            // A new picture is drawn as it is; kept only once it shows again.
            part.state = std::move(state);
            part.seen = true;
            part.drawing.reset();
            return false;
        }
        if (!part.drawing) {
            const Rect box = transformed(bounds, device);
            const graphics::PixelBox pixels{
                static_cast<int>(std::floor(box.minX())) - 1, static_cast<int>(std::floor(box.minY())) - 1,
                static_cast<int>(std::ceil(box.maxX())) + 1, static_cast<int>(std::ceil(box.maxY())) + 1};
            part.drawing = compositing::KeptDrawing::capture(screen_, scale_, path_, pixels, [&](graphics::Context& c) {
                const float radius = layer.cornerRadius();
                if (border) {
                    c.strokeRoundedRect(bounds, radius, layer.borderWidth(), layer.borderColor());
                    return;
                }
                if (layer.masksToBounds() || radius > 0) c.clipToRoundedRect(bounds, radius);
                if (auto picture = compositing::contentPicture(
                        *view, compositing::rasterScale(compositing::currentDeviceScale(c))))
                    compositing::drawPicture(c, *picture, {0, 0});
                else
                    layer.drawInContext(c);
            });
        }
        part.drawing->composite(cairo_get_target(ctx_.cairo()), culling_ ? &culling_->damage : nullptr);
        return true;
    }

    // Everything the layer draws composited at once, so overlapping parts do not show through each other.
    void drawFaded(Layer& layer, Rect bounds, double alpha) {
        if (isContentOnly(layer)) {
            if (auto picture = contentPicture(layer)) {
                compositing::drawPicture(ctx_, *picture, {0, 0}, alpha);
                return;
            }
        }
        // The group need only be as large as what the subtree covers.
        ctx_.clipToRect(outset(extentOf(layer, bounds), 1));
        ctx_.beginTransparencyLayer();
        ++enclosed_;
        drawBody(layer, bounds);
        --enclosed_;
        ctx_.endTransparencyLayer(alpha);
    }

    // The layer's picture (content, sublayers, border) with its shadow behind it, faded as one.
    void drawWithShadow(Layer& layer, Rect bounds, double alpha) {
        std::shared_ptr<graphics::Image> content;
        graphics::Point origin{0, 0};
        if (isContentOnly(layer)) content = contentPicture(layer);
        if (!content) {
            const double scale = compositing::rasterScale(compositing::currentDeviceScale(ctx_));
            const Rect box = alignedOutward(extentOf(layer, bounds), scale);
            graphics::ImageContext offscreen(box.size, false, scale);
            offscreen.context().translate(-box.minX(), -box.minY());
            LayerRenderer(offscreen.context()).drawBody(layer, bounds);
            content = offscreen.image();
            origin = box.origin;
        }
        const auto picture = compositing::shadowedPicture(layer, content, origin, shadowOf(layer));
        compositing::drawPicture(ctx_, *picture.image, picture.origin, alpha);
    }

    graphics::Context& ctx_;
    const Culling* culling_;
    Backdrops* backdrops_;  // only for the screen itself
    KeptLayers* kept_;      // likewise
    graphics::Size screen_;
    double scale_;
    std::vector<AffineTransform> path_;  // the transforms applied so far, from the screen down
    std::vector<const Layer*> beneath_;  // from the root down to the occluder, until the occluder is drawn
    int enclosed_ = 0;                   // groups and clips around the layer being drawn
};

// ---- What a frame draws, to tell what changed since the frame before ----

}  // namespace

namespace compositing {

// One drawing of a frame: a layer's own content and border (a shadowed layer: its whole subtree with the
// shadow), or a part of the screen of its own (the black under everything, the status bar, the keyboard);
// the device pixels it may touch and everything those pixels depend on.
struct Drawing {
    const void* id = nullptr;
    int part = 0;  // of a drawing told apart in several boxes (a mostly clear picture's bands of ink)
    std::weak_ptr<const Layer> owner;  // tells a layer gone from a new one at its address; empty for the screen's parts
    graphics::PixelBox box;
    ContentDescription state;
    bool known = true;           // false: what it draws is not known, and the whole screen is drawn anew
    bool clipSensitive = false;  // its pixels may depend on how much of it is drawn: drawn whole or not at all
};

}  // namespace compositing

namespace {

using compositing::Drawing;

bool sameOwner(const Drawing& a, const Drawing& b) {
    return a.id == b.id && a.part == b.part && !a.owner.owner_before(b.owner) && !b.owner.owner_before(a.owner);
}
bool sameBox(const graphics::PixelBox& a, const graphics::PixelBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}
graphics::PixelBox unite(const graphics::PixelBox& a, const graphics::PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The kinds of views whose drawing the compositor knows the inputs of, by exact type (a subclass may draw more).
bool describeView(View& view, ContentDescription& d) {
    describe(d, view.backgroundColor());
    if (typeid(view) == typeid(View) || typeid(view) == typeid(Window)) return true;
    if (typeid(view) == typeid(Label)) {
        const auto& label = static_cast<const Label&>(view);
        d.add(label.text());
        d.add(std::shared_ptr<const void>(label.font()));
        describe(d, label.textColor());
        d.add(label.textAlignment());
        d.add(label.numberOfLines());
        d.add(label.minimumScaleFactor());
        return true;
    }
    if (typeid(view) == typeid(Button)) {
        const auto& button = static_cast<const Button&>(view);
        d.add(button.title());
        d.add(std::shared_ptr<const void>(button.font()));
        d.add(std::shared_ptr<const void>(button.image()));
        describe(d, button.titleColor());
        d.add(button.isEnabled());
        return true;
    }
    if (typeid(view) == typeid(ImageView)) {
        const auto& imageView = static_cast<const ImageView&>(view);
        d.add(std::shared_ptr<const void>(imageView.image()));
        d.add(imageView.contentMode());
        return true;
    }
    return view.describeContent(d);
}

bool isCachedKind(const Layer& layer) {
    const View* view = layer.view();
    if (!view || typeid(layer) != typeid(Layer)) return false;
    const auto size = view->bounds().size;
    return (typeid(*view) == typeid(Label) || typeid(*view) == typeid(Button)) && size.width > 0 && size.height > 0;
}

bool powerOfTwo(double v) {
    int exponent = 0;
    return v > 0 && std::frexp(v, &exponent) == 0.5;
}
bool wholeFixed(double v) { return std::abs(v) < 16384 && std::floor(v * 65536) == v * 65536; }

// Whether a picture of `pixelScale` drawn at `origin` maps its pixels onto the target's one to one (the
// compositor's kept pictures are then copied, whatever part of them is drawn).
bool oneToOne(const AffineTransform& device, double pixelScale) {
    return device.b == 0 && device.c == 0 && std::abs(device.a - pixelScale) < 1e-6 &&
           std::abs(device.d - pixelScale) < 1e-6;
}

// Whether an image view's picture lands on the target by a mapping pixman holds exactly (an axis-aligned
// power-of-two scale, an offset of whole fixed-point units, a destination on whole pixels): then Cairo adds
// no correction that depends on how much of it is drawn.
bool exactImageMapping(const ImageView& view, const AffineTransform& device) {
    const auto& image = view.image();
    if (!image) return true;
    if (view.contentMode() != ImageView::kScaleToFill || device.b != 0 || device.c != 0) return false;
    const Rect b = view.bounds();
    const double perX = image->pixelWidth() / (b.width() * device.a),
                 perY = image->pixelHeight() / (b.height() * device.d);
    const double x0 = device.tx, y0 = device.ty, x1 = device.a * b.width() + device.tx,
                 y1 = device.d * b.height() + device.ty;
    const bool whole = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) && y1 == std::floor(y1);
    return whole && powerOfTwo(perX) && powerOfTwo(perY) && wholeFixed(-x0 * perX) && wholeFixed(-y0 * perY);
}

// Walks the layer trees as the renderer draws them, without drawing.
class Recorder {
public:
    Recorder(graphics::PixelBox screen, std::vector<Drawing>& out,
             std::unordered_map<const Layer*, graphics::PixelBox>& reach)
        : screen_(screen), out_(out), reach_(reach) {}

    graphics::PixelBox walk(Layer& layer, const Placement& p, const AffineTransform& parent,
                            const ContentDescription& chain) {
        if (!p.visible()) return {};
        const AffineTransform device = p.toSuperlayer.concat(parent);
        const float alpha = std::min(1.0f, p.alpha);
        graphics::PixelBox box;
        if (hasShadow(layer)) {
            box = shadowed(layer, p.bounds, device, alpha, chain);
        } else if (alpha < 1 && isContentOnlyLayer(layer) && isCachedKind(layer)) {
            ContentDescription faded = chain;
            faded.add(alpha);
            box = body(layer, p.bounds, device, faded);
        } else if (alpha < 1) {
            // A group: its opacity and clip reach every drawing inside it.
            ContentDescription grouped = chain;
            grouped.add(static_cast<const void*>(&layer));
            grouped.add(alpha);
            describe(grouped, device);
            describe(grouped, outset(extentOf(layer, p.bounds), 1));
            box = body(layer, p.bounds, device, grouped);
        } else {
            box = body(layer, p.bounds, device, chain);
        }
        reach_[&layer] = box;
        return box;
    }

private:
    static bool isContentOnlyLayer(const Layer& layer) {
        return layer.sublayers().empty() && !hasBorder(layer) && layer.cornerRadius() <= 0;
    }

    graphics::PixelBox deviceBox(Rect r, const AffineTransform& t) const {
        const Rect d = transformed(r, t);
        if (!(std::isfinite(d.minX()) && std::isfinite(d.minY()) && std::isfinite(d.maxX()) && std::isfinite(d.maxY())))
            return screen_;
        auto clampTo = [](double v, int lo, int hi) {
            return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
        };
        // One pixel more on each side for antialiased edges and pictures moved to the nearest whole pixel.
        graphics::PixelBox b{clampTo(std::floor(d.minX()) - 1, screen_.x0, screen_.x1),
                             clampTo(std::floor(d.minY()) - 1, screen_.y0, screen_.y1),
                             clampTo(std::ceil(d.maxX()) + 1, screen_.x0, screen_.x1),
                             clampTo(std::ceil(d.maxY()) + 1, screen_.y0, screen_.y1)};
        return b.empty() ? graphics::PixelBox{} : b;
    }

    // What the layer's own drawing covers, in its coordinates.
    static Rect contentExtent(const Layer& layer, Rect bounds) {
        const View* view = layer.view();
        const auto* imageView = dynamic_cast<const ImageView*>(view);
        if (imageView && imageView->image() && imageView->contentMode() == ImageView::kCenter) {
            const auto s = imageView->image()->size();
            return unionOf(bounds,
                           {(bounds.width() - s.width) / 2, (bounds.height() - s.height) / 2, s.width, s.height});
        }
        if (const auto* spinner = dynamic_cast<const ActivityIndicatorView*>(view))
            return unionOf(bounds, spinner->spinnerExtent());
        if (const auto* alert = dynamic_cast<const AlertView*>(view)) return unionOf(bounds, alert->boxFrame());
        return bounds;
    }

    void own(Layer& layer, Rect bounds, const AffineTransform& device, const ContentDescription& chain, Drawing& d) {
        d.id = &layer;
        d.owner = layer.weak_from_this();
        d.state = chain;
        describe(d.state, device);
        describe(d.state, bounds);
        d.state.add(layer.cornerRadius());
        d.state.add(layer.masksToBounds());
        d.state.add(layer.borderWidth());
        describe(d.state, layer.borderColor());
        View* view = layer.view();
        if (typeid(layer) != typeid(Layer)) {
            d.known = layer.describeContent(d.state);
            d.clipSensitive = !(chain == ContentDescription{} && keepsBackdrop(layer, device, bounds));
        } else if (view) {
            d.known = describeView(*view, d.state);
            if (isCachedKind(layer))
                d.clipSensitive = !oneToOne(
                    device, compositing::rasterScale(std::sqrt(std::abs(device.a * device.d - device.b * device.c))));
            else if (const auto* imageView = dynamic_cast<const ImageView*>(view))
                d.clipSensitive = !exactImageMapping(*imageView, device);
        }
    }

    graphics::PixelBox body(Layer& layer, Rect bounds, const AffineTransform& device, const ContentDescription& chain) {
        Drawing d;
        own(layer, bounds, device, chain, d);
        d.box = deviceBox(contentExtent(layer, bounds), device);
        graphics::PixelBox reach = d.box;
        if (const auto ink = inkBands(layer, bounds, device); !ink.empty()) {
            // Only the picture's ink shows: a new picture changes the pixels of the old ink and the new.
            reach = {};
            for (std::size_t k = 0; k < ink.size(); ++k) {
                Drawing band = d;
                band.part = static_cast<int>(k);
                band.box = ink[k];
                reach = unite(reach, band.box);
                out_.push_back(std::move(band));
            }
        } else {
            out_.push_back(std::move(d));
        }
        ContentDescription inner = chain;
        if (layer.masksToBounds()) {
            inner.add(static_cast<const void*>(&layer));
            describe(inner, device);
            describe(inner, bounds);
            inner.add(layer.cornerRadius());
        }
        for (const auto& child : layer.sublayersInDrawingOrder())
            reach = unite(reach, walk(*child, placementOf(*child), device, inner));
        return reach;
    }

    // For an image view that shows nothing but a mostly clear picture drawn exactly (see exactImageMapping): the
    // device boxes its ink can reach, a band of the picture each; none otherwise.
    std::vector<graphics::PixelBox> inkBands(const Layer& layer, Rect bounds, const AffineTransform& device) const {
        const View* view = layer.view();
        if (!view || typeid(layer) != typeid(Layer) || typeid(*view) != typeid(ImageView) || hasBorder(layer))
            return {};
        const auto& imageView = static_cast<const ImageView&>(*view);
        const auto& image = imageView.image();
        const auto background = view->backgroundColor();
        if (!image || !image->inkBoxes() || (background && background->alpha > 0) ||
            !exactImageMapping(imageView, device))
            return {};
        const double perX = static_cast<double>(bounds.width()) / image->pixelWidth();
        const double perY = static_cast<double>(bounds.height()) / image->pixelHeight();
        std::vector<graphics::PixelBox> bands;
        constexpr std::size_t kMostBands = 64;
        for (const auto& b : *image->inkBoxes()) {
            // Two image pixels of slack each way: the filter's reach and its padding at the picture's edges.
            const Rect ink(static_cast<float>((b.x0 - 2) * perX), static_cast<float>((b.y0 - 2) * perY),
                           static_cast<float>((b.x1 - b.x0 + 4) * perX), static_cast<float>((b.y1 - b.y0 + 4) * perY));
            const auto box = deviceBox(ink, device);
            if (box.empty()) continue;
            if (bands.size() < kMostBands)
                bands.push_back(box);
            else
                bands.back() = unite(bands.back(), box);
        }
        if (bands.empty()) bands.push_back(deviceBox({0, 0, 0, 0}, device));  // a clear picture: nothing, but a place
        return bands;
    }

    // A shadowed layer is one drawing: its blurred shadow depends on everything inside it.
    graphics::PixelBox shadowed(Layer& layer, Rect bounds, const AffineTransform& device, float alpha,
                                const ContentDescription& chain) {
        Drawing d;
        own(layer, bounds, device, chain, d);
        d.state.add(alpha);
        const auto s = shadowOf(layer);
        d.state.add(s.offset);
        d.state.add(s.radius);
        describe(d.state, s.color);
        d.state.add(s.opacity);
        std::vector<Drawing> inside;
        std::unordered_map<const Layer*, graphics::PixelBox> ignored;
        Recorder sub(screen_, inside, ignored);
        for (const auto& child : layer.sublayersInDrawingOrder()) sub.walk(*child, placementOf(*child), device, {});
        for (const auto& i : inside) {
            d.state.append(i.state);
            d.known = d.known && i.known;
        }
        const Rect extent = extentOf(layer, bounds);
        const float blur = std::ceil(std::max(0.0f, s.radius) * 1.5f) + 2;
        const Rect shadow = outset(
            {extent.minX() + s.offset.width, extent.minY() + s.offset.height, extent.width(), extent.height()}, blur);
        d.box = deviceBox(unionOf(extent, shadow), device);
        d.clipSensitive =
            !oneToOne(device, compositing::rasterScale(std::sqrt(std::abs(device.a * device.d - device.b * device.c))));
        const auto box = d.box;
        out_.push_back(std::move(d));
        return box;
    }

    graphics::PixelBox screen_;
    std::vector<Drawing>& out_;
    std::unordered_map<const Layer*, graphics::PixelBox>& reach_;
};

}  // namespace

namespace compositing {

struct ScreenMemory {
    graphics::Size size;
    double scale = 0;
    std::unique_ptr<graphics::ImageContext> buffer;
    std::vector<Drawing> drawn;
    Backdrops backdrops;
    KeptLayers kept;
};

}  // namespace compositing

namespace {

// The device boxes where this frame's drawings differ from the last frame's; everything when that cannot be
// told. A drawing whose pixels depend on how much of it is drawn is then taken in whole or not at all.
std::vector<graphics::PixelBox> damageBetween(const std::vector<Drawing>& before, const std::vector<Drawing>& now,
                                              graphics::PixelBox screen) {
    std::vector<graphics::PixelBox> everything{screen};
    std::map<std::pair<const void*, int>, std::size_t> earlier;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!before[i].known) return everything;
        earlier.emplace(std::pair{before[i].id, before[i].part}, i);
    }
    std::vector<graphics::PixelBox> damage;
    std::vector<bool> matched(before.size(), false);
    std::size_t lastMatch = 0;
    bool first = true;
    for (const Drawing& d : now) {
        if (!d.known) return everything;
        const auto it = earlier.find(std::pair{d.id, d.part});
        if (it == earlier.end() || matched[it->second] || !sameOwner(before[it->second], d)) {
            damage.push_back(d.box);
            continue;
        }
        const std::size_t i = it->second;
        matched[i] = true;
        // Drawn in another order than before: what lies over what may have changed anywhere.
        if (!first && i < lastMatch) return everything;
        first = false;
        lastMatch = i;
        const Drawing& b = before[i];
        if (!(b.state == d.state) || !sameBox(b.box, d.box)) {
            damage.push_back(b.box);
            damage.push_back(d.box);
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!matched[i]) damage.push_back(before[i].box);
    std::erase_if(damage, [](const auto& b) { return b.empty(); });
    for (bool grown = true; grown && !damage.empty();) {
        grown = false;
        for (const Drawing& d : now) {
            if (!d.clipSensitive || d.box.empty()) continue;
            bool touched = false, inside = false;
            for (const auto& box : damage) {
                touched = touched || intersects(box, d.box);
                inside =
                    inside || (box.x0 <= d.box.x0 && box.y0 <= d.box.y0 && box.x1 >= d.box.x1 && box.y1 >= d.box.y1);
            }
            if (touched && !inside) {
                damage.push_back(d.box);
                grown = true;
            }
        }
    }
    return damage;
}

device::PixelRect boundsOf(const std::vector<graphics::PixelBox>& boxes) {
    graphics::PixelBox all;
    for (const auto& b : boxes) all = unite(all, b);
    if (all.empty()) return {};
    return {all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0};
}

device::Nanos currentTime() { return foundation::RunLoop::hasMain() ? foundation::RunLoop::main().now() : 0; }

}  // namespace

namespace {

Rect screenBounds() {
    auto& app = Application::sharedApplication();
    const auto keyWindow = app.keyWindow();
    Rect screen = device::installed() ? Screen::mainScreen().bounds() : (keyWindow ? keyWindow->bounds() : Rect{});
    if (!(screen.width() > 0 && screen.height() > 0)) screen = {0, 0, 1, 1};
    return screen;
}

Placement windowPlacement(const Window& window) {
    // Window coordinates are the screen's: the window itself sits at the origin.
    return {AffineTransform::identity(), window.bounds(), window.presentationAlpha(), window.isHidden()};
}

// The parts of the screen besides the windows, as drawings of their own.
Drawing screenPart(int which, graphics::PixelBox box, ContentDescription state) {
    static const int parts[4] = {};
    Drawing d;
    d.id = &parts[which];
    d.box = box;
    d.state = std::move(state);
    return d;
}

// Everything the screen shows, in drawing order.
std::vector<Drawing> recordScreen(Rect screen, double scale, graphics::PixelBox all,
                                  std::unordered_map<const Layer*, graphics::PixelBox>& reach) {
    auto& app = Application::sharedApplication();
    std::vector<Drawing> drawings;
    Recorder recorder(all, drawings, reach);
    const AffineTransform device = AffineTransform::scale(scale, scale);
    auto pixels = [&](Rect r) {
        return graphics::PixelBox{
            static_cast<int>(std::floor(r.minX() * scale)) - 1, static_cast<int>(std::floor(r.minY() * scale)) - 1,
            static_cast<int>(std::ceil(r.maxX() * scale)) + 1, static_cast<int>(std::ceil(r.maxY() * scale)) + 1};
    };
    ContentDescription background;
    describe(background, screen);
    background.add(scale);
    drawings.push_back(screenPart(0, all, std::move(background)));
    if (auto keyWindow = app.keyWindow())
        recorder.walk(*keyWindow->layerPointer(), windowPlacement(*keyWindow), device, {});
    if (!app.isStatusBarHidden()) {
        ContentDescription bar;
        bar.add(StatusBarPainter::clockText(currentTime()));
        drawings.push_back(screenPart(1, pixels({0, 0, screen.width(), StatusBarPainter::kHeight}), std::move(bar)));
    }
    if (app.firstResponder())
        drawings.push_back(screenPart(
            2, pixels({0, screen.height() - KeyboardPainter::kHeight, screen.width(), KeyboardPainter::kHeight}), {}));
    if (auto alerts = app.alertWindow()) recorder.walk(*alerts->layerPointer(), windowPlacement(*alerts), device, {});
    return drawings;
}

// `occludable`, when given, is every pixel the frame redraws, within the screen: what lies beneath a layer that
// replaces all of them is then not drawn.
void drawScreen(graphics::Context& ctx, Rect screen, double scale, const Culling* culling, Backdrops* backdrops,
                KeptLayers* kept = nullptr, const std::vector<graphics::PixelBox>* occludable = nullptr) {
    auto& app = Application::sharedApplication();
    const auto keyWindow = app.keyWindow();
    LayerRenderer renderer(ctx, culling, backdrops, screen.size, scale, kept);
    const bool occluded = keyWindow && occludable &&
                          renderer.occludeBeneath(*keyWindow->layerPointer(), windowPlacement(*keyWindow), *occludable);
    if (!occluded) ctx.fillRect(screen, graphics::Color::blackColor());
    if (keyWindow) renderer.draw(*keyWindow->layerPointer(), windowPlacement(*keyWindow));
    if (!app.isStatusBarHidden()) StatusBarPainter::draw(ctx, screen.width(), currentTime());
    if (app.firstResponder())
        KeyboardPainter::draw(
            ctx, {0, screen.height() - KeyboardPainter::kHeight, screen.width(), KeyboardPainter::kHeight});
    if (auto alerts = app.alertWindow())
        LayerRenderer(ctx, culling).draw(*alerts->layerPointer(), windowPlacement(*alerts));
}

double usableScale(double scale) { return scale > 0 && std::isfinite(scale) ? scale : 1; }

}  // namespace

ComposedScreen Compositor::composeScreen(double scale) {
    scale = usableScale(scale);
    const Rect screen = screenBounds();
    compositing::purgeCompositorCaches();
    auto& memory = compositing::screenMemory();
    if (!memory) memory = std::make_shared<compositing::ScreenMemory>();
    auto& m = *memory;
    const bool fresh = !m.buffer || m.size != screen.size || m.scale != scale;
    if (fresh) {
        m.buffer = std::make_unique<graphics::ImageContext>(screen.size, true, scale);
        m.size = screen.size;
        m.scale = scale;
        m.drawn.clear();
        m.backdrops.clear();
        m.kept.clear();
    }
    auto pixels = [scale](float points) { return std::max(1, static_cast<int>(std::ceil(points * scale - 1e-9))); };
    const graphics::PixelBox all{0, 0, pixels(screen.width()), pixels(screen.height())};
    std::unordered_map<const Layer*, graphics::PixelBox> reach;
    auto drawings = recordScreen(screen, scale, all, reach);
    const auto damage = fresh ? std::vector<graphics::PixelBox>{all} : damageBetween(m.drawn, drawings, all);
    m.drawn = std::move(drawings);
    if (damage.empty()) return {m.buffer->image(), {}};

    graphics::Context& ctx = m.buffer->context();
    std::erase_if(m.backdrops, [](const auto& kept) { return kept.second.owner.expired(); });
    std::erase_if(m.kept, [](const auto& kept) { return kept.second.owner.expired(); });
    const bool everything = std::any_of(damage.begin(), damage.end(), [&](const auto& b) {
        return b.x0 <= all.x0 && b.y0 <= all.y0 && b.x1 >= all.x1 && b.y1 >= all.y1;
    });
    std::vector<graphics::PixelBox> redrawn;
    redrawn.reserve(damage.size());
    for (const auto& b : damage)
        redrawn.push_back(
            {std::max(b.x0, all.x0), std::max(b.y0, all.y0), std::min(b.x1, all.x1), std::min(b.y1, all.y1)});
    std::erase_if(redrawn, [](const auto& b) { return b.empty(); });
    if (everything) {
        drawScreen(ctx, screen, scale, nullptr, &m.backdrops, &m.kept, &redrawn);
    } else {
        graphics::StateSaver saved(ctx);
        cairo_t* cr = ctx.cairo();
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        for (const auto& b : damage) cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        cairo_clip(cr);
        cairo_set_matrix(cr, &ctm);
        const Culling culling{damage, reach};
        drawScreen(ctx, screen, scale, &culling, &m.backdrops, &m.kept, &redrawn);
    }
    return {m.buffer->image(), boundsOf(damage)};
}

std::shared_ptr<graphics::Image> Compositor::renderScreen(double scale) { return composeScreen(scale).image; }

std::shared_ptr<graphics::Image> Compositor::renderWholeScreen(double scale) {
    scale = usableScale(scale);
    const Rect screen = screenBounds();
    compositing::purgeCompositorCaches();
    graphics::ImageContext frame(screen.size, true, scale);
    drawScreen(frame.context(), screen, scale, nullptr, nullptr);
    return frame.image();
}

void Compositor::renderWindow(const Window& window, graphics::Context& context) {
    // Window coordinates are the screen's: the window itself sits at the origin.
    LayerRenderer(context).draw(*window.layerPointer(), {AffineTransform::identity(), window.bounds(),
                                                         window.presentationAlpha(), window.isHidden()});
}

void Compositor::renderLayer(Layer& layer, graphics::Context& context) { LayerRenderer(context).draw(layer); }

void Compositor::clearCaches() { compositing::clearCompositorCaches(); }

}  // namespace ui
