#include "devices/sim/SimDevice.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

namespace sim {

TemporaryFolder::TemporaryFolder() {
    auto pattern = (std::filesystem::temp_directory_path() / "trelvo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("could not create a temporary folder in " + pattern);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

SimDevice::SimDevice() : SimDevice(Options{}) {}
SimDevice::SimDevice(Options options) : options_(std::move(options)) {
    journal_.setReadouts(options_.distanceReadout, options_.speedReadout);
}
SimDevice::~SimDevice() = default;

std::unique_ptr<device::Clock> SimDevice::makeClock() {
    if (options_.realTime) return std::make_unique<device::RealClock>();
    return std::make_unique<device::VirtualClock>();
}

device::Nanos SimDevice::now() const {
    if (queue_) lastNow_ = queue_->now();
    return lastNow_;
}

device::FrameMemory SimDevice::frameMemory(int width, int height) {
    if (!options_.lendFrameMemory) return {};
    const int stride = (width + 3) * 4;
    const auto size = static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(height);
    if (lent_.size() != size) {
        lent_.assign(size, 0);
        ++lentGeneration_;
    }
    return {lent_.data(), stride, lentGeneration_};
}

void SimDevice::drawOverFrameMemory() {
    std::fill(lent_.begin(), lent_.end(), 0xFF123456u);
    ++lentGeneration_;
}

void SimDevice::presentFrame(const device::Frame& frame, device::PixelRect damaged) {
    presentedDamage_.push_back(damaged);
    lastFrameLent_ = !lent_.empty() && frame.pixels == lent_.data();
    lastFrame_.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(frame.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride / 4),
                    frame.width, lastFrame_.begin() + static_cast<std::ptrdiff_t>(y) * frame.width);
}

void SimDevice::setAcceleration(device::Acceleration constant) {
    acceleration_ = [constant](device::Nanos) { return constant; };
}

device::Acceleration SimDevice::accelerationAt(device::Nanos t) {
    // Outside any feed the phone stands still and upright.
    return acceleration_ ? acceleration_(t) : device::Acceleration{0, -1, 0};
}

void SimDevice::addLocationFix(device::Nanos at, const device::LocationFix& fix) {
    if (onFix_)
        deliver(at, fix);
    else
        pendingFixes_.emplace(at, fix);
}

void SimDevice::deliver(device::Nanos at, const device::LocationFix& fix) {
    if (!queue_) throw std::logic_error("location fixes need a run loop attached to the device");
    auto stamped = fix;
    stamped.timestamp = std::max(at, now());
    queue_->deliverAt(stamped.timestamp, [this, stamped] {
        if (onFix_) onFix_(stamped);
    });
}

void SimDevice::setLocationFixes(FixSource source) {
    fixSource_ = std::move(source);
    streamPlace_ = 0;
    ++stream_;  // the fix an earlier stream has scheduled goes undelivered
    if (onFix_) streamFixes();
}

void SimDevice::streamFixes() {
    if (!fixSource_ || streamPlace_) return;
    if (!queue_) throw std::logic_error("location fixes need a run loop attached to the device");
    // Where the whole list would have been delivered at once.
    streamPlace_ = queue_->reservePlace();
    deliverNextStreamed();
}

void SimDevice::deliverNextStreamed() {
    auto next = fixSource_();
    if (!next) return;
    auto stamped = next->second;
    stamped.timestamp = std::max(next->first, now());
    queue_->deliverAt(stamped.timestamp, streamPlace_, [this, stamped, stream = stream_] {
        if (stream != stream_) return;
        if (onFix_) onFix_(stamped);
        deliverNextStreamed();
    });
}

void SimDevice::startLocationUpdates(const std::string& purpose,
                                     std::function<void(const device::LocationFix&)> onFix) {
    journal_.add({now(), "locationPrompt", {{"purpose", purpose}}});
    if (!options_.locationPermission) return;
    onFix_ = std::move(onFix);
    auto pending = std::move(pendingFixes_);
    pendingFixes_.clear();
    for (auto& [at, fix] : pending) deliver(at, fix);
    streamFixes();
}

void SimDevice::stopLocationUpdates() { onFix_ = nullptr; }

void SimDevice::playSound(const std::string& name, const std::vector<float>&, int) {
    journal_.add({now(), "sound", {{"name", name}}});
}

void SimDevice::vibrate() { journal_.add({now(), "vibrate", {}}); }

void SimDevice::pickPerson(std::function<void(std::optional<device::Person>)> done) {
    journal_.add({now(), "systemPersonPicker", {}});
    auto person = systemPicker_ ? systemPicker_() : std::nullopt;
    if (!queue_) return;
    queue_->deliverAt(now(),
                      [done = std::move(done), person = std::move(person)]() mutable { done(std::move(person)); });
}

bool SimDevice::openURL(const std::string& url) {
    journal_.add({now(), "openURL", {{"url", url}}});
    return true;
}

void SimDevice::sendText(const std::vector<std::string>& recipients, const std::string& body) {
    sent_.emplace_back(recipients, body);
    journal_.add({now(), "textSent", {{"recipients", recipients}, {"body", body}}});
}

std::filesystem::path SimDevice::storageFolder() {
    if (!options_.storageFolder.empty()) return options_.storageFolder;
    if (options_.withoutStorage) return {};
    if (!temporaryStorage_) temporaryStorage_ = std::make_unique<TemporaryFolder>();
    return temporaryStorage_->path();
}

void SimDevice::notice(const device::Notice& notice) { journal_.addNotice(now(), notice); }

}  // namespace sim
