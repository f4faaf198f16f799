#pragma once
// A scenario: what the simulated phone is, what its sensors report and what the user does, read from a
// JSON file. Reading checks everything that can be checked before launch and rejects bad input with a
// ScenarioError naming the file, the line and column, and what is wrong.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/JsonReader.h"

namespace cli {

// Bad input: the message is complete ("file:line:column: path: what"), ready for stderr.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the accelerometer reads over one stretch of time [from, to).
struct ConstantMotion {
    device::Acceleration value;
};
// A sideways sway: amplitude x sin(2 pi (t - from) / period) plus Gaussian noise of the given standard
// deviation, drawn from (seed, t) alone so a reading never depends on when or how often it is asked for.
struct SwayMotion {
    double amplitude = 0, period = 1, noise = 0;
    std::uint64_t seed = 0;
};
// Given readings; between them the latest one holds, before the first the phone lies still.
struct SampledMotion {
    std::vector<std::pair<device::Nanos, device::Acceleration>> samples;
};

struct MotionSegment {
    device::Nanos from = 0, to = 0;
    std::variant<ConstantMotion, SwayMotion, SampledMotion> motion;
};

// The accelerometer over the whole run: outside every segment the phone lies still upright (0, -1, 0).
class MotionTrack {
public:
    explicit MotionTrack(std::vector<MotionSegment> segments = {}) : segments_(std::move(segments)) {}
    device::Acceleration at(device::Nanos t) const;
    const std::vector<MotionSegment>& segments() const { return segments_; }

private:
    std::vector<MotionSegment> segments_;  // in time order, not overlapping
};

struct TimedFix {
    device::Nanos at = 0;
    device::LocationFix fix;
};

// A walk in a straight line from a start at a constant speed, along a bearing in degrees.
struct WalkFixes {
    double latitude = 0, longitude = 0, bearing = 0, speed = 0;
    double horizontalAccuracy = 5, verticalAccuracy = 5;
};
// A phone held at one place.
struct StillFixes {
    device::LocationFix fix;
};
// Given fixes, in time order.
struct GivenFixes {
    std::vector<TimedFix> fixes;
};

// Walk and still segments give a fix at from, from + every, ... before `to`.
struct LocationSegment {
    device::Nanos from = 0, to = 0, every = device::kSecond;
    std::variant<WalkFixes, StillFixes, GivenFixes> fixes;
};

// The location fixes of the whole run, made one at a time as a run reaches them: a day's walk holds no
// more than its segments.
class LocationTrack {
public:
    explicit LocationTrack(std::vector<LocationSegment> segments = {}) : segments_(std::move(segments)) {}

    // Steps through the fixes in time order; the track must outlive it.
    class Cursor {
    public:
        explicit Cursor(const LocationTrack& track) : track_(&track) {}
        // The next fix, or nothing once the track is done.
        std::optional<TimedFix> next();

    private:
        const LocationTrack* track_;
        std::size_t segment_ = 0;
        std::int64_t index_ = 0;  // within the segment
    };
    Cursor cursor() const { return Cursor(*this); }
    // Every fix at once.
    std::vector<TimedFix> all() const;
    const std::vector<LocationSegment>& segments() const { return segments_; }

private:
    std::vector<LocationSegment> segments_;  // in time order, not overlapping
};

struct Action {
    enum class Kind { Tap, Touch, Type, Key, Paste, Pick, CancelPicker, Alert, Composer, Rotate, Screenshot };
    Kind kind = Kind::Tap;
    std::string key;       // the action's name in the file ("tap", "type" ...)
    std::string argument;  // its value (the control, the text, the button ...); empty for cancelPicker
    double x = 0, y = 0;   // a touch's point, in screen points
    device::Nanos at = 0;
    std::size_t index = 0;        // place in the "actions" list
    foundation::TextPlace place;  // of the action's object in the file
};

struct Scenario {
    std::filesystem::path file;
    std::string description;
    double screenWidth = 320, screenHeight = 480;
    device::Nanos duration = 0;
    bool camera = true, canSendText = true, locationPermission = true;
    std::map<std::string, std::string> defaults;  // stored before launch
    std::vector<device::Person> addressBook;
    MotionTrack accelerometer;
    LocationTrack location;
    std::vector<Action> actions;  // in time order

    // "file:line:column: actions[3] ("tap": "startBtn") at 3.000 s: message" for an action that
    // cannot be carried out when it comes due.
    std::string actionMessage(const Action& action, const std::string& message) const;
};

// What a phone or a person can produce; a scenario value outside its range is rejected with the range.
struct ValueRange {
    const char* what;
    double low, high;
    const char* unit;
};
namespace ranges {
inline constexpr ValueRange kTime{"times and the duration", 0, 7 * 24 * 3600, "s"};
inline constexpr ValueRange kScreen{"screen width and height (at least what the screen layouts need)", 1, 4096,
                                    "points"};
inline constexpr ValueRange kAcceleration{"accelerations (constant, samples, csv, sway amplitude)", -16, 16, "g"};
inline constexpr ValueRange kNoise{"sway noise", 0, 16, "g"};
inline constexpr ValueRange kPeriod{"sway period", 0.01, 3600, "s"};
inline constexpr ValueRange kWalkSpeed{"walking speed", 0, 15, "m/s"};
inline constexpr ValueRange kFixSpeed{"speed of still and given fixes (-1: unknown)", -1, 100, "m/s"};
inline constexpr ValueRange kAccuracy{"location accuracies (-1: invalid)", -1, 10000, "m"};
inline constexpr ValueRange kEvery{"\"every\" between fixes", 0.001, 3600, "s"};
inline constexpr ValueRange kBearing{"bearing", -360, 360, "degrees"};
inline constexpr ValueRange kTouch{"a touch's x and y", 0, 4096, "points"};
inline constexpr ValueRange kAll[] = {kTime,     kScreen,   kAcceleration, kNoise,   kPeriod, kWalkSpeed,
                                      kFixSpeed, kAccuracy, kEvery,        kBearing, kTouch};
}  // namespace ranges

// Empty when every screen layout lays out on a screen of `width` x `height` points; else why not ("is too small for
// the screen layout ViewController (90 x 480 points): ...").
std::string screenLayoutsProblem(double width, double height);

// "must be from LOW to HIGH UNIT".
std::string rangeText(const ValueRange& range);
// The ranges, one a line, for --help.
std::string rangesHelp();

// The file name that stands for the scenario read from standard input.
inline const std::filesystem::path kStandardInput = "-";

// Reads and checks a scenario; relative file names inside it are taken from the scenario's folder.
// kStandardInput reads it from standard input.
Scenario loadScenario(const std::filesystem::path& file);
// The same from text already read (`file` names it in messages and anchors relative names).
Scenario parseScenario(std::string text, const std::filesystem::path& file);

}  // namespace cli
