#include "devices/web/WebDevice.h"

#include <emscripten.h>

#include <cmath>

#include "devices/web/WebCamera.h"
#include "devices/web/WebClock.h"
#include "platform/foundation/Bundle.h"

namespace web {
namespace {

WebDevice* running = nullptr;

// The newest devicemotion reading; false while there is none (no sensor, no permission, nothing yet).
// (JavaScript that clang-format would read as C++ and break, splitting "===".)
// clang-format off
EM_JS(int, newestMotion, (double* xyz), {
    const m = Module.trelvo.motion;
    m.start();
    if (m.x === null || m.y === null || m.z === null) return 0;
    HEAPF64[xyz >> 3] = m.x;
    HEAPF64[(xyz >> 3) + 1] = m.y;
    HEAPF64[(xyz >> 3) + 2] = m.z;
    return 1;
});
// clang-format on

EM_JS(void, showFrame, (const void* pixels, int width, int height, int stride, int x, int y, int w, int h),
      { Module.trelvoPage.present(pixels, width, height, stride, x, y, w, h); });

}  // namespace

WebDevice* runningDevice() { return running; }
void setRunningDevice(WebDevice* device) { running = device; }

WebDevice::WebDevice(Options options) : options_(std::move(options)) {}

std::unique_ptr<device::Clock> WebDevice::makeClock() { return std::make_unique<WebClock>(); }

void WebDevice::presentFrame(const device::Frame& frame, device::PixelRect damaged) {
    showFrame(frame.pixels, frame.width, frame.height, frame.stride, damaged.x, damaged.y, damaged.width,
              damaged.height);
}

device::Acceleration WebDevice::accelerationAt(device::Nanos) {
    double xyz[3];
    // The browser's newest reading stands for the app's sample time; before any reading the phone lies
    // still upright, as a phone without the sensor would seem.
    if (newestMotion(xyz))
        if (auto g = appAcceleration(xyz[0], xyz[1], xyz[2], options_.motionSign)) lastReading_ = *g;
    return lastReading_;
}

void WebDevice::startLocationUpdates(const std::string& purpose,
                                     std::function<void(const device::LocationFix&)> onFix) {
    onFix_ = std::move(onFix);
    EM_ASM({ Module.trelvo.location.start(UTF8ToString($0)); }, purpose.c_str());
}

void WebDevice::stopLocationUpdates() {
    onFix_ = nullptr;
    EM_ASM({ Module.trelvo.location.stop(); });
}

void WebDevice::positionArrived(const BrowserPosition& position) {
    if (!onFix_ || !queue_) return;
    const device::Nanos at = queue_->now();
    queue_->deliverAt(at, [this, fix = locationFix(position, at)] {
        if (onFix_) onFix_(fix);
    });
}

void WebDevice::playSound(const std::string& name, const std::vector<float>&, int) {
    const auto path = foundation::Bundle::mainBundle().root() / (name + ".mp3");
    EM_ASM({ Module.trelvo.sound.play(UTF8ToString($0), UTF8ToString($1)); }, name.c_str(), path.c_str());
}

void WebDevice::vibrate() {
    EM_ASM({ Module.trelvo.sound.vibrate(); });
}

std::shared_ptr<device::Camera> WebDevice::defaultCamera() {
    const bool available =
        EM_ASM_INT({ return navigator.mediaDevices && navigator.mediaDevices.getUserMedia ? 1 : 0; });
    if (!available) return nullptr;
    if (!camera_) camera_ = std::make_shared<WebCamera>();
    return camera_;
}

std::vector<device::Person> WebDevice::addressBook() {
    // The browser gives a page no address book to list; the page tells the person to type the number.
    EM_ASM({ Module.trelvoPage.noAddressBook(); });
    return {};
}

bool WebDevice::picksPerson() {
    return EM_ASM_INT({ return Module.trelvo.contacts.available() ? 1 : 0; }) != 0;
}

void WebDevice::pickPerson(std::function<void(std::optional<device::Person>)> done) {
    // One picker at a time: an earlier one still waiting answers as cancelled.
    personPicked(std::nullopt);
    onPicked_ = std::move(done);
    EM_ASM({ Module.trelvo.contacts.pick(); });
}

void WebDevice::personPicked(std::optional<device::Person> person) {
    if (!onPicked_ || !queue_) return;
    queue_->deliverAt(queue_->now(),
                      [done = std::move(onPicked_), person = std::move(person)]() mutable { done(std::move(person)); });
    onPicked_ = nullptr;
}

bool WebDevice::openURL(const std::string& url) {
    const auto link = browserURL(url);
    if (!link) {
        EM_ASM({ Module.trelvo.log('refused to open', UTF8ToString($0)); }, url.c_str());
        return false;
    }
    EM_ASM({ Module.trelvo.open(UTF8ToString($0)); }, link->c_str());
    return true;
}

void WebDevice::sendText(const std::vector<std::string>& recipients, const std::string& body) {
    const auto link = smsLink(recipients, body, smsStyleForUserAgent(options_.userAgent));
    EM_ASM({ Module.trelvo.open(UTF8ToString($0)); }, link.c_str());
}

void WebDevice::notice(const device::Notice& notice) {
    // What a person would notice, on the console for whoever watches the page (and the browser tests).
    std::string line = notice.event;
    for (const auto& [key, value] : notice.fields) {
        line += " " + key + "=";
        if (auto* s = std::get_if<std::string>(&value))
            line += "\"" + *s + "\"";
        else if (auto* d = std::get_if<double>(&value))
            line += std::to_string(*d);
        else if (auto* b = std::get_if<bool>(&value))
            line += *b ? "true" : "false";
        else if (auto* list = std::get_if<std::vector<std::string>>(&value)) {
            line += "[";
            for (std::size_t i = 0; i < list->size(); ++i) line += (i ? "," : "") + ("\"" + (*list)[i] + "\"");
            line += "]";
        }
    }
    EM_ASM({ Module.trelvo.log(UTF8ToString($0)); }, line.c_str());
}

}  // namespace web
