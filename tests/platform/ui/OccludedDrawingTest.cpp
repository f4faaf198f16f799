// A layer that replaces every redrawn pixel with opaque pixels of its own hides what lies beneath it: the
// compositor then draws nothing beneath it, and the frame still has the bytes of the whole screen drawn afresh
// (which draws everything). Where that replacement is not certain, everything beneath is drawn as before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WholeScreen.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

using graphics::Color;
using graphics::Rect;

// Fills its bounds with an opaque colour, as the camera's aspect fill does, and says so.
class OpaqueLayer : public ui::Layer {
public:
    void drawInContext(graphics::Context& context) override {
        context.fillRect({0, 0, frame().width(), frame().height()}, colour);
    }
    bool describeContent(ui::ContentDescription& into) override {
        for (const double v : {colour.red, colour.green, colour.blue}) into.add(v);
        return true;
    }
    bool coversBoundsOpaquely() const override { return true; }
    Color colour{0.2, 0.6, 0.4, 1};
};

// A translucent fill that counts how often it is drawn.
class CountingLayer : public ui::Layer {
public:
    void drawInContext(graphics::Context& context) override {
        ++draws;
        context.fillRect({0, 0, frame().width(), frame().height()}, Color{0.9, 0.1, 0.1, 0.5});
    }
    bool describeContent(ui::ContentDescription& into) override {
        into.add(1.0);
        return true;
    }
    int draws = 0;
};

struct Tree {
    ui::View& root;
    std::shared_ptr<OpaqueLayer> opaque;
};

struct OcclusionCase {
    const char* name;
    Rect opaqueFrame;
    std::function<void(Tree&)> arrange;  // places the opaque layer (in the root view's layer unless it says so)
    Rect changed;                        // a view over the opaque layer whose colour changes
    // Whether the counting layer beneath is left undrawn when the view over the opaque layer changes, and when
    // the opaque layer's own picture changes. The redrawn pixels reach one beyond a changed drawing on each side,
    // and all of the counting layer where they touch it.
    bool hiddenByOver, hiddenByOwn;
};

std::shared_ptr<ui::View> holder(ui::View& root, Rect frame) {
    auto v = std::make_shared<ui::View>(frame);
    root.addSubview(v);
    return v;
}

class OccludedDrawingTest : public ::testing::Test {
protected:
    OccludedDrawingTest() {
        window_ = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        root_->view()->setBackgroundColor(Color{0.1, 0.2, 0.3, 1});
    }

    // Composes a frame (the damaged part only, once a frame is on screen) and holds it to the whole screen
    // drawn afresh, which draws every layer.
    void compose(const std::string& what) { whole_screen::expectComposedFrameIsWholeScreen(kScale, what); }

    static constexpr double kScale = 2;
    testing_support::SimPhone phone_;
    std::shared_ptr<ui::ViewController> root_ = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window_;
};

