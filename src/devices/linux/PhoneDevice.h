#pragma once
// A device that takes vibration, the camera, text messages and calls from the phone's own services where
// they were found at start-up, and everything else (screen, input, sound, sensors, address book, storage,
// the journal) from an inner device: the desktop window, or the simulated phone in tests.
//
// - vibrate(): feedbackd when present (the inner device is told too, for its journal); else the inner one.
// - defaultCamera(): the GStreamer camera when present; else the inner one's.
// - canSendText() / sendTextReportingResult(): ModemManager when it runs (a modem with Messaging, enabled);
//   its result reaches the composer on the main thread. Without ModemManager, the inner device's answer.
// - addressBook(): Evolution Data Server's address books as last read, when there is a read; else (not
//   there, failing, not answered yet) the inner device's, the vCard file. Never waits on the service.
// - location: when the phone's own positioning serves (gpsd, GeoClue), its fixes reach the app only once the
//   person has allowed it (until then the feed is not started): locationPermission() is the answer known at
//   start-up (--location-permission, or the one kept in the storage folder), NotDetermined makes the location
//   manager ask, and the answer is kept.
// - openURL("tel:..."): the shell's tel: handler wins when there is one (it shows the call, lets the person
//   hang up and is what the shell's own dialler uses); without one, ModemManager's Voice interface places
//   the call when a modem has it; else the inner device hands the URL on.
//
// Ownership and threads: owns the services; main thread, like every device. Service log lines and results
// are posted to the run loop, so they arrive on the main thread.

#include <memory>
#include <mutex>

#include "devices/linux/EvolutionAddressBook.h"
#include "devices/linux/Feedback.h"
#include "devices/linux/GstCamera.h"
#include "devices/linux/ModemManager.h"
#include "platform/device/Device.h"

namespace linuxphone {

class PhoneDevice final : public device::Device {
public:
    struct Services {
        std::unique_ptr<Feedback> feedback;
        std::shared_ptr<GstCamera> camera;
        std::unique_ptr<ModemManager> modems;
        bool shellHandlesTel = true;  // the desktop has a tel: handler
        bool ownLocation = false;     // the fixes come from the phone's positioning (see above)
        device::LocationPermission permission = device::LocationPermission::NotDetermined;
        std::unique_ptr<EvolutionAddressBook> addressBooks;
    };

    PhoneDevice(std::shared_ptr<device::Device> inner, Services services);
    ~PhoneDevice() override;

    // Posts `work` to the run loop (dropped when none is attached). Thread-safe.
    void post(std::function<void()> work);
    // A log line from any thread, reaching the system log on the main thread.
    void logLater(const std::string& line);

    // device::Device
    std::unique_ptr<device::Clock> makeClock() override { return inner_->makeClock(); }
    void attach(device::InputQueue* queue) override;
    double screenWidth() const override { return inner_->screenWidth(); }
    double screenHeight() const override { return inner_->screenHeight(); }
    double screenScale() const override { return inner_->screenScale(); }
    bool wantsFrames() const override { return inner_->wantsFrames(); }
    device::Nanos frameInterval() const override { return inner_->frameInterval(); }
    device::FrameMemory frameMemory(int width, int height) override { return inner_->frameMemory(width, height); }
    void presentFrame(const device::Frame& frame, device::PixelRect damaged) override {
        inner_->presentFrame(frame, damaged);
    }
    device::Acceleration accelerationAt(device::Nanos t) override { return inner_->accelerationAt(t); }
    void startLocationUpdates(const std::string& purpose,
                              std::function<void(const device::LocationFix&)> onFix) override;
    void stopLocationUpdates() override { inner_->stopLocationUpdates(); }
    device::LocationPermission locationPermission() override;
    void setLocationPermission(bool granted) override;
    void playSound(const std::string& name, const std::vector<float>& samples, int sampleRate) override {
        inner_->playSound(name, samples, sampleRate);
    }
    void vibrate() override;
    std::shared_ptr<device::Camera> defaultCamera() override;
    std::vector<device::Person> addressBook() override;
    bool openURL(const std::string& url) override;
    bool canSendText() override;
    void sendText(const std::vector<std::string>& recipients, const std::string& body) override;
    void sendTextReportingResult(const std::vector<std::string>& recipients, const std::string& body,
                                 std::function<void(int result)> done) override;
    std::filesystem::path storageFolder() override { return inner_->storageFolder(); }
    bool storageIsDurable() override { return inner_->storageIsDurable(); }
    void notice(const device::Notice& n) override { inner_->notice(n); }

    // The number of a "tel:" or "tel://" URL, or empty when `url` is not one.
    static std::string telNumber(const std::string& url);

private:
    std::shared_ptr<device::Device> inner_;
    std::mutex queueMutex_;
    device::InputQueue* queue_ = nullptr;
    Services services_;  // last: the services' threads stop before the rest goes
};

}  // namespace linuxphone
