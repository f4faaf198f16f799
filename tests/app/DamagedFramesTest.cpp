// The compositor draws only what changed since the frame before, over the screen it kept. That must give the
// same bytes as drawing everything: runs of the app (the street camera, the guide, the count-down words, a
// failed walk into the emergency screen's cross-dissolve, its spinner and the message composer, the setup
// screen's flip, its keyboard, typing and the address book) compare every frame with a whole recomposition, and
// show that frames with nothing or only a part to draw occur.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/sim/SimCamera.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SameBytes.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ViewController.h"
#include "support/AppHarness.h"

using testing_support::AppHarness;

namespace {

struct FrameRun {
    std::string name;
    double width, height, scale, seconds;
    std::function<void(AppHarness&)> stage;  // schedules what happens, before the frames start
};

struct Counts {
    int nothing = 0, part = 0, whole = 0;
};

Counts compareFrames(const FrameRun& run) {
    testing_support::AppOptions options;
    options.screenWidth = run.width;
    options.screenHeight = run.height;
    options.cameraDevice = std::make_shared<sim::SimCamera>();
    AppHarness app(options);
    foundation::waitForBackgroundTasks();
    run.stage(app);
    Counts counts;
    const int steps = static_cast<int>(run.seconds / 0.02);
    for (int i = 0; i < steps; ++i) {
        app.runFor(0.02);  // between display ticks too, where only animations move
        const auto frame = ui::Compositor::composeScreen(run.scale);
        const auto whole = ui::Compositor::renderWholeScreen(run.scale);
        EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(frame.image->cairoSurface()),
                                     same_bytes::pictureOf(whole->cairoSurface())))
            << run.name << " at " << app.now() << " s";
        if (frame.damaged.empty())
            ++counts.nothing;
        else if (frame.damaged.width * frame.damaged.height < whole->pixelWidth() * whole->pixelHeight())
            ++counts.part;
        else
            ++counts.whole;
    }
    return counts;
}

}  // namespace

// Runs `action` at `seconds` of the run's virtual time, while the frames go on.
void at(AppHarness& app, double seconds, std::function<void()> action) {
    app.phone().loop().schedule(device::fromSeconds(seconds), std::move(action));
}

TEST(DamagedFramesTest, ACountDownAndAFailedWalkIntoTheEmergencyScreenAndTheComposer) {
    const FrameRun run{"failed walk", 320, 480, 1, 8.0, [](AppHarness& app) {
                           app.setSway(0.5);
                           app.addFix(1.1, 0, 1.5);
                           app.addFix(2.0, 15, 1.5);
                           app.addFix(3.0, 30, 1.5);
                           app.tapStartAt(1.02);
                           at(app, 6.5, [&app] { app.user().tap("sendSMS"); });
                           at(app, 7.9, [&app] {
                               EXPECT_EQ(app.phone().journal().count("present"), 2u)
                                   << "the emergency screen, the composer";
                           });
                       }};
    const Counts counts = compareFrames(run);
    EXPECT_GT(counts.nothing, 0) << "frames where nothing changed";
    EXPECT_GT(counts.part, 0) << "frames where only a word's animation moved";
}

TEST(DamagedFramesTest, TheCountDownOnAScale2Screen) {
    const FrameRun run{"count-down", 390, 844, 2, 2.5, [](AppHarness& app) { app.tapStartAt(0.5); }};
    const Counts counts = compareFrames(run);
    EXPECT_GT(counts.part, 0);
}

TEST(DamagedFramesTest, TheSetupScreensFlipAndKeyboard) {
    const FrameRun run{"setup", 320, 480, 1, 2.5, [](AppHarness& app) {
                           foundation::UserDefaults::standardUserDefaults().setValueForKey("no", "firstRun");
                           app.runUntil(0.5);
                           app.user().tap("setupBtn");
                           app.runFor(ui::kModalTransitionDuration + 0.2);
                           app.user().tap("message");
                       }};
    compareFrames(run);
}

TEST(DamagedFramesTest, TypingOnTheSetupScreenAndTheAddressBook) {
    const FrameRun run{"typing", 320, 480, 1, 3.0, [](AppHarness& app) {
                           std::vector<device::Person> people;
                           for (int i = 0; i < 30; ++i)
                               people.push_back({"Person", std::to_string(i), {"5550" + std::to_string(i)}});
                           app.device().setAddressBook(std::move(people));
                           foundation::UserDefaults::standardUserDefaults().setValueForKey("no", "firstRun");
                           app.runUntil(0.5);
                           app.user().tap("setupBtn");
                           app.runFor(ui::kModalTransitionDuration + 0.2);
                           const double t = app.now();
                           at(app, t + 0.1, [&app] { app.user().tap("message"); });
                           at(app, t + 0.3, [&app] { app.user().type(" Now."); });
                           at(app, t + 0.5, [&app] { app.user().tap("contact"); });
                           at(app, t + 0.7, [&app] { app.user().type("12"); });
                           at(app, t + 0.9, [&app] { app.user().key("return"); });
                           at(app, t + 1.1, [&app] { app.user().tap("addContact"); });
                           at(app, 2.9, [&app] {
                               EXPECT_EQ(app.phone().journal().count("present"), 2u)
                                   << "the setup screen, the address book";
                           });
                       }};
    const Counts counts = compareFrames(run);
    EXPECT_GT(counts.nothing, 0) << "frames where nothing changed";
    EXPECT_GT(counts.part, 0) << "frames where only the typed text changed";
}
