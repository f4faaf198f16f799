// Start-up and the main screen: geometry, banner, stacking order, touches, settings copies, the setup
// screen, orientation and the camera backdrop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/EnergencyViewController.h"
#include "app/SetupViewController.h"
#include "platform/ads/BannerView.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/AppHarness.h"

using graphics::Rect;
using testing_support::AppHarness;
using testing_support::AppOptions;

namespace {

std::shared_ptr<ads::BannerView> bannerOf(app::ViewController& vc) {
    for (const auto& child : vc.view()->subviews())
        if (auto banner = std::dynamic_pointer_cast<ads::BannerView>(child)) return banner;
    return nullptr;
}

std::ptrdiff_t childIndex(app::ViewController& vc, const std::shared_ptr<ui::View>& view) {
    const auto& children = vc.view()->subviews();
    return std::find(children.begin(), children.end(), view) - children.begin();
}

TEST(Launch, BuildsTheWindowAndTheScreenGeometryFromTheScreenSize) {
    struct Case {
        float width, height;
        graphics::Point center;
        Rect banner;
    };
    for (const Case& c : {Case{320, 480, {160, 240}, {0, 430, 320, 50}}, Case{320, 568, {160, 284}, {0, 518, 320, 50}},
                          Case{390, 844, {195, 422}, {0, 794, 320, 50}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        AppOptions options;
        options.screenWidth = c.width;
        options.screenHeight = c.height;
        AppHarness app(options);
        auto& vc = app.screen();

        const auto window = app.delegate().window();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->frame(), Rect(0, 0, c.width, c.height));
        EXPECT_TRUE(window->isKeyWindow());
        EXPECT_EQ(window->rootViewController(), app.delegate().viewController());
        EXPECT_EQ(vc.view()->window(), window);

        EXPECT_EQ(vc.screen, Rect(0, 0, c.width, c.height));
        EXPECT_EQ(vc.winW, c.width);
        EXPECT_EQ(vc.winH, c.height);
        EXPECT_EQ(vc.center, c.center);
        EXPECT_EQ(vc.bg->frame(), vc.screen);

        const auto banner = bannerOf(vc);
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->frame(), c.banner);
        EXPECT_EQ(banner->backgroundColor(), graphics::Color::blackColor());
        EXPECT_EQ(banner->adUnitID(), foundation::infoDictionaryValue("AdUnitID").value_or(""));
        EXPECT_EQ(banner->layer().zPosition(), 6);
    }
}

TEST(Launch, SetsUpTheSensorsTheReadoutShadowsAndTheFirstPicture) {
    AppHarness app;
    auto& vc = app.screen();
    EXPECT_EQ(vc.bg->image(), graphics::Image::imageNamed("cross.png")) << "until the first display tick";
    EXPECT_EQ(motion::Accelerometer::sharedAccelerometer().updateInterval(), 0.04);
    EXPECT_EQ(motion::Accelerometer::sharedAccelerometer().delegate().lock(), app.screenPointer());
    EXPECT_EQ(vc.locationManager->purpose(), "For best results please use this app outdoors.");
    EXPECT_TRUE(vc.locationManager->updatingLocation());
    EXPECT_EQ(app.journal().last("locationPrompt")->field("purpose"), "For best results please use this app outdoors.");
    for (const auto& readout : {vc.distanceLbl, vc.speedLbl}) {
        EXPECT_EQ(readout->layer().shadowRadius(), 3);
        EXPECT_EQ(readout->layer().shadowColor(), graphics::Color::greenColor());
        EXPECT_FLOAT_EQ(readout->layer().shadowOpacity(), 0.85f);
        EXPECT_EQ(readout->layer().shadowOffset(), (graphics::Size{0, 0}));
    }
    EXPECT_FALSE(vc.stat) << "no list before the first test";
    app.runUntil(0.04);
    EXPECT_NE(vc.bg->image(), graphics::Image::imageNamed("cross.png"));
}

TEST(Launch, StacksTheViewsAndLetsTapsThroughTheGuideToTheButtons) {
    AppHarness app;
    auto& vc = app.screen();
    const std::pair<std::shared_ptr<ui::View>, float> stacking[] = {
        {vc.bg, 1},       {vc.cross, 2},    {vc.dash, 3},   {vc.speedLbl, 4}, {vc.distanceLbl, 5}, {bannerOf(vc), 6},
        {vc.startBtn, 7}, {vc.setupBtn, 8}, {vc.sttLbl, 9}, {vc.level, 10},   {vc.emergency, 0},
    };
    for (const auto& [view, z] : stacking) {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->superview(), vc.view()) << view->identifier();
        EXPECT_EQ(view->layer().zPosition(), z) << view->identifier();
    }

