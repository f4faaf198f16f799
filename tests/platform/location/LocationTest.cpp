/*
 * Runs location managers against a simulated phone and checks which fixes reach the delegate,
 * which earlier fix each is paired with, and who may end the device's feed. Fixes are put on the
 * simulated device with a due time, and running the phone's clock past those times delivers them
 * through a started manager to a recorder. A manager may be built before a phone exists, but each
 * test has a phone in place before starting one. The distance calculation is checked separately,
 * without a phone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/location/LocationManager.h"
#include "support/SimPhone.h"

using device::fromSeconds;
using location::Location;
using location::LocationManager;

namespace {

TEST(Location, DistanceIsTheWGS84Geodesic) {
    struct Case {
        const char* what;
        Location a, b;
        double metres, tolerance;
    };
    // Published GeographicLib results, and one degree of latitude along the equator.
    const Case cases[] = {
        {"Wellington to Salamanca", {-41.32, 174.81}, {40.96, -5.50}, 19959679.267, 1e-3},
        {"Berkeley to Port Moresby", {37.87622, -122.23558}, {-9.4047, 147.1597}, 10700471.955, 1e-3},
        {"one degree at the equator", {0, 0}, {1, 0}, 110574.4, 0.5},
        {"same point", {47.5, 8.25}, {47.5, 8.25}, 0, 0},
    };
    for (const auto& c : cases) {
        // The tolerance is in metres, so the same point, with a tolerance of 0, must give exactly
        // 0.
        EXPECT_NEAR(c.a.distanceFromLocation(c.b), c.metres, c.tolerance) << c.what;
        EXPECT_DOUBLE_EQ(c.b.distanceFromLocation(c.a), c.a.distanceFromLocation(c.b)) << c.what;
    }
}

struct Update {
    std::shared_ptr<const Location> newLocation, oldLocation;
};

// Keeps the shared pointers themselves, so a test can check that two updates refer to the same
// object and not just to equal positions.
struct Recorder : location::LocationManagerDelegate {
    std::vector<Update> updates;
    void locationManagerDidUpdateToLocationFromLocation(LocationManager&, std::shared_ptr<const Location> newLocation,
                                                        std::shared_ptr<const Location> oldLocation) override {
        updates.push_back({std::move(newLocation), std::move(oldLocation)});
    }
};

// Longitude is fixed, so fixes differ in place only from north to south. The fix's time is not set
// here but given when it is added to the device.
device::LocationFix fixAt(double latitude, double accuracy = 5) {
    device::LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = 8.5;
    fix.horizontalAccuracy = fix.verticalAccuracy = accuracy;
    fix.speed = 1.25;
    return fix;
}

class LocationManagerTest : public ::testing::Test {
protected:
    void start(LocationManager& m) {
        m.setPurpose("outdoors, please");
        m.setDelegate(recorder);
        m.startUpdatingLocation();
    }

    // Declared before the manager, so the manager is destroyed first, while its phone still
    // exists.
    testing_support::SimPhone phone;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    LocationManager manager;
};

TEST_F(LocationManagerTest, EachFixComesWithTheOneDeliveredBeforeIt) {
    // The loop index sets the time, latitude and accuracy together: the third fix is due at 3 s,
    // at 47.0003 degrees, with an accuracy of 3.
    for (int i = 1; i <= 3; ++i) phone.device().addLocationFix(fromSeconds(i), fixAt(47 + i * 1e-4, i));
    EXPECT_EQ(manager.location(), nullptr);
    start(manager);
    phone.runUntil(5);

    ASSERT_EQ(recorder->updates.size(), 3u);
    EXPECT_EQ(recorder->updates[0].oldLocation, nullptr);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(recorder->updates[i].oldLocation, recorder->updates[i - 1].newLocation);
    const auto& last = *recorder->updates[2].newLocation;
    EXPECT_EQ(last.timestamp, fromSeconds(3));
    EXPECT_DOUBLE_EQ(last.latitude, 47.0003);
    EXPECT_DOUBLE_EQ(last.horizontalAccuracy, 3);
    EXPECT_DOUBLE_EQ(last.speed, 1.25);
    EXPECT_EQ(manager.location(), recorder->updates[2].newLocation);
    ASSERT_EQ(phone.journal().count("locationPrompt"), 1u);
    EXPECT_EQ(phone.journal().last("locationPrompt")->field("purpose"), "outdoors, please");
}

TEST_F(LocationManagerTest, DistanceFilterSkipsFixesNearTheLastDeliveredOne) {
    manager.setDistanceFilter(10);
    // About 0, 5.5, 11.1 and 16.6 m north of the first: the second and the fourth are within 10 m of the last
    // delivered.
    const double latitudes[] = {0, 0.00005, 0.0001, 0.00015};
    for (int i = 0; i < 4; ++i) phone.device().addLocationFix(fromSeconds(i + 1), fixAt(latitudes[i]));
    start(manager);
    phone.runUntil(5);

    // Distance counts from the last delivered fix, not the last received one: successive fixes are
    // only about 5.5 m apart, so comparing neighbours would deliver just the first.
    ASSERT_EQ(recorder->updates.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->updates[1].newLocation->latitude, 0.0001);
    EXPECT_EQ(recorder->updates[1].oldLocation, recorder->updates[0].newLocation);
    EXPECT_EQ(manager.location(), recorder->updates[1].newLocation);
}

// Builds its own phone instead of using the fixture's, because the refusal has to be passed in at
// construction.
TEST(LocationPermission, RefusedPermissionDeliversNothing) {
    sim::SimDevice::Options refusing;
    refusing.locationPermission = false;
    testing_support::SimPhone phone(refusing);
    auto recorder = std::make_shared<Recorder>();
    LocationManager manager;
    manager.setPurpose("outdoors, please");
    manager.setDelegate(recorder);
    phone.device().addLocationFix(fromSeconds(1), fixAt(47));
    manager.startUpdatingLocation();
    phone.runUntil(3);
    EXPECT_EQ(phone.journal().count("locationPrompt"), 1u);
    EXPECT_TRUE(recorder->updates.empty());
    EXPECT_EQ(manager.location(), nullptr);
}

TEST_F(LocationManagerTest, DestroyedManagerEndsItsFeedAndQueuedFixesFindNobody) {
    auto doomed = std::make_unique<LocationManager>();
    start(*doomed);
    phone.device().addLocationFix(fromSeconds(1), fixAt(47));  // already queued on the run loop
    doomed.reset();
    EXPECT_FALSE(phone.device().locationUpdatesRunning());
    // Runs past the fix's due time; the recorder outlives the manager, so a late delivery would
    // still be counted.
    phone.runUntil(2);
    EXPECT_TRUE(recorder->updates.empty());
}

TEST_F(LocationManagerTest, OnlyTheManagerThatOwnsTheFeedStopsIt) {
    auto first = std::make_unique<LocationManager>();
    start(*first);
    start(manager);  // takes the device feed over
    first.reset();
    EXPECT_TRUE(phone.device().locationUpdatesRunning());
    phone.device().addLocationFix(fromSeconds(1), fixAt(47));
    phone.runUntil(2);
    // Both managers report to this recorder, so one update means the fix arrived once, not once
    // per manager.
    EXPECT_EQ(recorder->updates.size(), 1u);
}

TEST(LocationFeed, AManagerOfAnEndedSessionOwnsNoFeedOfTheNext) {
    auto recorder = std::make_shared<Recorder>();
    LocationManager earlier;  // outlives the session it started its feed in
    earlier.setDelegate(recorder);
    {
        // The inner scope ends this session before the next phone is created.
        testing_support::SimPhone phone;
        earlier.startUpdatingLocation();
        ASSERT_TRUE(phone.device().locationUpdatesRunning());
    }
    // The next session's device feed, however it was started: the earlier manager has no claim on it.
    testing_support::SimPhone next;
    next.device().startLocationUpdates("", [](const device::LocationFix&) {});
    earlier.stopUpdatingLocation();
    EXPECT_TRUE(next.device().locationUpdatesRunning());
    EXPECT_TRUE(recorder->updates.empty());
}

}  // namespace
