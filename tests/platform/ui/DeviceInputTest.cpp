// What the device reports reaches the application through the run loop: touches are hit-tested (the
// alert first, the keyboard above the screen), keys and text go to the view that has the keyboard, a turn
// asks the front screen, quit ends ApplicationMain. Frames go back to a device that shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FramePresenter.h"
#include "platform/ui/KeyboardPainter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

using device::Touch;
using Phase = device::Touch::Phase;
using testing_support::SimPhone;

// The tests aim at these frames by number: the button covers x 20 to 120 and y 300 to 344, the
// field x 20 to 300 and y 20 to 64. Both pointers are null until the view is loaded.
class ControlsScreen : public ui::ViewController {
public:
    int presses = 0;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::TextField> field;
    void viewDidLoad() override {
        button = std::make_shared<ui::Button>(graphics::Rect{20, 300, 100, 44});
        // The count lives in the screen, not in the button, so a test can set it back to zero
        // between cases.
        button->addAction("press", [this](const std::shared_ptr<ui::View>&) { ++presses; });
        field = std::make_shared<ui::TextField>(graphics::Rect{20, 20, 280, 44});
        field->setIdentifier("field");
        view()->addSubview(button);
        view()->addSubview(field);
    }
};

// A person's input delivered the way a device delivers it, then the loop runs.
class DeviceInput : public ::testing::Test {
protected:
    // Putting the screen into a visible window loads its view, so the tests can use its button and
    // field from their first line.
    DeviceInput() {
        window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    void deliver(std::vector<device::InputEvent> events) {
        // Hands the events over in the order given. What they did may be looked at only after the
        // loop has run, which the next line sees to.
        for (auto& e : events) phone.loop().deliverInput(std::move(e));
        phone.runFor(0.01);
    }
    // The id tells fingers apart. A touch that ends is matched with the one that began under the
    // same id, so single-finger cases can leave it at 0.
    static Touch touch(Phase phase, double x, double y, int id = 0) { return {phase, x, y, id}; }

    // Declared first and so destroyed last: the fixture lets go of the window and the screen while
    // the session still exists.
    SimPhone phone;
    std::shared_ptr<ControlsScreen> screen = std::make_shared<ControlsScreen>();
    std::shared_ptr<ui::Window> window;
};

TEST_F(DeviceInput, ATouchTapsTheControlOnlyWhenItEndsOnTheViewItBeganOn) {
    struct Case {
        const char* name;
        std::vector<device::InputEvent> events;
        int presses;
    };
    // In these cases (50, 320) is on the button and (200, 320) and (200, 400) are beside it. With
    // two fingers, the second lifts first and outside; the press still counts only if the first
    // finger's beginning was kept apart under its own id.
    const std::vector<Case> cases = {
        {"down and up on the button", {touch(Phase::Began, 50, 320), touch(Phase::Ended, 60, 330)}, 1},
        {"dragged along the button",
         {touch(Phase::Began, 30, 310), touch(Phase::Moved, 90, 320), touch(Phase::Ended, 110, 330)},
         1},
        {"slid off before lifting", {touch(Phase::Began, 50, 320), touch(Phase::Ended, 200, 320)}, 0},
        {"slid onto it from outside", {touch(Phase::Began, 200, 320), touch(Phase::Ended, 50, 320)}, 0},
        {"cancelled by the system",
         {touch(Phase::Began, 50, 320), touch(Phase::Cancelled, 50, 320), touch(Phase::Ended, 50, 320)},
         0},
        {"an end without a beginning", {touch(Phase::Ended, 50, 320)}, 0},
        {"two fingers, only one on it",
         {touch(Phase::Began, 50, 320, 1), touch(Phase::Began, 200, 400, 2), touch(Phase::Ended, 200, 400, 2),
          touch(Phase::Ended, 50, 320, 1)},
         1},
    };
    for (const auto& c : cases) {
        // One screen serves all cases, so the count starts again for each. A touch left open by
        // one case would also carry over into the next.
        screen->presses = 0;
        deliver(c.events);
        EXPECT_EQ(screen->presses, c.presses) << c.name;
    }
}

TEST_F(DeviceInput, AnAlertOnScreenTakesTheTouchesBeforeTheScreenBeneath) {
    auto alert = std::make_shared<ui::AlertView>("Title", "Message", std::weak_ptr<ui::AlertViewDelegate>{},
                                                 std::nullopt, std::vector<std::string>{"Close"});
    alert->show();
    // A full tap on the button beneath, the same one that gives a press in the test above.
    deliver({touch(Phase::Began, 50, 320), touch(Phase::Ended, 50, 320)});
    EXPECT_EQ(screen->presses, 0);
    ASSERT_TRUE(alert->isVisible());

    const auto close = alert->buttonFrame(0);
    deliver({touch(Phase::Began, close.midX(), close.midY()), touch(Phase::Ended, close.midX(), close.midY())});
    // Gives the closing alert time to finish before it is asked whether it is visible.
    phone.runFor(1.0);
    EXPECT_FALSE(alert->isVisible()) << "the alert's own button closes it";
    // Repeats the first tap, to show that touches reach the screen again once the alert has gone.
    deliver({touch(Phase::Began, 50, 320), touch(Phase::Ended, 50, 320)});
    EXPECT_EQ(screen->presses, 1);
}

TEST_F(DeviceInput, KeysTextAndThePlatformKeyboardGoToTheViewWithTheKeyboard) {
    // No view has the keyboard yet, so this text has nowhere to go. It must not be kept and turn
    // up in the field later, which the comparison with "Grüß" would reveal.
    deliver({device::Text{"ignored"}});
    // A tap inside the field gives it the keyboard. The text and keys that follow depend on this
    // step.
    deliver({touch(Phase::Began, 100, 40), touch(Phase::Ended, 100, 40)});
    ASSERT_EQ(ui::Application::sharedApplication().firstResponder(), screen->field);

    // The delete key takes the last letter off "Grüße", and a key without a meaning for the field,
    // such as f1, leaves the text as it is.
    deliver({device::Text{"Grüße"}, device::Key{"delete"}, device::Key{"f1"}});
    EXPECT_EQ(screen->field->text(), "Grüß");

    // The platform's keyboard lies over the bottom of the screen: its keys type, the button beneath is covered.
    const graphics::Rect area{0, 480 - ui::KeyboardPainter::kHeight, 320, ui::KeyboardPainter::kHeight};
    // Asks the painter for the key frames, so the taps land wherever the keys are laid out. The
    // loop goes in the painter's order, and the expected text needs Q to come before the space
    // bar.
    for (const auto& key : ui::KeyboardPainter::keys(area)) {
        if (key.label != "Q" && key.label != "space") continue;
        deliver({touch(Phase::Began, key.frame.midX(), key.frame.midY()),
                 touch(Phase::Ended, key.frame.midX(), key.frame.midY())});
    }
    // The key labelled Q types a small q, and the space bar adds the blank at the end.
    EXPECT_EQ(screen->field->text(), "Grüßq ");
    // Return is a command to a field of one line, not a character, so the text stays the same.
    deliver({device::Key{"return"}});
    EXPECT_EQ(screen->field->text(), "Grüßq ");
}

TEST_F(DeviceInput, ATurnOfThePhoneAsksTheFrontScreen) {
    deliver({device::Orientation{3}});
    // The entry holds both how the phone was turned and what the interface made of it, so a turn
    // the screen refuses is still recorded.
    auto turned = phone.journal().last("orientation");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->field("device"), "landscapeRight");
    EXPECT_EQ(turned->field("interface"), "portrait") << "the screen accepts portrait only";
}

