#include "cli/run/SessionRecorder.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace cli {
namespace {

// Seconds with the nanoseconds kept, so the reader gets the same instants back.
nlohmann::json seconds(device::Nanos t) { return std::round(device::toSeconds(t) * 1e9) / 1e9; }

}  // namespace

SessionRecorder::SessionRecorder(const LaunchOrigin& origin, double screenWidth, double screenHeight, bool camera,
                                 std::vector<device::Person> addressBook)
    : origin_(origin),
      width_(screenWidth),
      height_(screenHeight),
      camera_(camera),
      addressBook_(std::move(addressBook)) {}

void SessionRecorder::sampled(device::Nanos t, const device::Acceleration& a) {
    if (!samples_.empty() && t <= samples_.back().first)
        samples_.back().second = a;
    else
        samples_.emplace_back(t, a);
}

void SessionRecorder::fixed(device::Nanos t, const device::LocationFix& fix) { fixes_.emplace_back(t, fix); }

void SessionRecorder::input(device::Nanos t, const device::InputEvent& event) {
    // Any bytes typed are kept as JSON can hold them (a byte that is not UTF-8 becomes U+FFFD).
    if (auto action = inputActions_.take(event))
        actions_.push_back(
            {t, action->key, action->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

std::string SessionRecorder::scenario(device::Nanos end) const {
    const device::Nanos origin = origin_.origin();
    auto shifted = [origin](device::Nanos t) { return std::max<device::Nanos>(0, t - origin); };
    // The run lasts past everything recorded, so the last reading and action fall inside it, and by one
    // display interval more: what the live session showed just before it ended, the replay's ticks show too.
    device::Nanos last = shifted(end) + device::kSecond / 25;
    if (!samples_.empty()) last = std::max(last, shifted(samples_.back().first) + 1);
    if (!fixes_.empty()) last = std::max(last, shifted(fixes_.back().first) + 1);
    if (!actions_.empty()) last = std::max(last, shifted(actions_.back().at));
    nlohmann::ordered_json s;
    s["description"] = "A session recorded by trelvo run";
    s["screen"] = {width_, height_};
    s["duration"] = seconds(last);
    s["camera"] = camera_;
    s["canSendText"] = false;
    s["defaults"] = defaults_;
    s["addressBook"] = nlohmann::json::array();
    for (auto& p : addressBook_) {
        nlohmann::ordered_json person;
        if (p.firstName) person["firstName"] = *p.firstName;
        if (p.lastName) person["lastName"] = *p.lastName;
        person["phones"] = p.phones;
        s["addressBook"].push_back(person);
    }
    s["accelerometer"] = nlohmann::json::array();
    if (!samples_.empty()) {
        nlohmann::json rows = nlohmann::json::array();
        device::Nanos previous = -1;
        for (auto& [t, a] : samples_) {
            const auto at = std::max(previous + 1, shifted(t - kReadingLead));
            rows.push_back({seconds(at), a.x, a.y, a.z});
            previous = at;
        }
        s["accelerometer"].push_back({{"from", 0}, {"to", seconds(last)}, {"samples", rows}});
    }
    s["location"] = nlohmann::json::array();
    if (!fixes_.empty()) {
        nlohmann::json rows = nlohmann::json::array();
        device::Nanos previous = -1;
        for (auto& [t, f] : fixes_) {
            const auto at = std::max(previous + 1, shifted(t));
            rows.push_back({seconds(at), f.latitude, f.longitude, f.horizontalAccuracy, f.verticalAccuracy, f.speed});
            previous = at;
        }
        s["location"].push_back({{"from", 0}, {"to", seconds(last)}, {"fixes", rows}});
    }
    s["actions"] = nlohmann::json::array();
    for (auto& a : actions_)
        s["actions"].push_back(
            nlohmann::ordered_json{{"at", seconds(shifted(a.at))}, {a.key, nlohmann::json::parse(a.text)}});
    return s.dump(1);
}

void SessionRecorder::write(const std::filesystem::path& file, device::Nanos end) const {
    const auto tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << scenario(end) << '\n';
        if (!out.flush()) throw std::runtime_error(file.string() + ": cannot write the recording");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) throw std::runtime_error(file.string() + ": cannot write the recording: " + ec.message());
}

}  // namespace cli
