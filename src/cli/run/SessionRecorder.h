#pragma once
// Writes a live session down as a scenario that `trelvo simulate` replays: the accelerometer readings
// the app took as `samples`, the fixes it was given as `fixes`, the person's taps (as touches at their
// points), typing, keys and turns as actions at their times, the screen, the camera, the address book
// and the store as it was at launch as `defaults`.
//
// Times are taken from the start of the app's accelerometer feed (the replay starts it at 0, the live
// session once the app has loaded), and readings are stamped half a sampling interval before the live
// loop took them: a live timer fires a little late, the replay's exactly on time, and so the replay's
// tick reads the same sample.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/run/InputActions.h"
#include "devices/desktop/SessionObserver.h"

namespace cli {

// The live session's time of the app's launch, as the replay counts it: a sampling interval before the
// accelerometer feed's first reading (known from its second). Journal and recording count from it.
class LaunchOrigin final : public desktop::SessionObserver {
public:
    void sampled(device::Nanos t, const device::Acceleration&) override {
        if (count_ < 2) first_[count_++] = t;
    }
    bool known() const { return count_ == 2; }
    // 0 until known.
    device::Nanos origin() const { return known() ? std::max<device::Nanos>(0, 2 * first_[0] - first_[1]) : 0; }

private:
    device::Nanos first_[2] = {0, 0};
    int count_ = 0;
};

class SessionRecorder final : public desktop::SessionObserver {
public:
    static constexpr device::Nanos kReadingLead = device::kSecond / 50;  // half the app's 0.04 s interval

    SessionRecorder(const LaunchOrigin& origin, double screenWidth, double screenHeight, bool camera,
                    std::vector<device::Person> addressBook);
    // The store as it was at launch.
    void setDefaults(std::map<std::string, std::string> defaults) { defaults_ = std::move(defaults); }

    void sampled(device::Nanos t, const device::Acceleration& a) override;
    void fixed(device::Nanos t, const device::LocationFix& fix) override;
    void input(device::Nanos t, const device::InputEvent& event) override;

    // The scenario of the session up to `end`, as JSON text.
    std::string scenario(device::Nanos end) const;
    // Writes it; throws std::runtime_error naming the file when that fails.
    void write(const std::filesystem::path& file, device::Nanos end) const;

private:
    const LaunchOrigin& origin_;
    double width_, height_;
    bool camera_;
    std::vector<device::Person> addressBook_;
    std::map<std::string, std::string> defaults_;
    std::vector<std::pair<device::Nanos, device::Acceleration>> samples_;
    std::vector<std::pair<device::Nanos, device::LocationFix>> fixes_;
    struct Action {
        device::Nanos at;
        std::string key;
        std::string text;  // JSON of the value
    };
    std::vector<Action> actions_;
    InputActions inputActions_;
};

}  // namespace cli
