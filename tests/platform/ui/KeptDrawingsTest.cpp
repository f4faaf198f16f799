// Layers that stay the same over a backdrop that changes every frame (the camera under the main screen's panels)
// are drawn from their kept drawings: the frame still has the bytes of the whole screen drawn afresh, which draws
// every layer, over every backdrop, for every kind of layer kept, whether the whole screen or only part of it is
// redrawn, and after a kept layer changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WholeScreen.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

using graphics::Color;
using graphics::Rect;

// A picture that differs from frame to frame in every pixel: bands of colours that move with `frame`.
class ChangingBackdrop : public ui::Layer {
public:
    void drawInContext(graphics::Context& context) override {
        const auto size = frame().size;
        for (int band = 0; band < 24; ++band) {
            const double k = (band * 7 + frame_ * 3) % 24 / 23.0;
            context.fillRect({0, band * size.height / 24, size.width, size.height / 24 + 1},
                             Color{k, 1 - k, 0.5 + 0.5 * k * k, 1});
        }
        context.fillRect({static_cast<float>(frame_ * 13 % 200), 0, 37.3f, size.height}, Color{0.95, 0.9, 0.1, 0.6});
    }
    bool describeContent(ui::ContentDescription& into) override {
        into.add(static_cast<double>(frame_));
        return true;
    }
    bool coversBoundsOpaquely() const override { return true; }
    int frame_ = 0;
};

std::shared_ptr<graphics::Image> speckledPicture() {
    graphics::ImageContext picture({30, 20}, false, 1);
    auto& c = picture.context();
    for (int y = 0; y < 20; y += 2)
        for (int x = (y / 2) % 3; x < 30; x += 3)
            c.fillRect({static_cast<float>(x), static_cast<float>(y), 2, 2},
                       Color{0.2 + x / 40.0, 0.7, 0.9, 0.3 + y / 30.0});
    return picture.image();
}

class KeptDrawingsTest : public ::testing::Test {
protected:
    KeptDrawingsTest() {
        window_ = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        ui::Compositor::clearCaches();
    }

    void compose(const std::string& what) { whole_screen::expectComposedFrameIsWholeScreen(kScale, what); }

    template <typename V>
    std::shared_ptr<V> add(std::shared_ptr<V> view, ui::View* into = nullptr) {
        (into ? *into : *root_->view()).addSubview(view);
        return view;
    }

