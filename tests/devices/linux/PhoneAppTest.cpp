// The app on the simulated phone with phone services in front of it: the IIO accelerometer feeding the
// sway filter, the location prompt, and a failed walk's text message going out through a ModemManager
// stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "devices/linux/DBusPeers.h"
#include "devices/linux/LocationPermission.h"
#include "devices/linux/PhoneDevice.h"
#include "devices/linux/PhoneSensors.h"
#include "support/AppHarness.h"

namespace {

using namespace std::chrono_literals;
using testing_support::AppHarness;

TEST(PhoneApp, IioReadingsDriveTheSwayFilter) {
    peers::ScratchFolder sys;
    const auto dir = sys / "bus/iio/devices/iio:device0";
    std::filesystem::create_directories(dir);
    // Upright, tilted right side down by 30 degrees: the app reads x = +0.5 g.
    std::ofstream(dir / "in_accel_x_raw") << "-500\n";
    // With the scale below, raw -500 is about -4.903 m/s², or -0.5 g, and 866 is about 0.866 g;
    // the expected +0.5 on x shows that the sign is turned round on the way to the app.
    std::ofstream(dir / "in_accel_y_raw") << "866\n";
    std::ofstream(dir / "in_accel_z_raw") << "0\n";
    std::ofstream(dir / "in_accel_scale") << "0.00980665\n";
    linuxphone::PhoneSensors::Options options;
    options.sysfsRoot = sys.path();
    options.gpsd = linuxphone::GpsdEndpoint{"127.0.0.1", std::to_string(peers::freePort())};  // nobody there
    linuxphone::PhoneSensors sensors(options, [](const std::string&) {});
    ASSERT_TRUE(sensors.hasAccelerometer());

    AppHarness app;
    // The reading is dereferenced unchecked, which relies on the hasAccelerometer assertion above.
    // The lambda holds sensors by reference, so sensors is declared before app and outlives it.
    app.device().setAcceleration([&](device::Nanos) { return *sensors.acceleration(); });
    auto& vc = app.screen();
    app.runUntil(0.04);
    EXPECT_FLOAT_EQ(vc.valueX, 0.1f);
    app.runUntil(0.08);
    // The values fit a filter that moves a fifth of the way to the reading every 0.04 s: 0 + 0.2 *
    // 0.5 = 0.1, then 0.1 + 0.2 * 0.4 = 0.18. By 2 s the remaining gap is far below the 1e-3
    // allowed.
    EXPECT_FLOAT_EQ(vc.valueX, 0.18f);
    app.runUntil(2.0);
    EXPECT_NEAR(vc.valueX, 0.5, 1e-3);
}

// A phone whose fixes come from its own positioning: the platform's prompt asks first, with the purpose, and
// no fix reaches the app before the answer; the answer is kept, and a launch that knows it asks no more.
TEST(PhoneApp, TheLocationPromptAsksOnceAndItsAnswerHoldsFixesBackOrLetsThemThrough) {
    using device::LocationPermission;
    struct Case {
        const char* button;
        LocationPermission answer;
    };
    for (const Case c :
         {Case{"OK", LocationPermission::Granted}, Case{"Don\u2019t Allow", LocationPermission::Denied}}) {
        SCOPED_TRACE(c.button);
        // Builds a fresh app whose phone starts out with the given answer. The second launch
        // therefore learns the answer from this argument, not by reading the file the first one
        // stored.
        auto launch = [](LocationPermission known) {
            testing_support::AppOptions options;
            options.wrapDevice = [known](std::shared_ptr<sim::SimDevice> simulated) {
                linuxphone::PhoneDevice::Services services;
                services.ownLocation = true;
                services.permission = known;
                return std::make_shared<linuxphone::PhoneDevice>(simulated, std::move(services));
            };
            return std::make_unique<AppHarness>(options);
        };
        auto app = launch(LocationPermission::NotDetermined);
        // This fix falls due while the prompt is still open, so it must not show up in the
        // location manager; the one at 1.5 s comes after the answer and tells the two cases apart.
        app->addFix(0.5, 0, 1.0);
        app->runUntil(1.0);
        auto prompt = app->journal().last("alert");
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->field("title"), "\u201cTrelvo\u201d Would Like to Use Your Current Location");
        EXPECT_EQ(prompt->field("message"), "For best results please use this app outdoors.");
        EXPECT_FALSE(app->screen().locationManager->location()) << "a fix before the answer";
        app->user().closeAlert(c.button);
        app->addFix(1.5, 1, 1.0);
        app->runUntil(2.0);
        EXPECT_EQ(app->screen().locationManager->location() != nullptr, c.answer == LocationPermission::Granted);
        EXPECT_EQ(linuxphone::storedLocationPermission(app->device().storageFolder()), c.answer);
        // Counted after the second fix, so a prompt raised again by a later fix would be caught.
        EXPECT_EQ(app->entries("alert", "title", prompt->field("title")).size(), 1u);
        // Ends the first app before the next is built; the assignment alone would construct the
        // new one while the old one still lived.
        app.reset();

        // The next launch, with the answer kept: no prompt, and the fixes follow the answer from the start.
        app = launch(c.answer);
        app->addFix(0.5, 0, 1.0);
        app->runUntil(1.0);
        EXPECT_FALSE(app->journal().last("alert"));
        EXPECT_EQ(app->screen().locationManager->location() != nullptr, c.answer == LocationPermission::Granted);
    }
}