// ---- ApplicationMain --------------------------------------------------------------------------------

class Delegate : public ui::ApplicationDelegate {
public:
    // With `launches` false the delegate refuses before it builds a window or starts the timer.
    explicit Delegate(bool launches = true) : launches_(launches) {}
    bool applicationDidFinishLaunchingWithOptions(ui::Application&, const ui::LaunchOptions&) override {
        if (!launches_) return false;
        window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // A timer that never stops, as the app's display timer: only quitting ends the loop.
        ticker = foundation::Timer::scheduledTimer(0.04, screen, [] {});
        return true;
    }
    // Keeps the clock time of the call, so the test learns both that the delegate was told and
    // when.
    void applicationWillTerminate(ui::Application&) override { terminatedAt = foundation::RunLoop::main().now(); }

    std::shared_ptr<ControlsScreen> screen = std::make_shared<ControlsScreen>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<foundation::Timer> ticker;
    // No time on the clock is negative, so -1 means that the application was not told to
    // terminate.
    device::Nanos terminatedAt = -1;

private:
    bool launches_;
};

TEST(ApplicationMain, LaunchesRunsTheInputAndReturnsWhenTheDeviceQuits) {
    SimPhone phone;
    auto& loop = phone.loop();
    // ApplicationMain does not return before the quit, so the whole session is laid out on the
    // loop beforehand: a tap on the button from 1 to 1.1 s and the quit at 7 s.
    loop.deliverAt(device::fromSeconds(1), [&] { loop.deliverInput(device::Touch{Phase::Began, 50, 320}); });
    loop.deliverAt(device::fromSeconds(1.1), [&] { loop.deliverInput(device::Touch{Phase::Ended, 50, 320}); });
    loop.deliverAt(device::fromSeconds(7), [&] { loop.deliverInput(device::Quit{}); });
    auto delegate = std::make_shared<Delegate>();
    char name[] = "trelvo";
    // Ends with a null pointer, as the arguments of a C main do; the count of 1 leaves it out.
    char* argv[] = {name, nullptr};
    // The factory hands out a delegate that the test also holds, so its state can be read after
    // the application has ended.
    EXPECT_EQ(ui::ApplicationMain(1, argv, [&] { return delegate; }), 0);
    EXPECT_EQ(delegate->screen->presses, 1);
    EXPECT_EQ(delegate->terminatedAt, device::fromSeconds(7));
    EXPECT_EQ(phone.now(), device::fromSeconds(7)) << "the loop ran until the quit, and no further";
}

