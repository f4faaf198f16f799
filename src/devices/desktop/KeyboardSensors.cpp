#include "devices/desktop/KeyboardSensors.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <utility>

namespace desktop {

double KeyboardSensors::tiltAt(device::Nanos t) const {
    const double target = kTiltX * (right_ - left_);
    const double elapsed = device::toSeconds(t - tiltSince_);
    return target + (tiltFrom_ - target) * std::exp(-std::max(0.0, elapsed) / kTiltEase);
}

device::Acceleration KeyboardSensors::accelerationAt(device::Nanos t) {
    // Held upright, gravity reads (0, -1, 0); tilted sideways it shares itself between x and y.
    const double x = tiltAt(t);
    return {x, -std::sqrt(std::max(0.0, 1 - x * x)), 0};
}

double KeyboardSensors::walkedAt(device::Nanos t) const {
    return walked_ + (walking_ ? kWalkSpeed * device::toSeconds(std::max<device::Nanos>(0, t - walkSince_)) : 0);
}

bool KeyboardSensors::key(const std::string& name, bool down, device::Nanos t) {
    fixesUntil(t);  // fixes due before the change report the walk as it was
    if (name == "left" || name == "right") {
        tiltFrom_ = tiltAt(t);
        tiltSince_ = t;
        (name == "left" ? left_ : right_) = down ? 1 : 0;
        return true;
    }
    if (name == "up") {
        if (down == walking_) return true;  // a key's auto-repeat
        walked_ = walkedAt(t);
        walkSince_ = t;
        walking_ = down;
        return true;
    }
    return false;
}

std::vector<device::LocationFix> KeyboardSensors::takeFixesUntil(device::Nanos t) {
    fixesUntil(t);
    return std::exchange(pending_, {});
}

void KeyboardSensors::fixesUntil(device::Nanos t) {
    for (; nextFix_ <= t; nextFix_ += kFixInterval) {
        double latitude = 0, longitude = 0;
        GeographicLib::Geodesic::WGS84().Direct(kStartLatitude, kStartLongitude, 0, walkedAt(nextFix_), latitude,
                                                longitude);
        device::LocationFix fix;
        fix.latitude = latitude;
        fix.longitude = longitude;
        fix.horizontalAccuracy = fix.verticalAccuracy = kAccuracy;
        fix.speed = walking_ && nextFix_ >= walkSince_ ? kWalkSpeed : 0;
        fix.timestamp = nextFix_;
        pending_.push_back(fix);
    }
}

}  // namespace desktop
