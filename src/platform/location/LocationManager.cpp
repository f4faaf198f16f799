#include "platform/location/LocationManager.h"

#include <utility>

namespace location {

struct LocationManager::Receiver {
    LocationManager* manager;
};

namespace {

// The device has one location feed; this is the manager that started it last, and the device it runs on.
struct Feed {
    std::weak_ptr<void> owner;
    const device::Device* device = nullptr;
};

Feed& feed() {
    static Feed f;
    return f;
}

}  // namespace

LocationManager::LocationManager() : receiver_(std::make_shared<Receiver>(Receiver{this})) {}

LocationManager::~LocationManager() { stopUpdatingLocation(); }

void LocationManager::startUpdatingLocation() {
    if (updating_) return;
    updating_ = true;
    auto& device = device::current();
    feed() = {receiver_, &device};
    device.startLocationUpdates(purpose_, [weak = std::weak_ptr<Receiver>(receiver_)](const device::LocationFix& fix) {
        if (auto receiver = weak.lock()) receiver->manager->receive(fix);
    });
}

void LocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    updating_ = false;
    auto& f = feed();
    const bool ownsFeed = f.owner.lock() == receiver_;
    // The device may already be gone (a test fixture tears down before the screen that owns this manager).
    if (ownsFeed && device::installed() && &device::current() == f.device) device::current().stopLocationUpdates();
    if (ownsFeed) f = {};
}

void LocationManager::receive(const device::LocationFix& fix) {
    if (!updating_) return;
    auto newLocation = std::make_shared<const Location>(Location{fix.latitude, fix.longitude, fix.altitude, fix.horizontalAccuracy,
                                                                 fix.verticalAccuracy, fix.speed, fix.timestamp});
    if (distanceFilter_ > 0 && location_ && newLocation->distanceFromLocation(*location_) < distanceFilter_) return;
    auto oldLocation = std::exchange(location_, newLocation);
    // The delegate may destroy this manager; nothing here touches it afterwards.
    if (auto delegate = delegate_.lock())
        delegate->locationManagerDidUpdateToLocationFromLocation(*this, std::move(newLocation), std::move(oldLocation));
}

}  // namespace location