    // The kinds of layers kept, translucent, with round corners and borders, some off the pixel grid.
    void addPanels() {
        auto panel = add(std::make_shared<ui::ImageView>(Rect{12, 300.25f, 296, 66}));
        panel->setBackgroundColor(Color{0, 0, 0, 0.55});
        panel->layer().setCornerRadius(14);
        panel->layer().setBorderWidth(1);
        panel->layer().setBorderColor(Color{1, 1, 1, 0.2});
        auto caption = add(std::make_shared<ui::Label>(Rect{0, 44, 148, 16}), panel.get());
        caption->setText("DISTANCE (m)");
        caption->setFont(graphics::Font::boldSystemFont(11));
        caption->setTextColor(Color{1, 1, 1, 0.7});
        auto hairline = add(std::make_shared<ui::View>(Rect{147.5f, 12, 1, 42}), panel.get());
        hairline->setBackgroundColor(Color{1, 1, 1, 0.2});

        auto status = add(std::make_shared<ui::Label>(Rect{12, 12, 224, 40}));
        status->setText("Hold upright and walk");
        status->setBackgroundColor(Color{0, 0, 0, 0.55});
        status->layer().setCornerRadius(12);

        auto button = add(std::make_shared<ui::Button>(Rect{183.4f, 382, 125, 44}));
        button->setTitle("Setup");
        button->setFont(graphics::Font::boldSystemFont(18));
        button->setBackgroundColor(Color{0.11, 0.11, 0.12, 0.8});
        button->layer().setCornerRadius(12);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(Color{1, 1, 1, 0.25});

        auto opaqueButton = add(std::make_shared<ui::Button>(Rect{12, 382, 160, 44}));
        opaqueButton->setTitle("Start");
        opaqueButton->setBackgroundColor(Color{0.2, 0.78, 0.35, 1});
        opaqueButton->layer().setCornerRadius(12);

        auto picture = add(std::make_shared<ui::ImageView>(Rect{250, 12, 60, 40}));
        picture->setImage(speckledPicture());
        picture->setContentMode(ui::ImageView::kScaleAspectFit);

        auto clipped = add(std::make_shared<ui::View>(Rect{40.5f, 120, 90, 70}));
        clipped->setBackgroundColor(Color{0.8, 0.2, 0.4, 0.45});
        clipped->layer().setCornerRadius(20);
        clipped->layer().setMasksToBounds(true);
        clipped->layer().setBorderWidth(2.5f);
        clipped->layer().setBorderColor(Color{0.1, 0.3, 1, 0.7});
        auto turned = add(std::make_shared<ui::View>(Rect{180, 120, 80, 60}));
        turned->setTransform(graphics::AffineTransform::rotation(0.3));
        turned->setBackgroundColor(Color{0.3, 0.9, 0.9, 0.35});
        turned->layer().setBorderWidth(1);
        turned->layer().setBorderColor(Color{1, 1, 1, 0.5});
        // Opaque colours, whose edges Cairo blends by a rounding of its own.
        auto card = add(std::make_shared<ui::View>(Rect{20.25f, 200, 120, 60}));
        card->setBackgroundColor(Color{1, 1, 1, 1});
        card->layer().setCornerRadius(10);
        card->layer().setBorderWidth(1);
        card->layer().setBorderColor(Color{0, 0.48, 1, 1});
        auto tag = add(std::make_shared<ui::Label>(Rect{160, 200, 120, 30}));
        tag->setText("Tag");
        tag->setBackgroundColor(Color{0.9, 0.5, 0.1, 1});
        tag->layer().setCornerRadius(9);
        status_ = status;
    }

    static constexpr double kScale = 2;
    testing_support::SimPhone phone_;
    std::shared_ptr<ui::ViewController> root_ = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::Label> status_;
};

TEST_F(KeptDrawingsTest, StillLayersOverABackdropNewInEveryFrameAreTheBytesOfTheWholeScreen) {
    auto backdrop = std::make_shared<ChangingBackdrop>();
    backdrop->setFrame({0, 0, 320, 480});
    root_->view()->layer().addSublayer(backdrop);
    addPanels();
    for (int frame = 0; frame < 5; ++frame) {
        backdrop->frame_ = frame;
        compose("backdrop " + std::to_string(frame));
    }
    // A kept layer that changes is drawn anew, then kept again.
    status_->setText("Walk on");
    for (int frame = 5; frame < 8; ++frame) {
        backdrop->frame_ = frame;
        compose("after the status changed, backdrop " + std::to_string(frame));
    }
    status_->setFrame({14.5f, 12, 224, 40});
    for (int frame = 8; frame < 11; ++frame) {
        backdrop->frame_ = frame;
        compose("after the status moved, backdrop " + std::to_string(frame));
    }
}

TEST_F(KeptDrawingsTest, StillLayersOverAChangeUnderPartOfThemAreTheBytesOfTheWholeScreen) {
    root_->view()->setBackgroundColor(Color{0.1, 0.2, 0.3, 1});
    auto moving = add(std::make_shared<ui::View>(Rect{0, 290, 60, 90}));
    addPanels();
    // The redrawn boxes of a moving view overlap (where it was and where it is) and cover parts of the panels.
    for (int frame = 0; frame < 8; ++frame) {
        moving->setFrame({static_cast<float>(7.5 * frame), 290.0f + frame, 60, 90});
        moving->setBackgroundColor(Color{0.1 * frame, 0.9, 0.4, frame % 2 ? 1.0 : 0.6});
        compose("moving view " + std::to_string(frame));
    }
}

}  // namespace
