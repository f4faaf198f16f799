#pragma once
// Location updates from the device, delivered to a delegate on the main run loop.
//
// startUpdatingLocation asks the user (showing the purpose text); a refused permission delivers nothing and
// reports nothing. When the device has no answer yet, the prompt is the platform's alert, shown once: the
// answer goes to the device, which keeps it, and the updates start after it (a manager that goes first
// leaves the question open). Each fix that passes the distance filter becomes location() and goes to the delegate with
// the fix delivered before it. The delegate is not held. The device feed is shared: the manager started last
// owns it, and stopping or destroying a manager only ends the feed it still owns.

#include <memory>
#include <string>

#include "platform/location/Location.h"

namespace location {

constexpr double kCLLocationAccuracyBest = -1.0;
constexpr double kCLDistanceFilterNone = -1.0;

class LocationManager;

// Which manager owns the device's location feed: the session holds it in its slot.
struct LocationFeed;
std::shared_ptr<LocationFeed> makeLocationFeed();

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // `oldLocation` is the fix delivered before `newLocation`, or nullptr for the first.
    virtual void locationManagerDidUpdateToLocationFromLocation(LocationManager& manager,
                                                                std::shared_ptr<const Location> newLocation,
                                                                std::shared_ptr<const Location> oldLocation) = 0;
};

class LocationManager {
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Kept for the device: the simulated phone reports fixes as they come, whatever accuracy is asked for.
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    // Fixes closer than this to the last delivered one are skipped; zero or negative delivers every fix.
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    double distanceFilter() const { return distanceFilter_; }
    void setPurpose(std::string purpose) { purpose_ = std::move(purpose); }
    const std::string& purpose() const { return purpose_; }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool updatingLocation() const { return updating_; }

    // The last delivered fix, or nullptr before the first.
    std::shared_ptr<const Location> location() const { return location_; }

private:
    struct Receiver;
    struct Prompt;
    void startFeed();
    void receive(const device::LocationFix& fix);

    double desiredAccuracy_ = kCLLocationAccuracyBest;
    double distanceFilter_ = kCLDistanceFilterNone;
    std::string purpose_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    std::shared_ptr<const Location> location_;
    bool updating_ = false;
    // The device callback sees this only weakly, so a fix arriving after the manager is gone is dropped.
    std::shared_ptr<Receiver> receiver_;
    // The permission prompt's delegate while it is on screen; the alert sees it only weakly.
    std::shared_ptr<Prompt> prompt_;
};

}  // namespace location
