#pragma once
// The one interface between the platform layer and a phone. The simulated phone (tests, the headless
// main job) and real devices implement it; nothing above the platform layer sees it.
//
// Threads: every call comes from the main thread, except InputQueue::deliverAt and deliverInput, which a
// device may call from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/device/Clock.h"
#include "platform/device/Input.h"

namespace device {

// Where a device delivers its asynchronous input; the platform's run loop implements it.
class InputQueue {
public:
    virtual ~InputQueue() = default;
    // The run loop's time.
    virtual Nanos now() const = 0;
    // Runs `event` on the main thread at `at` (or at once if that has passed). Thread-safe.
    virtual void deliverAt(Nanos at, std::function<void()> event) = 0;
    // A place in the order of the events due at one instant, taken now. An event delivered later at that
    // place runs, among the events due at its time, where one delivered now would: a stream of events made
    // one at a time (each when the one before runs) keeps the order it had if all were delivered at once.
    virtual std::uint64_t reservePlace() = 0;
    virtual void deliverAt(Nanos at, std::uint64_t place, std::function<void()> event) = 0;
    // Hands what the person did to the application, in order, on the main thread. Thread-safe; wakes the loop.
    virtual void deliverInput(InputEvent event) = 0;
};

// A composed picture of the screen: premultiplied ARGB32, native endian, rows `stride` bytes apart.
// The pixels belong to the platform; they stay as they are until the next presentFrame or until the
// session ends, so a device may show them again (a window exposed or resized) without a copy of its own.
struct Frame {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;  // pixels, pixels, bytes
    double scale = 1;                       // pixels per point
};

// Memory in which a device shows frames and which the process may write (a window's shared image), lent
// to the platform: rows `stride` bytes apart. `generation` changes whenever the memory no longer holds the
// last frame written there (made anew, drawn over by the device).
struct FrameMemory {
    std::uint32_t* pixels = nullptr;
    int stride = 0;
    std::uint64_t generation = 0;
};

// A rectangle of a frame, in pixels; empty when width or height is 0.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

struct Acceleration {
    double x = 0, y = 0, z = 0;  // g
};

enum class LocationPermission { NotDetermined, Granted, Denied };

struct LocationFix {
    double latitude = 0, longitude = 0, altitude = 0;     // degrees, metres
    double horizontalAccuracy = 0, verticalAccuracy = 0;  // metres; negative means invalid
    double speed = -1;                                    // metres per second; negative means invalid
    Nanos timestamp = 0;
};

struct Person {
    std::optional<std::string> firstName, lastName;
    std::vector<std::string> phones;
};

// A camera frame: premultiplied ARGB32, native endian, as Cairo's CAIRO_FORMAT_ARGB32.
struct CameraFrame {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint32_t> pixels;
};

class Camera {
public:
    virtual ~Camera() = default;
    virtual void start() = 0;  // may block; called off the main thread
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // The picture at time t, or none while the camera is not running.
    virtual std::shared_ptr<const CameraFrame> frameAt(Nanos t) = 0;
    // Whether the user lets the application use the camera; no capture input is made without it.
    virtual bool accessAllowed() const { return true; }
};

// Something a person would notice that the platform layer shows or does: an alert, a screen presented,
// the keyboard, the status bar, a log line, an announcement. The simulated phone journals these.
struct Notice {
    using Value = std::variant<std::string, double, bool, std::vector<std::string>>;
    std::string event;
    std::vector<std::pair<std::string, Value>> fields;
};

class Device {
public:
    virtual ~Device() = default;

    // The clock the run loop will own: a real one unless the device says otherwise (a virtual clock for
    // the simulated phone, a clock whose wait also pumps a window's events).
    virtual std::unique_ptr<Clock> makeClock() { return std::make_unique<RealClock>(); }

    // Connects the device's asynchronous input (location fixes, touches, keys) to the run loop; the loop
    // detaches (nullptr) before it goes away.
    virtual void attach(InputQueue* queue) = 0;

    // Screen size in points, and pixels per point.
    virtual double screenWidth() const = 0;
    virtual double screenHeight() const = 0;
    virtual double screenScale() const { return 2.0; }

