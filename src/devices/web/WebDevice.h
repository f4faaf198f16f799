#pragma once
// The browser as the phone: devicemotion, Geolocation, the rear camera through getUserMedia, Web Audio and
// vibration, the page's storage, tel: and sms: links, and the page's canvas as the screen. The JavaScript
// half (device.js) talks to the browser; this half answers the platform layer, and the browser's answers come
// back through the module's exported entry points (WebEntry.cpp) onto the run loop.
//
// Main thread only (a page has one).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/web/WebConventions.h"
#include "platform/device/Device.h"

namespace web {

class WebDevice final : public device::Device {
public:
    struct Options {
        double screenWidth = 320, screenHeight = 480;  // points
        double screenScale = 2;                        // canvas pixels per point
        MotionSign motionSign = MotionSign::Standard;
        bool phone = false;  // a phone's browser, which hands sms: links to the messages app
        std::string userAgent;
    };
    explicit WebDevice(Options options);

    // From the browser (WebEntry.cpp).
    void positionArrived(const BrowserPosition& position);
    void touched(device::Touch touch) { deliver(touch); }
    void keyPressed(std::string name) { deliver(device::Key{std::move(name)}); }
    void textCommitted(std::string utf8) { deliver(device::Text{std::move(utf8)}); }
    // The contact picker's answer: the person chosen, or none (cancelled, refused, failed).
    void personPicked(std::optional<device::Person> person);
    device::InputQueue* queue() const { return queue_; }

    // device::Device
    std::unique_ptr<device::Clock> makeClock() override;
    void attach(device::InputQueue* queue) override { queue_ = queue; }
    double screenWidth() const override { return options_.screenWidth; }
    double screenHeight() const override { return options_.screenHeight; }
    double screenScale() const override { return options_.screenScale; }
    bool wantsFrames() const override { return true; }
    void presentFrame(const device::Frame& frame, device::PixelRect damaged) override;
    device::Acceleration accelerationAt(device::Nanos t) override;
    void startLocationUpdates(const std::string& purpose,
                              std::function<void(const device::LocationFix&)> onFix) override;
    void stopLocationUpdates() override;
    void playSound(const std::string& name, const std::vector<float>& samples, int sampleRate) override;
    void vibrate() override;
    std::shared_ptr<device::Camera> defaultCamera() override;
    std::vector<device::Person> addressBook() override;
    // The Contact Picker API, where the browser has it (Android's Chrome).
    bool picksPerson() override;
    void pickPerson(std::function<void(std::optional<device::Person>)> done) override;
    bool openURL(const std::string& url) override;
    bool canSendText() override { return options_.phone; }
    void sendText(const std::vector<std::string>& recipients, const std::string& body) override;
    bool knowsTextWasSent() const override { return false; }
    std::filesystem::path storageFolder() override { return "/store"; }
    void notice(const device::Notice& notice) override;

private:
    void deliver(device::InputEvent event) {
        if (queue_) queue_->deliverInput(std::move(event));
    }

    Options options_;
    device::InputQueue* queue_ = nullptr;
    std::function<void(const device::LocationFix&)> onFix_;
    std::function<void(std::optional<device::Person>)> onPicked_;
    std::shared_ptr<device::Camera> camera_;
    device::Acceleration lastReading_{0, -1, 0};
};

// The device of the running page (there is one), for the entry points; nullptr before launch.
WebDevice* runningDevice();
void setRunningDevice(WebDevice* device);

}  // namespace web