    // bg covers the whole screen and is the last child, yet the tap reaches the start button beneath it.
    EXPECT_GT(childIndex(vc, vc.bg), childIndex(vc, vc.startBtn));
    app.runUntil(1.0);
    const auto b = vc.startBtn->bounds();
    EXPECT_EQ(ui::Application::sharedApplication().tap(vc.startBtn->convertPointToWindow({b.midX(), b.midY()})),
              vc.startBtn);
    EXPECT_TRUE(vc.isRuning);
    EXPECT_EQ(app.journal().last("announce")->field("text"), "3");
}

TEST(Settings, AreCopiedAtEachAppearanceWhileAContactIsStored) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> stored;
        std::optional<std::string> contact, message, name;
    };
    const Case cases[] = {
        {"all three", {{"contact", "5550123"}, {"message", "Help me"}, {"name", "Sam"}}, "5550123", "Help me", "Sam"},
        {"no message", {{"contact", "5550123"}}, "5550123", std::nullopt, std::nullopt},
        {"an empty contact counts as stored", {{"contact", ""}, {"message", "m"}}, "", "m", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppOptions options;
        options.defaults = c.stored;
        AppHarness app(options);
        auto& vc = app.screen();
        EXPECT_EQ(vc.contact, c.contact);
        EXPECT_EQ(vc.message, c.message);
        EXPECT_EQ(vc.name, c.name);
        app.runUntil(5.0);
        EXPECT_EQ(app.journal().count("present"), 0u) << "the setup screen opens only without a contact";
    }
}

TEST(Settings, WithoutAContactTheSetupScreenFlipsInTwoSecondsAfterEachAppearance) {
    AppOptions options;
    options.defaults = {};
    AppHarness app(options);
    auto& vc = app.screen();
    EXPECT_FALSE(vc.contact || vc.message || vc.name);

    app.runUntil(device::fromSeconds(2.0) - 1);
    EXPECT_EQ(app.journal().count("present"), 0u);
    app.runUntil(2.0);
    auto shown = app.journal().all("present");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].t, device::fromSeconds(2.0));
    EXPECT_EQ(shown[0].field("screen"), "SetupViewController");
    EXPECT_EQ(shown[0].field("transition"), "flipHorizontal");
    EXPECT_TRUE(std::dynamic_pointer_cast<app::SetupViewController>(vc.modalViewController()));

    // The display tick keeps drawing under the setup screen.
    const float phaseBefore = vc.phase;
    const auto pictureBefore = vc.bg->image();
    app.runUntil(3.0);
    EXPECT_FLOAT_EQ(vc.phase, static_cast<float>(std::fmod(phaseBefore + 12.5, 15.0)));
    EXPECT_NE(vc.bg->image(), pictureBefore);

    // Closed with nothing saved: it opens again two seconds after the main screen reappears.
    vc.dismissModalViewControllerAnimated(false);
    app.runUntil(device::fromSeconds(5.0) - 1);
    EXPECT_EQ(app.journal().count("present"), 1u);
    app.runUntil(5.0);
    ASSERT_EQ(app.journal().count("present"), 2u);

    // Settings saved while it shows are what the main screen holds once it reappears.
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setValueForKey("5550199", "contact");
    defaults.setValueForKey("Pick me up", "message");
    vc.dismissModalViewControllerAnimated(false);
    EXPECT_EQ(vc.contact, "5550199");
    EXPECT_EQ(vc.message, "Pick me up");
    EXPECT_EQ(vc.name, std::nullopt);
    app.runUntil(10.0);
    EXPECT_EQ(app.journal().count("present"), 2u);
}

