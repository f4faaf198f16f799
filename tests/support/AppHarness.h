#pragma once
// Test fixture: the application launched on a simulated phone, with its main screen, the journal, the
// simulated user and helpers that feed the sensors.
//
// By default a contact is stored before launch, so the setup screen does not open by itself; pass empty
// `defaults` for a first launch. Time starts at 0 with the launch; every display tick, accelerometer sample
// and timer runs on the phone's virtual clock.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimPhone.h"
#include "app/AppDelegate.h"
#include "app/Names.h"
#include "app/ViewController.h"
#include "automation/User.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace testing_support {

// A camera that shows one grey picture while it runs.
class StillCamera final : public device::Camera {
public:
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    std::shared_ptr<const device::CameraFrame> frameAt(device::Nanos) override {
        if (!running_) return nullptr;
        return frame_;
    }

private:
    std::atomic<bool> running_{false};
    std::shared_ptr<const device::CameraFrame> frame_ = [] {
        auto frame = std::make_shared<device::CameraFrame>();
        frame->width = 64, frame->height = 48, frame->stride = 64 * 4;
        frame->pixels.assign(64 * 48, 0xff808080u);
        return frame;
    }();
};

struct AppOptions {
    double screenWidth = 320, screenHeight = 480;
    bool camera = false;
    // The phone's camera at launch, in place of the plain grey one `camera` gives (e.g. sim::SimCamera).
    std::shared_ptr<device::Camera> cameraDevice;
    bool locationPermission = true;
    std::map<std::string, std::string> defaults = {{"contact", "5550123"}, {"message", "Help me"}, {"name", "Sam"}};
    // A device put around the simulated phone (see SimPhone).
    SimPhone::Wrap wrapDevice;
};

class AppHarness {
public:
    explicit AppHarness(AppOptions options = {}) : phone_(deviceOptions(options), options.wrapDevice) {
        if (options.cameraDevice)
            phone_.device().setCamera(options.cameraDevice);
        else if (options.camera)
            phone_.device().setCamera(std::make_shared<StillCamera>());
        auto& defaults = foundation::UserDefaults::standardUserDefaults();
        for (const auto& [key, value] : options.defaults) defaults.setValueForKey(value, key);
        delegate_ = std::make_shared<app::AppDelegate>();
        ui::Application::sharedApplication().launch(delegate_);
        screen_ = delegate_->viewController();
    }

    // The phone's session takes everything down (it is built first, so it goes last).
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    app::ViewController& screen() { return *screen_; }
    const std::shared_ptr<app::ViewController>& screenPointer() const { return screen_; }
    app::AppDelegate& delegate() { return *delegate_; }
    SimPhone& phone() { return phone_; }
    sim::SimDevice& device() { return phone_.device(); }
    sim::Journal& journal() { return phone_.journal(); }
    automation::User& user() { return user_; }

    double now() const { return device::toSeconds(phone_.now()); }
    void runFor(double seconds) { phone_.runFor(seconds); }
    void runUntil(double seconds) { phone_.runUntil(seconds); }
    void runUntil(device::Nanos t) { phone_.loop().runUntil(t); }

    // Runs until `seconds` and taps the start button there; sampleTick(k) is then the time of the k-th
    // sampling tick of that test (3 s of count-down, then one tick every 0.04 s).
    void tapStartAt(double seconds) {
        runUntil(seconds);
        startedAt_ = phone_.now();
        user_.tap("startBtn");
    }
    device::Nanos sampleTick(int k) const {
        return startedAt_ + device::fromSeconds(3.0) + k * device::fromSeconds(0.04);
    }

    // The journal's `event` entries whose `field` reads `value`.
    std::vector<sim::Entry> entries(const std::string& event, const std::string& field, const std::string& value) {
        std::vector<sim::Entry> out;
        for (const auto& e : phone_.journal().entries())
            if (e.event == event && e.field(field) == value) out.push_back(e);
        return out;
    }

    // The phone's sideways acceleration from now on (g); upright and otherwise still.
    void setSway(double x) { phone_.device().setAcceleration(device::Acceleration{x, -1, 0}); }

    // A fix `metresNorth` north of a fixed starting point, delivered at `atSeconds`.
    void addFix(double atSeconds, double metresNorth, double speed, double accuracy = 5) {
        addFix(atSeconds, fixAt(metresNorth, speed, accuracy, accuracy));
    }
    void addFix(double atSeconds, const device::LocationFix& fix) {
        phone_.device().addLocationFix(device::fromSeconds(atSeconds), fix);
    }
    static device::LocationFix fixAt(double metresNorth, double speed, double horizontalAccuracy,
                                     double verticalAccuracy) {
        device::LocationFix fix;
        fix.latitude = 47.0 + metresNorth / kMetresPerDegree;
        fix.longitude = 8.5;
        fix.horizontalAccuracy = horizontalAccuracy;
        fix.verticalAccuracy = verticalAccuracy;
        fix.speed = speed;
        return fix;
    }
    // Near enough at 47 degrees north for placing fixes; tests that need the exact distance ask the geodesic.
    static constexpr double kMetresPerDegree = 111200.0;

private:
    static sim::SimDevice::Options deviceOptions(const AppOptions& options) {
        sim::SimDevice::Options device;
        device.screenWidth = options.screenWidth;
        device.screenHeight = options.screenHeight;
        device.locationPermission = options.locationPermission;
        device.distanceReadout = app::names::kDistanceLabel;
        device.speedReadout = app::names::kSpeedLabel;
        return device;
    }

    SimPhone phone_;
    automation::User user_;
    std::shared_ptr<app::AppDelegate> delegate_;
    std::shared_ptr<app::ViewController> screen_;
    device::Nanos startedAt_ = 0;
};

}  // namespace testing_support
