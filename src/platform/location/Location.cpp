#include "platform/location/Location.h"

#include <GeographicLib/Geodesic.hpp>

namespace location {

double Location::distanceFromLocation(const Location& other) const {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(latitude, longitude, other.latitude, other.longitude, metres);
    return metres;
}

}  // namespace location
