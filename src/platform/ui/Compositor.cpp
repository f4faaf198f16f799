#include "platform/ui/Compositor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

#include "platform/device/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/CompositorCache.h"
#include "platform/ui/KeyboardPainter.h"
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

class LayerRenderer {
public:
    explicit LayerRenderer(graphics::Context& context) : ctx_(context) {}

    void draw(Layer& layer) { draw(layer, placementOf(layer)); }

    void draw(Layer& layer, const Placement& placement) {
        if (!placement.visible()) return;
        graphics::StateSaver saved(ctx_);
        ctx_.concatCTM(placement.toSuperlayer);
        const double alpha = std::min(1.0f, placement.alpha);
        if (hasShadow(layer)) {
            drawWithShadow(layer, placement.bounds, alpha);
        } else if (alpha < 1) {
            drawFaded(layer, placement.bounds, alpha);
        } else {
            drawBody(layer, placement.bounds);
        }
    }

private:
    // A layer with nothing over its content: its whole picture is the content picture, if it has one.
    static bool isContentOnly(const Layer& layer) {
        return layer.sublayers().empty() && !hasBorder(layer) && layer.cornerRadius() <= 0;
    }

    std::shared_ptr<graphics::Image> contentPicture(Layer& layer) {
        View* view = layer.view();
        if (!view || typeid(layer) != typeid(Layer)) return nullptr;  // a layer subclass draws itself
        return compositing::contentPicture(*view, compositing::rasterScale(compositing::currentDeviceScale(ctx_)));
    }

    void drawContent(Layer& layer) {
        if (auto picture = contentPicture(layer))
            compositing::drawPicture(ctx_, *picture, {0, 0});
        else
            layer.drawInContext(ctx_);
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
                drawContent(layer);
            } else {
                drawContent(layer);
            }
            for (const auto& child : layer.sublayersInDrawingOrder()) draw(*child);
        }
        if (hasBorder(layer)) ctx_.strokeRoundedRect(bounds, radius, layer.borderWidth(), layer.borderColor());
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
        drawBody(layer, bounds);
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
};

// The screen's frame buffer, kept between frames: a picture handed out keeps its pixels (the context copies
// them away before drawing again while the picture is still held).
struct FrameBuffer {
    graphics::Size size;
    double scale = 0;
    std::unique_ptr<graphics::ImageContext> context;
};

graphics::ImageContext& frameBuffer(graphics::Size size, double scale) {
    static FrameBuffer frame;
    if (!frame.context || frame.size != size || frame.scale != scale) {
        frame.context = std::make_unique<graphics::ImageContext>(size, true, scale);
        frame.size = size;
        frame.scale = scale;
    }
    return *frame.context;
}

device::Nanos currentTime() { return foundation::RunLoop::hasMain() ? foundation::RunLoop::main().now() : 0; }

}  // namespace

std::shared_ptr<graphics::Image> Compositor::renderScreen(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    auto& app = Application::sharedApplication();
    const auto keyWindow = app.keyWindow();
    Rect screen = device::installed() ? Screen::mainScreen().bounds() : (keyWindow ? keyWindow->bounds() : Rect{});
    if (!(screen.width() > 0 && screen.height() > 0)) screen = {0, 0, 1, 1};

    compositing::purgeCompositorCaches();
    graphics::ImageContext& frame = frameBuffer(screen.size, scale);
    graphics::Context& ctx = frame.context();
    ctx.fillRect(screen, graphics::Color::blackColor());
    if (keyWindow) renderWindow(*keyWindow, ctx);
    if (!app.isStatusBarHidden()) StatusBarPainter::draw(ctx, screen.width(), currentTime());
    if (app.firstResponder())
        KeyboardPainter::draw(
            ctx, {0, screen.height() - KeyboardPainter::kHeight, screen.width(), KeyboardPainter::kHeight});
    if (auto alerts = app.alertWindow()) renderWindow(*alerts, ctx);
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
