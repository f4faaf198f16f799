// The whole screen: the key window, the status bar, the keyboard and alerts, at the run loop's time.
#include <gtest/gtest.h>

#include <set>

#include "TreeFixtures.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyboardPainter.h"
#include "platform/ui/StatusBarPainter.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace compositor_test {
namespace {

using pixels::near;

// Renders the composed screen and compares single pixels with expected colours. The fixture makes
// a plain red window the key window of the shared Application, so a red pixel means that nothing
// covers the window there. Tests change that shared state (status bar, first responder, alert,
// animation) and render again; an animation advances only as runUntil moves the phone's clock. The
// last two tests use neither phone nor window and ask the painters directly for the clock text and
// key frames.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        window_->setBackgroundColor(Color::redColor());
        ui::Application::sharedApplication().setKeyWindow(window_);
    }

    // Declared before the window, so it is built first and outlives the fixture's hold on the
    // window.
    testing_support::SimPhone phone_;  // 320 x 480 points
    std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
};

TEST_F(ScreenTest, LayersTheKeyWindowStatusBarKeyboardAndAlert) {
    auto& app = ui::Application::sharedApplication();
    const Color keyboardGrey{0.82, 0.84, 0.86, 1};
    const int keyboardTop = 480 - int(ui::KeyboardPainter::kHeight);

    auto plain = ui::Compositor::renderScreen();
    ASSERT_EQ(plain->pixelWidth(), 320);
    ASSERT_EQ(plain->pixelHeight(), 480);
    EXPECT_TRUE(near(*plain, 200, 1, Color::redColor())) << "the status bar starts hidden";
    EXPECT_TRUE(near(*plain, 2, keyboardTop + 1, Color::redColor())) << "no keyboard without a first responder";

    app.setStatusBarHiddenWithAnimation(false, 0);
    auto focus = std::make_shared<ui::View>(Rect(0, 0, 10, 10));
    window_->addSubview(focus);
    // Being first responder is enough to bring up the keyboard, even for a plain view. At 10 x 10
    // points in the corner it covers none of the sampled pixels.
    app.setFirstResponder(focus);
    auto shown = ui::Compositor::renderScreen();
    // Red drops from 1 to 0.45 while green and blue stay 0, as black at 55% opacity would leave
    // it.
    EXPECT_TRUE(near(*shown, 200, 1, Color{0.45, 0, 0, 1}, 0.03)) << "dark translucent strip over the window";
    EXPECT_TRUE(near(*shown, 200, 25, Color::redColor())) << "window below the strip";
    EXPECT_TRUE(near(*shown, 2, keyboardTop + 1, keyboardGrey, 0.03)) << "keyboard at the bottom";
    EXPECT_TRUE(near(*shown, 160, keyboardTop - 2, Color::redColor())) << "window above the keyboard";

    auto alert = std::make_shared<ui::AlertView>("Trelvo", "Message", std::weak_ptr<ui::AlertViewDelegate>{}, "Close",
                                                 std::vector<std::string>{});
    alert->show();
    auto alerted = ui::Compositor::renderScreen();
    const auto box = alert->boxFrame();
    // Each channel of the keyboard's grey falls to about 0.6 of itself: 0.82 to 0.49, 0.84 to
    // 0.50, 0.86 to 0.52.
    EXPECT_TRUE(near(*alerted, 2, keyboardTop + 1, Color{0.49, 0.50, 0.52, 1}, 0.03)) << "alert dims the keyboard too";
    EXPECT_TRUE(near(*alerted, int(box.minX()) + 4, int(box.midY()), Color{0.97, 0.97, 0.97, 1}, 0.03)) << "alert box";
}

TEST_F(ScreenTest, EarlierFramesKeepTheirPixels) {
    auto first = ui::Compositor::renderScreen();
    window_->setBackgroundColor(Color::blueColor());
    auto second = ui::Compositor::renderScreen();
    EXPECT_TRUE(near(*first, 100, 100, Color::redColor()));
    EXPECT_TRUE(near(*second, 100, 100, Color::blueColor()));
}

TEST_F(ScreenTest, AnimationHalfWayDrawsThePresentationValues) {
    // Over black, white at alpha 0.5 reads as grey 0.5, so one pixel is enough to measure the
    // fade.
    window_->setBackgroundColor(Color::blackColor());
    auto square = colouredView({20, 90, 20, 20}, Color::whiteColor());  // centre (30, 100)
    window_->addSubview(square);
    ui::animateWithDuration(1.0, [&] {
        square->setCenter({230, 100});
        square->setTransform(graphics::AffineTransform::scale(2, 2));
        square->setAlpha(0);
    });
    phone_.runUntil(0.5);  // ease-in-out is half way at half time: centre x 130, scale 1.5, alpha 0.5
    auto middle = ui::Compositor::renderScreen();
    const Color halfWhite{0.5, 0.5, 0.5, 1};
    EXPECT_TRUE(near(*middle, 130, 100, halfWhite, 0.03));
    // At scale 1.5 the square spans x 115 to 145 and y 85 to 115. Unscaled it would end at 140 and
    // 110, short of this point; at the final scale of 2 it would reach x 150 and cover the black
    // pixel checked next.
    EXPECT_TRUE(near(*middle, 143, 113, halfWhite, 0.03)) << "grown past its model size";
    EXPECT_TRUE(near(*middle, 147, 100, Color::blackColor()));
    EXPECT_TRUE(near(*middle, 30, 100, Color::blackColor()));
    EXPECT_TRUE(near(*middle, 230, 100, Color::blackColor()));

    phone_.runUntil(1.0);
    EXPECT_TRUE(near(*ui::Compositor::renderScreen(), 230, 100, Color::blackColor())) << "faded out at the end";
}

TEST(StatusBarPainterTest, ClockStartsAt941AndFollowsTheRunLoop) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are cut, not rounded, and the hour wraps at midnight without a leading zero: 9:41
    // plus 14 h 24 min is 24:05, shown as 0:05.
    for (const Case c : {Case{0, "9:41"}, Case{59.9, "9:41"}, Case{60, "9:42"}, Case{19 * 60, "10:00"},
                         Case{(14 * 60 + 24) * 60.0, "0:05"}})
        EXPECT_EQ(ui::StatusBarPainter::clockText(device::fromSeconds(c.seconds)), c.text) << c.seconds << " s";
}

TEST(KeyboardPainterTest, KeysAreTheAlphabetAndTheFunctionKeysWithoutOverlaps) {
    const Rect area(0, 264, 320, 216);
    const auto keys = ui::KeyboardPainter::keys(area);
    std::set<std::string> letters, others;
    // Both sets have the same type, so the conditional yields the set itself, not a copy, and the
    // insert lasts.
    for (const auto& k : keys) (k.isLetter ? letters : others).insert(k.label);
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(others, (std::set<std::string>{"shift", "delete", "123", "space", "return"}));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto f = keys[i].frame;
        EXPECT_TRUE(f.minX() >= area.minX() && f.maxX() <= area.maxX() && f.minY() >= area.minY() &&
                    f.maxY() <= area.maxY())
            << keys[i].label;
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            const auto g = keys[j].frame;
            // Touching edges count as apart: a key ending at x 32 and one starting there share no
            // area.
            const bool apart =
                f.maxX() <= g.minX() || g.maxX() <= f.minX() || f.maxY() <= g.minY() || g.maxY() <= f.minY();
            EXPECT_TRUE(apart) << keys[i].label << " and " << keys[j].label;
        }
    }
}

}  // namespace
}  // namespace compositor_test