TEST(Orientation, OnlyUprightPortraitIsAccepted) {
    AppHarness app;
    auto& vc = app.screen();
    for (int orientation = 1; orientation <= 4; ++orientation)
        EXPECT_EQ(vc.shouldAutorotateToInterfaceOrientation(orientation),
                  orientation == ui::kInterfaceOrientationPortrait)
            << orientation;
    app.user().rotate("landscapeLeft");
    EXPECT_EQ(ui::Application::sharedApplication().interfaceOrientation(), ui::kInterfaceOrientationPortrait);
}

TEST(Camera, WithoutOneTheScreenHasNoBackdropAndWorksAsUsual) {
    AppHarness app;
    auto& vc = app.screen();
    EXPECT_FALSE(vc.captureSession);
    EXPECT_FALSE(vc.captureLayer);
    for (const auto& layer : vc.view()->layer().sublayers()) EXPECT_TRUE(layer->view()) << "only the views' own layers";
    vc.stopCamera();
    vc.stopCamera();
    EXPECT_FALSE(vc.captureSession);
    app.tapStartAt(1.0);
    EXPECT_TRUE(vc.isRuning);
}

TEST(Camera, ShowsThePictureAboveTheUnraisedViewsAndBeneathTheGuide) {
    AppOptions options;
    options.camera = true;
    AppHarness app(options);
    auto& vc = app.screen();
    ASSERT_TRUE(vc.captureSession);
    ASSERT_TRUE(vc.captureLayer);
    const auto& sublayers = vc.view()->layer().sublayers();
    EXPECT_EQ(sublayers.back(), vc.captureLayer) << "added after every child present then";
    EXPECT_EQ(vc.captureLayer->frame(), vc.view()->bounds());
    EXPECT_EQ(vc.captureLayer->zPosition(), 0);
    EXPECT_EQ(vc.captureLayer->session(), vc.captureSession);
    EXPECT_EQ(vc.captureLayer->orientation(), capture::kCaptureVideoOrientationPortrait);
    EXPECT_EQ(vc.captureLayer->videoGravity(), capture::VideoGravity::ResizeAspectFill);
    EXPECT_EQ(vc.captureSession->inputs().size(), 1u);

    const auto order = vc.view()->layer().sublayersInDrawingOrder();
    const auto drawn = [&](const std::shared_ptr<ui::Layer>& l) {
        return std::find(order.begin(), order.end(), l) - order.begin();
    };
    EXPECT_LT(drawn(vc.emergency->layerPointer()), drawn(vc.captureLayer))
        << "a view left at 0 lies beneath the picture";
    EXPECT_LT(drawn(vc.captureLayer), drawn(vc.bg->layerPointer()));

    foundation::waitForBackgroundTasks();
    EXPECT_TRUE(vc.captureSession->isRunning());

    const auto session = vc.captureSession;
    vc.stopCamera();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(vc.captureSession);
    EXPECT_FALSE(vc.captureLayer);
    for (const auto& layer : vc.view()->layer().sublayers()) EXPECT_TRUE(layer->view());
    vc.stopCamera();
}

}  // namespace