struct SmsCase {
    // Becomes the test's name suffix, so it must be unique and hold just letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    const char* mock;     // the stand-in's parameters; null: no ModemManager at all
    const char* outcome;  // "sent", "failed" or "cannot send"
};

class FailedWalkText : public ::testing::TestWithParam<SmsCase> {};

TEST_P(FailedWalkText, ComposerResultFollowsModemManager) {
    if (!peers::haveDBusMock())
        GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is missing (scripts/setup-debian.sh installs them)";
    peers::ScratchFolder dir;
    peers::PrivateBus system(dir, "system");
    // Declared after the bus and the folder, so it is destroyed before them. It stays null when
    // the case has no ModemManager.
    std::unique_ptr<peers::MockService> mm;
    if (GetParam().mock) {
        mm = std::make_unique<peers::MockService>(dir, system, "modemmanager", GetParam().mock, true);
        ASSERT_TRUE(system.waitForName("org.freedesktop.ModemManager1"));
    }
    // Both pointers are filled in by wrapDevice and own nothing. They are declared before app
    // because the lambdas refer to them while it lives.
    linuxphone::PhoneDevice* phone = nullptr;
    linuxphone::ModemManager* modems = nullptr;
    testing_support::AppOptions options;
    options.wrapDevice = [&](std::shared_ptr<sim::SimDevice> simulated) {
        linuxphone::PhoneDevice::Services services;
        if (GetParam().mock) {
            linuxphone::ModemManager::Options mmOptions{system.address()};
            // Short limits let the "hang" case end in a failure well within the 10 s polling loop
            // below.
            mmOptions.sendTimeout = mmOptions.createTimeout = 1000ms;
            // The ModemManager is built before the PhoneDevice it logs to, so the callback looks
            // at phone through a reference and drops lines that come before the pointer is set.
            services.modems = std::make_unique<linuxphone::ModemManager>(mmOptions, [&phone](const std::string& line) {
                if (phone) phone->logLater(line);
            });
            // Taken before services is moved into the device, which owns the object from then on.
            modems = services.modems.get();
        }
        auto device = std::make_shared<linuxphone::PhoneDevice>(simulated, std::move(services));
        phone = device.get();
        return device;
    };
    AppHarness app(options);
    // Without ModemManager the phone's own answer stands: the desktop's, which sends nothing.
    app.device().setCanSendText(false);
    if (modems) {
        // Counting probes rather than waiting for a modem also works for the "no_modem" case,
        // where no modem would turn up.
        ASSERT_TRUE(peers::waitFor([&] { return modems->probes() >= 1; }, 5000ms));
    }

    // A swaying walk: failed, the emergency screen comes up.
    app.setSway(0.6);
    // One fix per second, the second argument growing by the 1.3 given as the third: 0 at s = 1,
    // 44.2 at s = 35.
    for (int s = 1; s <= 35; ++s) app.addFix(s, 1.3 * (s - 1), 1.3);
    app.tapStartAt(1.0);
    app.runUntil(35.0);
    ASSERT_EQ(app.entries("present", "screen", "EnergencyViewController").size(), 1u);
    app.user().tap("sendSMS");
    app.runFor(1.0);
    const std::string outcome = GetParam().outcome;
    if (outcome == "cannot send") {
        EXPECT_FALSE(app.journal().last("composer")) << "no composer without a modem";
        // Returning here also keeps the code below from using mm, which is null in the case
        // without ModemManager.
        return;
    }
    ASSERT_TRUE(app.journal().last("composer"));
    app.user().composer("send");
    // The modem answers in real time; the phone's clock moves on meanwhile.
    auto finished = [&] {
        // Success shows only as a log line and failure as an alert, so either one ends the wait.
        // The text is compared because the modem code logs other lines through the same journal.
        auto log = app.journal().last("log");
        return app.journal().last("alert") || (log && log->field("line") == "Message sent");
    };
    // Bounded by real time: with a 5 ms sleep per 0.05 simulated seconds, at most about 100
    // simulated seconds pass. If time runs out, the checks below decide the result.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         !finished() && std::chrono::steady_clock::now() < until;) {
        app.runFor(0.05);
        std::this_thread::sleep_for(5ms);
    }
    const auto calls = mm->calls();
    // Expected for failures too, since "error" and "hang" affect the sending, which comes after
    // the message is created.
    EXPECT_NE(calls.find("Create {\"number\": \"5550123\", \"text\": \"Help me\"}"), std::string::npos) << calls;
    if (outcome == "sent") {
        EXPECT_EQ(app.journal().last("log")->field("line"), "Message sent");
        EXPECT_FALSE(app.journal().last("alert"));
    } else {
        ASSERT_TRUE(app.journal().last("alert"));
        EXPECT_EQ(app.journal().last("alert")->field("message"), "Failed to send SMS!");
    }
}

