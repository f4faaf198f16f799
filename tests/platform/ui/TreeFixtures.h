#pragma once
// Small view trees for compositor tests and the helpers that render them.
#include <memory>

#include "platform/graphics/Context.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Pixels.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace compositor_test {

using graphics::Color;
using graphics::Rect;

inline std::shared_ptr<ui::View> colouredView(Rect frame, Color colour) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(colour);
    return v;
}

// A standalone layer that fills its bounds, as the camera preview draws itself.
class FillLayer : public ui::Layer {
public:
    explicit FillLayer(Color colour) : colour_(colour) {}
    void drawInContext(graphics::Context& context) override {
        context.fillRect({0, 0, frame().width(), frame().height()}, colour_);
    }

private:
    Color colour_;
};

// A view whose content is two overlapping fills, and so needs grouping to fade as one.
class TwoFillView : public ui::View {
public:
    using View::View;
    void drawContent(graphics::Context& context) override {
        context.fillRect({0, 0, 20, 10}, Color::redColor());
        context.fillRect({10, 0, 20, 10}, Color::blueColor());
    }
};

// A view drawing an opaque square in the middle of otherwise clear bounds.
class CentreSquareView : public ui::View {
public:
    using View::View;
    void drawContent(graphics::Context& context) override {
        const auto b = bounds();
        context.fillRect({b.midX() - 2, b.midY() - 2, 4, 4}, Color::whiteColor());
    }
};

// Renders `root` (placed by its frame) into a transparent picture of `width` x `height` points.
inline std::shared_ptr<graphics::Image> render(ui::View& root, float width, float height, double scale = 1.0) {
    graphics::ImageContext picture({width, height}, false, scale);
    ui::Compositor::renderLayer(root.layer(), picture.context());
    return picture.image();
}

}  // namespace compositor_test
