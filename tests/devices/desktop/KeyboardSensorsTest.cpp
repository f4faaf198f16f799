// The walker at a desk: arrows tilt the phone and walk it forward, fixes come every second.
#include "devices/desktop/KeyboardSensors.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>

namespace {

using desktop::KeyboardSensors;
using device::kSecond;
using device::Nanos;

double metresBetween(const device::LocationFix& a, const device::LocationFix& b) {
    double s = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, s);
    return s;
}

TEST(KeyboardSensorsTest, ArrowsTiltThePhoneAndItStraightensWhenReleased) {
    KeyboardSensors sensors;
    EXPECT_EQ(sensors.accelerationAt(0).x, 0);
    EXPECT_EQ(sensors.accelerationAt(0).y, -1);
    EXPECT_TRUE(sensors.key("left", true, kSecond));
    struct Case {
        Nanos at;
        double low, high;  // the sideways reading lies in [low, high]
    } held[] = {
        {kSecond + kSecond / 10, -0.14, -0.12},  // a tenth of a second in: past the yellow band already
        {2 * kSecond, -0.2501, -0.249},          // held long: well into the red
    };
    for (auto& c : held) {
        const auto a = sensors.accelerationAt(c.at);
        EXPECT_GE(a.x, c.low) << c.at;
        EXPECT_LE(a.x, c.high) << c.at;
        EXPECT_NEAR(a.x * a.x + a.y * a.y, 1.0, 1e-12);  // gravity only turns
    }
    sensors.key("left", false, 2 * kSecond);
    EXPECT_TRUE(sensors.key("right", true, 2 * kSecond));
    EXPECT_GT(sensors.accelerationAt(3 * kSecond).x, 0.249);
    sensors.key("right", false, 3 * kSecond);
    EXPECT_NEAR(sensors.accelerationAt(5 * kSecond).x, 0, 1e-4);
    EXPECT_FALSE(sensors.key("return", true, 5 * kSecond));  // for the app, not the sensors
}

TEST(KeyboardSensorsTest, UpWalksAtWalkingPaceWithAGoodFixEverySecond) {
    KeyboardSensors sensors;
    auto fixes = sensors.takeFixesUntil(2 * kSecond + 1);
    ASSERT_EQ(fixes.size(), 3u);  // at 0, 1 and 2 s, standing
    EXPECT_EQ(fixes[2].timestamp, 2 * kSecond);
    EXPECT_EQ(fixes[2].speed, 0);
    EXPECT_EQ(fixes[2].horizontalAccuracy, 5);
    EXPECT_EQ(sensors.nextFixAt(), 3 * kSecond);

    sensors.key("up", true, 2 * kSecond + kSecond / 2);
    sensors.key("up", true, 3 * kSecond);                  // auto-repeat changes nothing
    sensors.key("up", false, 12 * kSecond + kSecond / 2);  // ten seconds held
    fixes = sensors.takeFixesUntil(15 * kSecond);
    ASSERT_EQ(fixes.size(), 13u);  // 3 .. 15 s
    EXPECT_EQ(fixes.front().speed, 1.4);
    EXPECT_EQ(fixes[9].speed, 1.4);  // at 12 s, still walking
    EXPECT_EQ(fixes[10].speed, 0);   // at 13 s, stopped
    const auto start = device::LocationFix{KeyboardSensors::kStartLatitude, KeyboardSensors::kStartLongitude};
    EXPECT_NEAR(metresBetween(start, fixes.front()), 0.7, 1e-6);
    EXPECT_NEAR(metresBetween(start, fixes.back()), 14.0, 1e-6);
    EXPECT_EQ(metresBetween(fixes[11], fixes[12]), 0);
    EXPECT_TRUE(sensors.takeFixesUntil(15 * kSecond).empty());  // each fix is taken once
}

}  // namespace