TEST_F(OccludedDrawingTest, WhatAnOpaqueLayerCertainlyCoversIsNotDrawnAndTheFrameIsTheSame) {
    const Rect screen{0, 0, 320, 480};
    const OcclusionCase cases[] = {
        {"the whole screen",
         screen,
         [](Tree& t) { t.root.layer().addSublayer(t.opaque); },
         {20, 60, 40, 30},
         true,
         true},
        {"the top half, the change within it",
         {0, 0, 320, 240},
         [](Tree& t) { t.root.layer().addSublayer(t.opaque); },
         {20, 60, 40, 30},
         true,
         false},
        {"the top half, the change below it",
         {0, 0, 320, 240},
         [](Tree& t) { t.root.layer().addSublayer(t.opaque); },
         {20, 190, 40, 100},
         false,
         false},
        {"a quarter point off the pixels",
         {0.25, 0, 320, 480},
         [](Tree& t) { t.root.layer().addSublayer(t.opaque); },
         {20, 60, 40, 30},
         false,
         false},
        {"in a faded view",
         screen,
         [](Tree& t) {
             auto v = holder(t.root, {0, 0, 320, 480});
             v->setAlpha(0.5);
             v->layer().addSublayer(t.opaque);
         },
         {20, 60, 40, 30},
         false,
         false},
        {"in a clipping view",
         screen,
         [](Tree& t) {
             auto v = holder(t.root, {0, 0, 320, 480});
             v->layer().setMasksToBounds(true);
             v->layer().addSublayer(t.opaque);
         },
         {20, 60, 40, 30},
         false,
         false},
        {"in a view turned a quarter",
         {0, 0, 480, 320},
         [](Tree& t) {
             auto v = holder(t.root, {-80, 80, 480, 320});
             v->setTransform(graphics::AffineTransform::rotation(std::numbers::pi / 2));
             v->layer().addSublayer(t.opaque);
         },
         {20, 60, 40, 30},
         false,
         false},
        {"in a moved view, on whole pixels",
         {0, 0, 320, 500},
         [](Tree& t) {
             auto v = holder(t.root, {0, -10.5f, 320, 500});
             v->layer().addSublayer(t.opaque);
         },
         {20, 60, 40, 30},
         true,
         true},
        {"with a shadow",
         screen,
         [](Tree& t) {
             t.opaque->setShadowOpacity(1);
             t.root.layer().addSublayer(t.opaque);
         },
         {20, 60, 40, 30},
         false,
         false},
        {"with round corners",
         screen,
         [](Tree& t) {
             t.opaque->setCornerRadius(8);
             t.root.layer().addSublayer(t.opaque);
         },
         {20, 60, 40, 30},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Compositor::clearCaches();
        root_->view()->setBackgroundColor(Color{0.1, 0.2, 0.3, 1});
        auto& root = *root_->view();
        for (const auto& child : std::vector(root.subviews())) child->removeFromSuperview();
        for (const auto& layer : std::vector(root.layer().sublayers())) layer->removeFromSuperlayer();

        auto beneath = std::make_shared<CountingLayer>();
        beneath->setFrame({0, 0, 320, 200});
        root.layer().addSublayer(beneath);
        Tree tree{root, std::make_shared<OpaqueLayer>()};
        tree.opaque->setFrame(c.opaqueFrame);
        c.arrange(tree);
        auto over = std::make_shared<ui::View>(c.changed);
        over->setBackgroundColor(Color::yellowColor());
        root.addSubview(over);
        compose(std::string(c.name) + ": first frame");

        // A change over the opaque layer only, then one of the opaque layer itself.
        // renderWholeScreen draws the counting layer once a frame; composing draws it again unless hidden.
        int before = beneath->draws;
        over->setBackgroundColor(Color::blueColor());
        compose(std::string(c.name) + ": a view over it changed");
        EXPECT_EQ(beneath->draws - before, c.hiddenByOver ? 1 : 2);
        before = beneath->draws;
        tree.opaque->colour = Color{0.7, 0.3, 0.1, 1};
        compose(std::string(c.name) + ": its own picture changed");
        EXPECT_EQ(beneath->draws - before, c.hiddenByOwn ? 1 : 2);
    }
}

}  // namespace

TEST_F(OccludedDrawingTest, AnOpaquePictureNewInEveryFrameAndThenStillIsDrawnAsTheWholeScreen) {
    auto& root = *root_->view();
    auto opaque = std::make_shared<OpaqueLayer>();
    opaque->setFrame({0, 0, 320, 480});
    root.layer().addSublayer(opaque);
    auto over = std::make_shared<ui::View>(Rect{20, 60, 40, 30});
    over->setBackgroundColor(Color::yellowColor());
    root.addSubview(over);
    compose("first frame");
    // A new picture in each of several frames (not kept after the first ones), then the same picture while only
    // the view over it changes: the picture is drawn again where it was not kept.
    for (int i = 1; i <= 4; ++i) {
        opaque->colour = Color{0.1 * i, 0.5, 0.2, 1};
        compose("new picture " + std::to_string(i));
    }
    const Color overColours[] = {Color::blueColor(), Color::redColor(), Color::greenColor()};
    for (const auto& colour : overColours) {
        over->setBackgroundColor(colour);
        compose("the same picture, the view over it changed");
    }
    opaque->colour = Color{0.9, 0.9, 0.2, 1};
    compose("a new picture after still ones");
    over->setBackgroundColor(Color::yellowColor());
    compose("the view over it changed again");
}
