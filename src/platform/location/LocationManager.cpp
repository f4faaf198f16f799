#include "platform/location/LocationManager.h"

#include <utility>

#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/ui/AlertView.h"

namespace location {

struct LocationManager::Receiver {
    LocationManager* manager;
};

// The device has one location feed; this is the manager that started it last, seen weakly. The session
// holds it, so a manager that outlives its session owns no feed of the next one.
struct LocationFeed {
    std::weak_ptr<void> owner;
};

std::shared_ptr<LocationFeed> makeLocationFeed() { return std::make_shared<LocationFeed>(); }

LocationManager::LocationManager() : receiver_(std::make_shared<Receiver>(Receiver{this})) {}

LocationManager::~LocationManager() { stopUpdatingLocation(); }

// The platform's question, as it asks the first time an app wants the location: the app's name in the
// title, the purpose as the message, refusing on the left.
struct LocationManager::Prompt final : ui::AlertViewDelegate {
    explicit Prompt(LocationManager* m) : manager(m) {}
    LocationManager* manager;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override {
        device::current().setLocationPermission(buttonIndex == 1);
        auto keep = std::move(manager->prompt_);  // this goes when the call returns
        if (manager->updating_) manager->startFeed();
    }
};

void LocationManager::startUpdatingLocation() {
    if (updating_) return;
    updating_ = true;
    if (device::current().locationPermission() != device::LocationPermission::NotDetermined) return startFeed();
    if (prompt_) return;  // still on screen from an earlier start
    prompt_ = std::make_shared<Prompt>(this);
    const auto name = foundation::infoDictionaryValue("CFBundleDisplayName");
    auto alert = std::make_shared<ui::AlertView>(
        (name ? "\u201c" + *name + "\u201d" : std::string("This App")) + " Would Like to Use Your Current Location",
        purpose_, prompt_, "Don\u2019t Allow", std::vector<std::string>{"OK"});
    alert->show();
}

void LocationManager::startFeed() {
    foundation::SessionSlot<LocationFeed>::current().owner = receiver_;
    device::current().startLocationUpdates(purpose_,
                                           [weak = std::weak_ptr<Receiver>(receiver_)](const device::LocationFix& fix) {
                                               if (auto receiver = weak.lock()) receiver->manager->receive(fix);
                                           });
}

void LocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    updating_ = false;
    // With no session, or one that is ending, no manager owns a feed (the device goes with the session).
    auto* feed = foundation::SessionSlot<LocationFeed>::existing();
    if (!feed || feed->owner.lock() != receiver_) return;
    feed->owner.reset();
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
