#pragma once
// One location fix, as the location service reports it. Handed out as std::shared_ptr<const Location>.

#include "platform/device/Device.h"

namespace location {

struct Location {
    double latitude = 0, longitude = 0;  // degrees, WGS84
    double altitude = 0;                 // metres
    double horizontalAccuracy = 0;       // metres; negative when invalid
    double verticalAccuracy = 0;         // metres; negative when invalid
    double speed = -1;                   // metres per second; negative when invalid
    device::Nanos timestamp = 0;

    // The geodesic distance in metres to `other` on the WGS84 ellipsoid (altitudes ignored).
    double distanceFromLocation(const Location& other) const;
};

}  // namespace location
