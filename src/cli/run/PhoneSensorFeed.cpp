#include "cli/run/PhoneSensorFeed.h"

namespace cli {
namespace {
constexpr device::Nanos kPollInterval = device::kSecond / 25;
}

PhoneSensorFeed::PhoneSensorFeed(std::unique_ptr<linuxphone::PhoneSensors> phone,
                                 std::unique_ptr<desktop::SensorFeed> fallback)
    : phone_(std::move(phone)), fallback_(std::move(fallback)) {}

device::Acceleration PhoneSensorFeed::accelerationAt(device::Nanos t) {
    if (auto reading = phone_->acceleration()) return *reading;
    return fallback_->accelerationAt(t);
}

std::vector<device::LocationFix> PhoneSensorFeed::takeFixesUntil(device::Nanos t) {
    if (!phone_->hasLocation()) return fallback_->takeFixesUntil(t);
    nextPoll_ = (t / kPollInterval + 1) * kPollInterval;
    auto fixes = phone_->takeFixes();
    // What came before the feed's first take (while the location prompt was up) is past: only the newest of
    // it is where the phone is.
    if (!taken_ && fixes.size() > 1) fixes.erase(fixes.begin(), fixes.end() - 1);
    taken_ = true;
    for (auto& fix : fixes) fix.timestamp = t;
    return fixes;
}

device::Nanos PhoneSensorFeed::nextFixAt() const { return phone_->hasLocation() ? nextPoll_ : fallback_->nextFixAt(); }

bool PhoneSensorFeed::key(const std::string& name, bool down, device::Nanos t) {
    // The keys move the desktop's sensors only while those serve something.
    if (phone_->hasAccelerometer() && phone_->hasLocation()) return false;
    return fallback_->key(name, down, t);
}

}  // namespace cli
