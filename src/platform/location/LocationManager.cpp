#include "platform/location/LocationManager.h"

#include <utility>

namespace location {

struct LocationManager::Receiver {
    LocationManager* manager;
};

namespace {

// The device has one location feed; this is the manager that started it last. A manager of an earlier
// session has expired, so it never matches a live one.
std::weak_ptr<void>& feedOwner() {
    static std::weak_ptr<void> owner;
    return owner;
}

}  // namespace

LocationManager::LocationManager() : receiver_(std::make_shared<Receiver>(Receiver{this})) {}

LocationManager::~LocationManager() { stopUpdatingLocation(); }

void LocationManager::startUpdatingLocation() {
    if (updating_) return;
    updating_ = true;
    feedOwner() = receiver_;
    device::current().startLocationUpdates(purpose_,
                                           [weak = std::weak_ptr<Receiver>(receiver_)](const device::LocationFix& fix) {
                                               if (auto receiver = weak.lock()) receiver->manager->receive(fix);
                                           });
}

void LocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    updating_ = false;
    // The session's device outlives every manager: the session takes the screens down before it.
    if (feedOwner().lock() != receiver_) return;
    feedOwner().reset();
    device::current().stopLocationUpdates();
}

void LocationManager::receive(const device::LocationFix& fix) {
    if (!updating_) return;
    auto newLocation =
        std::make_shared<const Location>(Location{fix.latitude, fix.longitude, fix.altitude, fix.horizontalAccuracy,
                                                  fix.verticalAccuracy, fix.speed, fix.timestamp});
    if (distanceFilter_ > 0 && location_ && newLocation->distanceFromLocation(*location_) < distanceFilter_) return;
    auto oldLocation = std::exchange(location_, newLocation);
    // The delegate may destroy this manager; nothing here touches it afterwards.
    if (auto delegate = delegate_.lock())
        delegate->locationManagerDidUpdateToLocationFromLocation(*this, std::move(newLocation), std::move(oldLocation));
}

}  // namespace location