// A delayed setup screen that comes due while another screen is up is not stacked on it.
TEST(Navigation, ASetupScreenDueWhileAnotherIsShownIsNotPresentedTwice) {
    AppOptions options;
    options.defaults = {};
    AppHarness app(options);
    app.runUntil(1.0);
    app.user().tap("setupBtn");  // before the setup screen the launch asked for comes due at 2.0 s
    app.runUntil(2.5);
    auto shown = app.journal().all("present");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].t, device::fromSeconds(1.0));
    EXPECT_TRUE(std::dynamic_pointer_cast<app::SetupViewController>(app.screen().modalViewController()));
    ASSERT_TRUE(app.journal().last("log"));
    EXPECT_NE(app.journal().last("log")->field("line").find("already presenting"), std::string::npos);
}

std::shared_ptr<ui::ViewController> frontScreen(AppHarness& app) { return app.screen().frontmostViewController(); }

void showAnAlert() {
    std::make_shared<ui::AlertView>("Trelvo Test", "Test ended", std::weak_ptr<ui::AlertViewDelegate>{}, std::nullopt,
                                    std::vector<std::string>{"Close"})
        ->show();
}

// The emergency screen after a failed test is shown whatever else is on screen when its delayed call
// comes due: over the screen in front, which is back once the emergency screen is closed.
TEST(Navigation, TheEmergencyScreenComesOverWhateverIsInFront) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> before;  // what the user has on screen when the call comes due
        std::function<void(AppHarness&)> clear;   // what the user does to see the emergency screen
        const char* returnsTo;                    // the front screen once the emergency screen has closed
        const char* afterwards;                   // ... and once everything pending has run
    };
    const auto noop = [](AppHarness&) {};
    const Case cases[] = {
        {"setup screen open", [](AppHarness& a) { a.user().tap("setupBtn"); }, noop, "SetupViewController",
         "SetupViewController"},
        {"setup screen closing after Done",
         [](AppHarness& a) {
             a.user().tap("setupBtn");
             a.runFor(1.0);
             a.user().tap("done");  // closes 0.5 s later, while the emergency screen covers it
         },
         noop, "SetupViewController", "ViewController"},
        {"alert on the main screen", [](AppHarness&) { showAnAlert(); },
         [](AppHarness& a) { a.user().closeAlert("Close"); }, "ViewController", "ViewController"},
        {"alert over the setup screen",
         [](AppHarness& a) {
             a.user().tap("setupBtn");
             showAnAlert();
         },
         [](AppHarness& a) { a.user().closeAlert("Close"); }, "SetupViewController", "SetupViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness app;
        app.runUntil(1.0);
        c.before(app);
        app.runFor(0.2);
        app.screen().showEmergency();  // as the delayed call after a failed test does
        app.runFor(0.2);
        c.clear(app);
        app.runFor(1.0);
        ASSERT_EQ(frontScreen(app)->screenName(), "EnergencyViewController");
        EXPECT_EQ(app.journal().last("present")->field("screen"), "EnergencyViewController");
        EXPECT_EQ(std::dynamic_pointer_cast<app::EnergencyViewController>(frontScreen(app))->contact(), "5550123");
        app.user().tap("callNumber");  // the screen takes the user's touches
        app.runFor(1.0);
        EXPECT_EQ(app.journal().last("openURL")->field("url"), "tel://5550123");

        app.user().tap("closeEmergency");
        app.runFor(0.2);
        EXPECT_EQ(frontScreen(app)->screenName(), c.returnsTo);
        app.runFor(2.0);
        EXPECT_EQ(frontScreen(app)->screenName(), c.afterwards);
    }
}

// A second failed test's call while an emergency screen is shown does not stack another.
TEST(Navigation, OnlyOneEmergencyScreenAtATime) {
    AppHarness app;
    app.runUntil(1.0);
    app.screen().showEmergency();
    app.runFor(1.0);
    app.screen().showEmergency();
    app.runFor(1.0);
    EXPECT_EQ(app.journal().count("present"), 1u);
    EXPECT_EQ(frontScreen(app)->screenName(), "EnergencyViewController");
}