TEST(ApplicationMain, ADelegateThatRefusesToLaunchEndsWithFailure) {
    SimPhone phone;
    // No quit is queued here, so the call has to return by itself. It must also cope with a count
    // of 0 and a null argument list.
    EXPECT_EQ(ui::ApplicationMain(0, nullptr, [] { return std::make_shared<Delegate>(false); }), 1);
}

// ---- Frames -------------------------------------------------------------------------------------------

// An empty screen in a window made key and visible, for the frames tests.
struct ShownScreen {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    // Both members are made before this body runs. Create the struct after the phone, so that a
    // session is there for the window and it is released first.
    ShownScreen() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // A red square on the screen.
    std::shared_ptr<ui::View> addSquare(graphics::Rect frame) {
        auto square = std::make_shared<ui::View>(frame);
        square->setBackgroundColor(graphics::Color::redColor());
        root->view()->addSubview(square);
        return square;
    }
};

TEST(FramePresenting, TheSimulatedPhoneIsHandedNoFrames) {
    SimPhone phone;
    // Drawing costs time and nobody looks at the result here, so frames must be asked for through
    // the device's options.
    EXPECT_EQ(phone.session().framePresenter(), nullptr);
}

TEST(FramePresenting, ADeviceThatShowsTheScreenGetsEachChangeWithTheRectangleThatChanged) {
    // At both scales, with the frame kept apart or in memory the device lends.
    struct Case {
        double scale;
        bool lend;
    } cases[] = {{1.0, false}, {2.0, false}, {1.0, true}, {2.0, true}};
    for (const auto& c : cases) {
        const double scale = c.scale;
        const bool lend = c.lend;
        SCOPED_TRACE(lend ? "lent memory" : "a copy apart");
        // The options go to the phone's constructor, so they are complete before it is made. Each
        // round gets a phone of its own and starts with no frames presented.
        sim::SimDevice::Options options;
        options.presentFrames = true;
        options.lendFrameMemory = lend;
        options.screenScale = scale;
        SimPhone phone(options);
        ShownScreen shown;
        auto square = shown.addSquare({10, 20, 30, 40});

        // Turns points into pixels: s(320) is 640 at scale 2. Both scales are whole numbers, so
        // the cast cuts nothing off.
        const auto s = [scale](double v) { return static_cast<int>(v * scale); };
        phone.loop().schedule(0, [] {});  // anything that runs is a cue to compose
        phone.runFor(0.1);
        // A reference to the device's own list, which grows as frames arrive; the later checks
        // read it without asking again.
        const auto& frames = phone.device().presentedDamage();
        ASSERT_EQ(frames.size(), 1u) << "scale " << scale;
        EXPECT_EQ(frames[0], (device::PixelRect{0, 0, s(320), s(480)})) << "the first frame is whole";

        // Events that change no pixel present nothing.
        auto idle = foundation::Timer::scheduledTimer(0.04, nullptr, [] {});
        // The timer fires 12 times in this half second. Each firing is a cue to compose, yet no
        // pixel differs, so the count stays at 1.
        phone.runFor(0.5);
        EXPECT_EQ(frames.size(), 1u);

        // A change after a quiet spell shows at once; the changes that follow within one refresh share the
        // next frame. Each frame names only what changed.
        const auto t = phone.now();
        // The three changes are one nanosecond apart. The first is presented alone as frames[1];
        // the other two fall within the same refresh and come together as frames[2].
        phone.loop().schedule(t, [&] { square->setBackgroundColor(graphics::Color::greenColor()); });
        phone.loop().schedule(t + 1, [&] { square->setFrame({15, 20, 30, 40}); });
        phone.loop().schedule(t + 2, [&] { square->setBackgroundColor(graphics::Color::blueColor()); });
        phone.runFor(0.1);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[1], (device::PixelRect{s(10), s(20), s(30), s(40)}));
        // Covers where the square was and where it went: x 10 to 40 joined with x 15 to 45 gives x
        // 10 and width 35. The blue colour lies within that and adds nothing.
        EXPECT_EQ(frames[2], (device::PixelRect{s(10), s(20), s(35), s(40)}));
        const auto& pixels = phone.device().lastFramePixels();
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(s(320) * s(480)));
        // Pixels are stored row by row without gaps, alpha in the top byte. The index is that of
        // the point (20, 30), inside the moved square.
        EXPECT_EQ(pixels[static_cast<std::size_t>(s(30) * s(320) + s(20))], 0xff0000ffu) << "blue, opaque";
        EXPECT_EQ(phone.device().lastFrameWasLent(), lend);

        // Memory the device drew over gets the whole frame again at the next turn, though nothing changed.
        if (lend) {
            // A copy, while `pixels` is a reference that follows the device's latest frame.
            // Without the copy the comparison below would hold the frame against itself.
            const auto before = pixels;
            phone.device().drawOverFrameMemory();
            // An event that does nothing but give the loop a turn, in which the spoilt memory can
            // be noticed.
            phone.loop().schedule(phone.now(), [] {});
            phone.runFor(0.1);
            ASSERT_EQ(frames.size(), 4u);
            EXPECT_EQ(frames[3], (device::PixelRect{0, 0, s(320), s(480)}));
            EXPECT_EQ(pixels, before);
        }
        // The timer repeats until it is stopped, so it is ended before this round's phone goes
        // away.
        idle->invalidate();
    }
}

