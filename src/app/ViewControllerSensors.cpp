// The two sensor feeds: the low-pass filtered sideways sway and the distance walked during a test.
#include "app/Constants.h"
#include "app/ViewController.h"

namespace app {

void ViewController::accelerometerDidAccelerate(motion::Accelerometer&, const motion::Acceleration& acceleration) {
    // Computed in double precision and stored in single, as the filter state is.
    valueX = static_cast<float>(acceleration.x * AccelLowPass + valueY * (1.0 - AccelLowPass));
    valueY = valueX;
    pointX = winW / 2 + valueX * (winW / 2);
}

void ViewController::locationManagerDidUpdateToLocationFromLocation(
    location::LocationManager&, std::shared_ptr<const location::Location> newLocation,
    std::shared_ptr<const location::Location> oldLocation) {
    if (!isRuning || !oldLocation) return;
    distance = static_cast<float>(distance + newLocation->distanceFromLocation(*oldLocation));
    speed = static_cast<float>(newLocation->speed);
}

}  // namespace app