    // Frames: a device that shows the screen says so, and then receives each composed frame with the
    // rectangle that changed since the frame before (the whole frame the first time). Main thread.
    virtual bool wantsFrames() const { return false; }
    virtual void presentFrame(const Frame& frame, PixelRect damaged) {
        (void)frame;
        (void)damaged;
    }
    // The shortest time between two frames handed over: changes that come closer together share a frame.
    virtual Nanos frameInterval() const { return kSecond / 60; }
    // The memory the device shows a frame of `width` x `height` pixels from, if it lends it: the platform
    // then keeps its last frame there, writing only what changes (all of it when the generation is new),
    // and presentFrame gets that memory back. None (pixels null): the platform keeps a copy of its own.
    virtual FrameMemory frameMemory(int width, int height) {
        (void)width;
        (void)height;
        return {};
    }

    // Motion: the accelerometer's reading at time t.
    virtual Acceleration accelerationAt(Nanos t) = 0;

    // Location: asks the user once (the purpose is shown in the prompt); fixes then arrive through `onFix`
    // on the attached queue. A refused permission delivers nothing.
    virtual void startLocationUpdates(const std::string& purpose, std::function<void(const LocationFix&)> onFix) = 0;
    virtual void stopLocationUpdates() = 0;
    // Whether the person has answered the location prompt. A device that settles it by itself (the simulated
    // phone, a browser, a desktop's own sources) says Granted. NotDetermined: the location manager shows the
    // platform's prompt with the purpose, hands the answer to setLocationPermission (the device keeps it for
    // later runs) and only then starts the updates.
    virtual LocationPermission locationPermission() { return LocationPermission::Granted; }
    virtual void setLocationPermission(bool granted) { (void)granted; }

    // Sound: plays decoded mono samples asynchronously; `name` is the resource it came from.
    virtual void playSound(const std::string& name, const std::vector<float>& samples, int sampleRate) = 0;
    virtual void vibrate() = 0;

    // The default video camera, or none.
    virtual std::shared_ptr<Camera> defaultCamera() = 0;

    // The address book, which the platform's picker lists. A device whose own system has a picker of one
    // person (a browser's contact picker) says so in picksPerson, and the platform's picker then opens that
    // one instead: pickPerson answers `done` on the main thread with the person chosen, or with none when
    // the user cancelled or the picker failed.
    virtual std::vector<Person> addressBook() = 0;
    virtual bool picksPerson() { return false; }
    // NOLINTNEXTLINE(performance-unnecessary-value-param): overrides keep it to answer later
    virtual void pickPerson(std::function<void(std::optional<Person>)> done) { done(std::nullopt); }

    // Telephony and text messages. openURL takes the URL as one value; it never passes through a shell.
    virtual bool openURL(const std::string& url) = 0;
    virtual bool canSendText() = 0;
    virtual void sendText(const std::vector<std::string>& recipients, const std::string& body) = 0;
    // Whether sendText sends the message itself (a phone's modem), rather than handing it to another
    // application that may or may not send it (a browser's sms: link opens the messages app).
    virtual bool knowsTextWasSent() const { return true; }
    // Sends and tells the composer's result through `done`, on the main thread: 1 sent, 2 failed, 0 when
    // nobody knows (handed to another application). A device whose sending takes time (a modem) answers
    // later; the default hands the message to sendText and answers at once.
    virtual void sendTextReportingResult(
        const std::vector<std::string>& recipients, const std::string& body,
        std::function<void(int result)> done) {  // NOLINT(performance-unnecessary-value-param):
                                                 // overrides keep it to answer later
        sendText(recipients, body);
        done(knowsTextWasSent() ? 1 : 0);
    }

    // Where the application may keep its files (the user-defaults store). Empty: nowhere, and the settings store
    // lives in memory only.
    virtual std::filesystem::path storageFolder() = 0;
    // False for a folder made for this run and removed with it: what is written there is never read after a
    // crash, so it need not be flushed to the disk.
    virtual bool storageIsDurable() { return true; }

    virtual void notice(const Notice& notice) = 0;
};

// The device the platform layer talks to. Installed once at start-up (or by a test fixture).
Device& current();
bool installed();
void install(std::shared_ptr<Device> device);
void uninstall();

}  // namespace device
