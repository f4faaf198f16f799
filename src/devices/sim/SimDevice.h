#pragma once
// The simulated phone: a virtual clock, sensors and an address book fed by test code or a scenario, and
// the journal of everything the app does. Time moves only when the run loop advances it. It wants no
// frames (screenshots are composed on demand), unless a test asks for them.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "devices/sim/Journal.h"
#include "platform/device/Device.h"

namespace sim {

// A storage folder made for one run and removed with it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class SimDevice final : public device::Device {
public:
    struct Options {
        double screenWidth = 320, screenHeight = 480;
        bool locationPermission = true;
        bool canSendText = true;
        // False: sending hands the message to another application (as a browser's sms: link does).
        bool knowsTextWasSent = true;
        // Empty: a temporary folder, removed with the device.
        std::filesystem::path storageFolder;
        // No storage folder at all (the settings store in memory): a run whose settings nothing reads afterwards
        // then makes and removes no folder.
        bool withoutStorage = false;
        // Run at the wall clock's pace instead of jumping from event to event (watching a run live).
        bool realTime = false;
        double screenScale = 2;
        // Take the composed frames as a window would (tests of the frame hand-over).
        bool presentFrames = false;
        device::Nanos frameInterval = device::kSecond / 60;  // the shortest time between two of them
        bool lendFrameMemory = false;                        // as a window lends its surface
        // The labels (by outlet name) whose texts the journal shows as one "readouts" entry; the app
        // under test names them. Other labels' texts are not journaled.
        std::string distanceReadout, speedReadout;
    };

    SimDevice();
    explicit SimDevice(Options options);
    ~SimDevice() override;

    Journal& journal() { return journal_; }
    const Options& options() const { return options_; }

    // Sensors, from test code or a scenario.
    void setAcceleration(std::function<device::Acceleration(device::Nanos)> source) {
        acceleration_ = std::move(source);
    }
    void setAcceleration(device::Acceleration constant);
    // A fix delivered at time `at` once location updates run (fixes due earlier arrive when they start).
    void addLocationFix(device::Nanos at, const device::LocationFix& fix);
    // Fixes in time order, one a call, nothing once done: each is made when the one before is delivered, so
    // a long walk holds one at a time. They are delivered as addLocationFix delivers them (those due before
    // location updates start arrive when they start), after the fixes added that way. A new source replaces
    // the one before, whose fixes not yet delivered are dropped.
    using FixSource = std::function<std::optional<std::pair<device::Nanos, device::LocationFix>>()>;
    void setLocationFixes(FixSource source);
    bool locationUpdatesRunning() const { return static_cast<bool>(onFix_); }

    void setCamera(std::shared_ptr<device::Camera> camera) { camera_ = std::move(camera); }
    void setAddressBook(std::vector<device::Person> people) { addressBook_ = std::move(people); }
    // A picker of the phone's own system (as a browser's contact picker): while one is set, the platform's
    // picker opens it instead of listing the address book, and it answers, on the run loop, with what
    // `picker` returns (none: the user cancelled).
    void setSystemPersonPicker(std::function<std::optional<device::Person>()> picker) {
        systemPicker_ = std::move(picker);
    }
    void setCanSendText(bool can) { options_.canSendText = can; }
    void setKnowsTextWasSent(bool knows) { options_.knowsTextWasSent = knows; }

    // The frames presented (presentFrames), as the rectangles that changed, and the last frame's pixels.
    const std::vector<device::PixelRect>& presentedDamage() const { return presentedDamage_; }
    const std::vector<std::uint32_t>& lastFramePixels() const { return lastFrame_; }
    // With lendFrameMemory: whether the last frame came in the lent memory, and the memory drawn over by
    // the device (its generation changes).
    bool lastFrameWasLent() const { return lastFrameLent_; }
    void drawOverFrameMemory();

    // Messages handed over for sending, in order.
    const std::vector<std::pair<std::vector<std::string>, std::string>>& sentTexts() const { return sent_; }

    // device::Device
    std::unique_ptr<device::Clock> makeClock() override;
    void attach(device::InputQueue* queue) override { queue_ = queue; }
    double screenWidth() const override { return options_.screenWidth; }
    double screenHeight() const override { return options_.screenHeight; }
    double screenScale() const override { return options_.screenScale; }
    bool wantsFrames() const override { return options_.presentFrames; }
    device::Nanos frameInterval() const override { return options_.frameInterval; }
    device::FrameMemory frameMemory(int width, int height) override;
    void presentFrame(const device::Frame& frame, device::PixelRect damaged) override;
    device::Acceleration accelerationAt(device::Nanos t) override;
    void startLocationUpdates(const std::string& purpose,
                              std::function<void(const device::LocationFix&)> onFix) override;
    void stopLocationUpdates() override;
    void playSound(const std::string& name, const std::vector<float>& samples, int sampleRate) override;
    void vibrate() override;
    std::shared_ptr<device::Camera> defaultCamera() override { return camera_; }
    std::vector<device::Person> addressBook() override { return addressBook_; }
    bool picksPerson() override { return static_cast<bool>(systemPicker_); }
    void pickPerson(std::function<void(std::optional<device::Person>)> done) override;
    bool openURL(const std::string& url) override;
    bool knowsTextWasSent() const override { return options_.knowsTextWasSent; }
    bool canSendText() override { return options_.canSendText; }
    void sendText(const std::vector<std::string>& recipients, const std::string& body) override;
    std::filesystem::path storageFolder() override;
    bool storageIsDurable() override { return !options_.storageFolder.empty(); }
    void notice(const device::Notice& notice) override;

private:
    void deliver(device::Nanos at, const device::LocationFix& fix);
    void streamFixes();
    void deliverNextStreamed();
    // The run loop's time; the last known once the loop is gone.
    device::Nanos now() const;

    Options options_;
    Journal journal_;
    device::InputQueue* queue_ = nullptr;
    mutable device::Nanos lastNow_ = 0;
    std::vector<device::PixelRect> presentedDamage_;
    std::vector<std::uint32_t> lastFrame_;
    std::vector<std::uint32_t> lent_;  // rows padded past the screen's width, as a surface's may be
    std::uint64_t lentGeneration_ = 0;
    bool lastFrameLent_ = false;
    std::function<device::Acceleration(device::Nanos)> acceleration_;
    std::multimap<device::Nanos, device::LocationFix> pendingFixes_;
    FixSource fixSource_;
    std::uint64_t streamPlace_ = 0;  // the streamed fixes' place among events due together
    std::uint64_t stream_ = 0;       // which source the scheduled fix came from
    std::function<void(const device::LocationFix&)> onFix_;
    std::shared_ptr<device::Camera> camera_;
    std::vector<device::Person> addressBook_;
    std::function<std::optional<device::Person>()> systemPicker_;
    std::vector<std::pair<std::vector<std::string>, std::string>> sent_;
    std::unique_ptr<TemporaryFolder> temporaryStorage_;
};

}  // namespace sim
