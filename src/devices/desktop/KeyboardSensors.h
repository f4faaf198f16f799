#pragma once
// Sensors for a desk: the arrow keys stand in for the walker.
// - Left / right held: the phone tilts that way, easing towards a sideways reading of kTiltX g (beyond
//   the guide's red band) with a time constant of kTiltEase; released, it eases back upright. A short
//   press gives a sway that only reaches the yellow band.
// - Up held: the walker goes north at kWalkSpeed m/s; released, they stand still.
// A fix arrives every second with a good signal (5 m accuracy), carrying the speed at that moment.

#include <string>

#include "devices/desktop/SensorFeed.h"

namespace desktop {

class KeyboardSensors final : public SensorFeed {
public:
    static constexpr double kTiltX = 0.25;     // g, sideways, with a key held long
    static constexpr double kTiltEase = 0.15;  // seconds
    static constexpr double kWalkSpeed = 1.4;  // metres per second
    static constexpr double kAccuracy = 5;     // metres, horizontal and vertical
    static constexpr device::Nanos kFixInterval = device::kSecond;
    static constexpr double kStartLatitude = 48.8566, kStartLongitude = 2.3522;

    device::Acceleration accelerationAt(device::Nanos t) override;
    std::vector<device::LocationFix> takeFixesUntil(device::Nanos t) override;
    device::Nanos nextFixAt() const override { return nextFix_; }
    bool key(const std::string& name, bool down, device::Nanos t) override;

    // Metres walked by time t (no earlier than the last key event).
    double walkedAt(device::Nanos t) const;

private:
    double tiltAt(device::Nanos t) const;  // sideways reading in g
    void fixesUntil(device::Nanos t);      // makes the fixes due by t into pending_

    // Tilt: eases from `tiltFrom_` at `tiltSince_` towards the held direction's target.
    int left_ = 0, right_ = 0;  // held (0 or 1)
    double tiltFrom_ = 0;
    device::Nanos tiltSince_ = 0;
    // Walk: metres walked up to `walkSince_`, and whether walking since then.
    bool walking_ = false;
    double walked_ = 0;
    device::Nanos walkSince_ = 0;
    device::Nanos nextFix_ = 0;
    std::vector<device::LocationFix> pending_;
};

}  // namespace desktop
