#pragma once
// The desktop as the phone: the screen in a window (SdlWindow), the mouse and touch screen as touches,
// the keyboard as text and keys (arrows go to the sensor feed first), resizing or Ctrl+R as turning the
// phone, sounds through the default audio output, tel: links through the desktop's handler, a vCard
// address book and a settings folder. Sensors and camera come from whoever makes the device (the
// command line chooses them), so other sources plug in without touching the device.
//
// Main thread only; made after the process has a display, before the session.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/desktop/SensorFeed.h"
#include "devices/desktop/SessionObserver.h"
#include "devices/desktop/SoundOutput.h"
#include "devices/desktop/VCardReader.h"
#include "platform/device/Device.h"

union SDL_Event;

namespace desktop {

class SdlWindow;

class WindowDevice final : public device::Device {
public:
    struct Options {
        double screenWidth = 320, screenHeight = 480;  // points
        double scale = 0;                              // pixels a point; 0: what fits the display
        std::filesystem::path storageFolder;           // made when missing
        std::unique_ptr<SensorFeed> sensors;           // required
        std::shared_ptr<device::Camera> camera;        // none: a black backdrop
        std::vector<device::Person> addressBook;
        LogLine log;                          // the device's own log lines (stderr)
        SessionObserver* observer = nullptr;  // the journal, the recorder; may be null
    };

    explicit WindowDevice(Options options);
    ~WindowDevice() override;

    // device::Device
    std::unique_ptr<device::Clock> makeClock() override;
    void attach(device::InputQueue* queue) override { queue_ = queue; }
    double screenWidth() const override { return options_.screenWidth; }
    double screenHeight() const override { return options_.screenHeight; }
    double screenScale() const override;
    bool wantsFrames() const override { return true; }
    // The app's display tick redraws 25 times a second and the camera has as many frames: a frame at
    // most every 40 ms shows each of them, and folds what changes in between (a location fix, a second
    // timer) into the next one instead of composing and uploading the whole screen once more for it.
    device::Nanos frameInterval() const override { return device::kSecond / 25; }
    device::FrameMemory frameMemory(int width, int height) override;
    void presentFrame(const device::Frame& frame, device::PixelRect damaged) override;
    device::Acceleration accelerationAt(device::Nanos t) override;
    void startLocationUpdates(const std::string& purpose,
                              std::function<void(const device::LocationFix&)> onFix) override;
    void stopLocationUpdates() override;
    void playSound(const std::string& name, const std::vector<float>& samples, int sampleRate) override;
    void vibrate() override;
    std::shared_ptr<device::Camera> defaultCamera() override { return options_.camera; }
    std::vector<device::Person> addressBook() override { return options_.addressBook; }
    bool openURL(const std::string& url) override;
    bool canSendText() override { return false; }  // a desktop sends no text messages
    void sendText(const std::vector<std::string>& recipients, const std::string& body) override;
    std::filesystem::path storageFolder() override { return options_.storageFolder; }
    void notice(const device::Notice& notice) override;

    // The window (the benchmarks present into it).
    SdlWindow& window() { return *window_; }

private:
    void handle(const SDL_Event& event);
    void deliver(const device::InputEvent& event);
    void touch(int phase, int id, int windowX, int windowY);
    void scheduleFixes();
    device::Nanos now() const;
    void note(const device::Notice& n);

    Options options_;
    std::unique_ptr<SdlWindow> window_;
    SoundOutput sound_;
    device::InputQueue* queue_ = nullptr;
    std::function<void(const device::LocationFix&)> onFix_;
    int orientation_ = 1;
    bool mouseDown_ = false;
};

}  // namespace desktop