// Compares two rows of n pixels and expects the first and last differing positions, both
// inclusive. The cases sit on either side of multiples of 16, such as 15 and 16, 31 and 32 or 47
// and 48, and the widths 17 and 33 leave one pixel over: the edges where a comparison made in
// blocks could miss one. Empty and equal rows must report no difference.
TEST(FramePresenting, TheSpanWhereTwoRowsDifferFromItsFirstToItsLastPixel) {
    struct Case {
        int n;
        std::vector<int> changed;  // the pixels that differ
    } cases[] = {
        {0, {}},    {1, {}},    {1, {0}},       {100, {}},       {40, {0}},   {40, {39}},    {40, {15}},     {40, {16}},
        {16, {15}}, {17, {16}}, {100, {3, 97}}, {100, {31, 32}}, {100, {50}}, {33, {0, 32}}, {64, {47, 48}},
    };
    for (const auto& c : cases) {
        // One element more than the row, which also gives the case with n = 0 valid memory to
        // point at.
        std::vector<std::uint32_t> a(static_cast<std::size_t>(c.n) + 1, 0xFF112233u), b = a;
        // Changes a single bit in one colour channel, so even the slightest difference has to
        // count.
        for (int x : c.changed) b[static_cast<std::size_t>(x)] ^= 0x00000100u;
        // Makes the two vectors differ just behind the row. A read past the end would then report
        // a difference at position n.
        b.back() = 0;  // past the row: never looked at
        int first = -1, last = -1;
        const bool differs = ui::differingSpan(a.data(), b.data(), c.n, first, last);
        EXPECT_EQ(differs, !c.changed.empty()) << c.n;
        // Where the rows are equal only the return value is checked; nothing is asked of first and
        // last.
        if (!differs || c.changed.empty()) continue;
        EXPECT_EQ(first, c.changed.front()) << c.n;
        EXPECT_EQ(last, c.changed.back()) << c.n;
    }
}