INSTANTIATE_TEST_SUITE_P(ModemManagerStandIn, FailedWalkText,
                         ::testing::Values(SmsCase{"sent", R"({"send": "sent"})", "sent"},
                                           SmsCase{"error", R"({"send": "error"})", "failed"},
                                           SmsCase{"no_answer", R"({"send": "hang"})", "failed"},
                                           SmsCase{"no_modem", R"({"modem": false})", "cannot send"},
                                           SmsCase{"no_ModemManager", nullptr, "cannot send"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// Which way a tel: link and a vibration go, with ModemManager and feedbackd stand-ins present.
TEST(PhoneDevice, TelLinksGoToTheShellsHandlerFirstThenTheModem) {
    if (!peers::haveDBusMock())
        GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is missing (scripts/setup-debian.sh installs them)";
    peers::ScratchFolder dir;
    peers::PrivateBus system(dir, "system"), session(dir, "session");
    peers::MockService mm(dir, system, "modemmanager", "{}", true);
    peers::MockService feedbackd(dir, session, "feedbackd", "{}", false);
    ASSERT_TRUE(system.waitForName("org.freedesktop.ModemManager1"));
    ASSERT_TRUE(session.waitForName("org.sigxcpu.Feedback"));
    for (bool shellHandlesTel : {true, false}) {
        SCOPED_TRACE(shellHandlesTel ? "the shell has a tel: handler" : "no tel: handler");
        // A new simulated device for each round starts with an empty journal, so the URLs gathered
        // below belong to this round alone.
        auto simulated = std::make_shared<sim::SimDevice>();
        linuxphone::PhoneDevice::Services services;
        linuxphone::ModemManager::Options mmOptions{system.address()};
        mmOptions.probeInterval = 100ms;
        services.modems = std::make_unique<linuxphone::ModemManager>(mmOptions, [](const std::string&) {});
        auto* modems = services.modems.get();
        services.feedback = std::make_unique<linuxphone::Feedback>(linuxphone::Feedback::Options{session.address()},
                                                                   [](const std::string&) {});
        services.shellHandlesTel = shellHandlesTel;
        linuxphone::PhoneDevice phone(simulated, std::move(services));
        ASSERT_TRUE(peers::waitFor([&] { return modems->canCall(); }, 5000ms));
        const auto before = mm.calls();
        EXPECT_TRUE(phone.openURL("tel://5550123"));
        EXPECT_TRUE(phone.openURL("https://example.org/"));
        phone.vibrate();
        peers::waitFor([&] { return feedbackd.calls().find("TriggerFeedback") != std::string::npos; }, 5000ms);
        // With a shell handler this waits out the full second, since the absence of a call can
        // only be shown by giving it time to appear.
        const bool dialled = peers::waitFor(
            [&] { return mm.calls().find("CreateCall {\"number\": \"5550123\"}", before.size()) != std::string::npos; },
            1000ms);
        EXPECT_EQ(dialled, !shellHandlesTel);
        std::vector<std::string> handedOn;
        for (const auto& e : simulated->journal().entries())
            if (e.event == "openURL") handedOn.push_back(e.field("url"));
        // The web link is handed on in both rounds; the tel: link is handed on only when the shell
        // takes it, and otherwise becomes the modem call checked above.
        EXPECT_EQ(handedOn, shellHandlesTel ? (std::vector<std::string>{"tel://5550123", "https://example.org/"})
                                            : (std::vector<std::string>{"https://example.org/"}));
        EXPECT_NE(feedbackd.calls().find("TriggerFeedback"), std::string::npos);
    }
}

// The number is what follows "tel:" and an optional "//", with plus sign and dashes kept. An empty
// result stands both for a tel: link without a number and for another scheme.
TEST(PhoneDevice, TelNumbers) {
    EXPECT_EQ(linuxphone::PhoneDevice::telNumber("tel://5550123"), "5550123");
    EXPECT_EQ(linuxphone::PhoneDevice::telNumber("tel:+41-79-555"), "+41-79-555");
    EXPECT_EQ(linuxphone::PhoneDevice::telNumber("tel://"), "");
    EXPECT_EQ(linuxphone::PhoneDevice::telNumber("mailto:a@b"), "");
}

}  // namespace
