// Golden frames of the running app: the whole screen, as the phone shows it, at a few key moments, over the
// synthetic street camera. Each scene stages the moment through the app's own inputs (taps, fixes, sway);
// the tolerance absorbs antialiasing and rounding differences between builds and library versions, yet on
// the main screen a button moved by one point changes about 0.3 % of the pixels, and the marks in the wrong
// band colour or a hidden signal indicator over 0.5 %, against the 0.2 % it allows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "devices/sim/SimCamera.h"
#include "platform/foundation/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "support/AppHarness.h"
#include "support/Golden.h"

using testing_support::AppHarness;
using testing_support::AppOptions;

namespace {

struct Scene {
    const char* name;
    double width, height;
    std::function<void(AppHarness&)> stage;
};

void PrintTo(const Scene& scene, std::ostream* out) {
    *out << scene.name << " at " << scene.width << "x" << scene.height;
}

// The harness stores a contact, so the setup screen opens only when a scene asks for it.
std::unique_ptr<AppHarness> launchWithStreetCamera(const Scene& scene) {
    AppOptions options;
    options.screenWidth = scene.width;
    options.screenHeight = scene.height;
    // The street picture shows where the backdrop lands.
    options.cameraDevice = std::make_shared<sim::SimCamera>();
    auto app = std::make_unique<AppHarness>(options);
    foundation::waitForBackgroundTasks();
    return app;
}

const Scene kScenes[] = {
    {"main-steady", 320, 480,
     [](AppHarness& app) {
         app.setSway(0);
         app.runUntil(1.0);
     }},
    {"countdown-three", 320, 480,
     [](AppHarness& app) {
         app.tapStartAt(1.0);
         app.runUntil(1.5);
     }},
    {"sampling-red-sway", 320, 480,
     [](AppHarness& app) {
         app.addFix(0.5, 0, 1.4);
         app.addFix(4.6, 5, 1.4);
         app.setSway(0.5);
         app.tapStartAt(1.0);
         app.runUntil(app.sampleTick(30));  // the "GO" has gone
     }},
    {"alert-weak-signal", 320, 480,
     [](AppHarness& app) {
         app.addFix(0.5, 0, 0, 150);
         app.tapStartAt(1.0);
         app.runFor(0.2);
     }},
    {"emergency-after-failed-test", 390, 844,
     [](AppHarness& app) {
         // 30 m walked during the count-down with a strong sway: the first tick fails the test.
         app.setSway(0.5);
         app.addFix(1.1, 0, 1.5);
         app.addFix(2.0, 15, 1.5);
         app.addFix(3.0, 30, 1.5);
         app.tapStartAt(1.02);
         app.runUntil(app.sampleTick(1) + device::fromSeconds(1.0 + ui::kModalTransitionDuration + 0.2));
     }},
    {"setup-keyboard", 320, 480,
     [](AppHarness& app) {
         // Settings saved by an earlier setup, so the screen shows them rather than its first-run texts.
         foundation::UserDefaults::standardUserDefaults().setValueForKey("no", "firstRun");
         app.runUntil(1.0);
         app.user().tap("setupBtn");
         app.runFor(ui::kModalTransitionDuration + 0.2);
         app.user().tap("message");
         app.runFor(0.2);
     }},
};

class GoldenScreen : public ::testing::TestWithParam<Scene> {};

TEST_P(GoldenScreen, MatchesItsGolden) {
    const Scene& scene = GetParam();
    const auto app = launchWithStreetCamera(scene);
    scene.stage(*app);
    const auto picture = ui::Compositor::renderScreen(1.0);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->pixelWidth(), static_cast<int>(scene.width));
    ASSERT_EQ(picture->pixelHeight(), static_cast<int>(scene.height));
    testing_support::expectMatchesGolden(*picture, std::string("app-") + scene.name, {24, 0.002});
}

INSTANTIATE_TEST_SUITE_P(KeyMoments, GoldenScreen, ::testing::ValuesIn(kScenes), [](const auto& param) {
    std::string name = param.param.name;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

}  // namespace