TEST(FramePresenting, ChangesCloserTogetherThanTheDevicesFrameIntervalShareAFrame) {
    // Two things that change 25 times a second, 20 ms apart: at 60 frames a second each change has a
    // frame of its own; at the device's 25, both share one.
    struct Case {
        device::Nanos interval;
        // Two squares with 25 changes a second each make 50. A refresh of 16.7 ms is shorter than
        // the 20 ms between them, so each change has its own frame; one of 40 ms takes in both,
        // which leaves 25.
        std::size_t framesASecond;
    } cases[] = {{device::kSecond / 60, 50}, {device::kSecond / 25, 25}};
    for (const auto& c : cases) {
        sim::SimDevice::Options options;
        options.presentFrames = true;
        options.frameInterval = c.interval;
        SimPhone phone(options);
        ShownScreen shown;
        std::shared_ptr<ui::View> squares[2];
        std::shared_ptr<foundation::Timer> timers[2];
        for (int i = 0; i < 2; ++i) {
            // The squares cover x 10 to 40 and x 60 to 90. They do not overlap, so each change of
            // colour shows.
            squares[i] = std::make_shared<ui::View>(graphics::Rect{10.0f + 50 * i, 20, 30, 40});
            shown.root->view()->addSubview(squares[i]);
            // `on` belongs to the lambda itself, so each timer's copy keeps its own state and
            // every firing changes the colour.
            auto flip = [square = squares[i], on = false]() mutable {
                on = !on;
                square->setBackgroundColor(on ? graphics::Color::redColor() : graphics::Color::blueColor());
            };
            // The second timer starts 20 ms after the first and keeps that distance, since both
            // repeat every 40 ms. `i` and `flip` are captured by value because this runs after the
            // loop's round is over; `timers` outlives it and can be taken by reference.
            phone.loop().schedule(phone.now() + device::fromSeconds(0.02 * i), [&timers, i, flip] {
                timers[i] = foundation::Timer::scheduledTimer(0.04, nullptr, flip);
            });
        }
        // Takes in the first whole frame and the start of both timers, so the second that is
        // counted holds only regular changes.
        phone.runFor(1.0);  // settled
        const auto& frames = phone.device().presentedDamage();
        const auto before = frames.size();
        phone.runFor(1.0);
        EXPECT_EQ(frames.size() - before, c.framesASecond) << "interval " << c.interval;
        for (auto& t : timers) t->invalidate();
    }
}

TEST(FramePresenting, AViewAnimationIsShownFrameByFrameWithNoOtherEvent) {
    // Half a second of movement and nothing else running: a frame per interval, the last at the end
    // position, then no more.
    struct Case {
        device::Nanos interval;
        // Half a second holds 30 intervals at 60 frames a second and 12.5 at 25. The bounds leave
        // room for the frames at the start and the end.
        std::size_t atLeast, atMost;
    } cases[] = {{device::kSecond / 60, 28, 32}, {device::kSecond / 25, 12, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval));
        sim::SimDevice::Options options;
        options.presentFrames = true;
        options.frameInterval = c.interval;
        options.screenScale = 1;
        SimPhone phone(options);
        ShownScreen shown;
        auto square = shown.addSquare({10, 20, 30, 40});
        phone.loop().schedule(0, [] {});
        phone.runFor(0.5);
        const auto& frames = phone.device().presentedDamage();
        const auto before = frames.size();
        // The animation begins inside an event of the loop, which is the last one the test
        // supplies. The frames after it have to come from the animation alone.
        phone.loop().schedule(phone.now(), [&] {
            ui::animateWithDuration(0.5, [&] { square->setFrame({200, 20, 30, 40}); });
        });
        // Runs 0.1 s past the end of the animation, more than two of the longer intervals, so the
        // last frame is in.
        phone.runFor(0.6);
        const auto during = frames.size() - before;
        EXPECT_GE(during, c.atLeast);
        EXPECT_LE(during, c.atMost);
        const auto& pixels = phone.device().lastFramePixels();
        // At scale 1 the index is row 30, column 210, inside the final frame from x 200 to 230.
        // This fails if the last frame presented was one from shortly before the end.
        EXPECT_EQ(pixels[static_cast<std::size_t>(30 * 320 + 210)], 0xffff0000u) << "red at the end position";
        // Column 20 was inside the square at its start, x 10 to 40, so the place it left must have
        // been redrawn too.
        EXPECT_NE(pixels[static_cast<std::size_t>(30 * 320 + 20)], 0xffff0000u) << "gone from the start";
        phone.runFor(0.5);
        // An animation that is over must stop asking for frames, or an idle screen would keep the
        // device drawing.
        EXPECT_EQ(frames.size() - before, during) << "nothing after the end";
    }
}

}  // namespace
