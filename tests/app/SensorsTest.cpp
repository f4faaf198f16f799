// The sensor feeds of the main screen: the sway filter and the distance walked during a test.
#include <gtest/gtest.h>

#include "support/AppHarness.h"

using testing_support::AppHarness;

namespace {

TEST(SwayFilter, ASteadyHalfGRisesByAFifthOfTheRemainderEachSample) {
    AppHarness app;
    app.setSway(0.5);
    auto& vc = app.screen();
    app.runUntil(0.04);
    EXPECT_FLOAT_EQ(vc.valueX, 0.1f);
    EXPECT_EQ(vc.valueY, vc.valueX);
    app.runUntil(0.08);
    EXPECT_FLOAT_EQ(vc.valueX, 0.18f);
    app.runUntil(2.0);
    EXPECT_NEAR(vc.valueX, 0.5, 1e-3);
}

TEST(SwayFilter, PlacesTheGuidesLowerEndAcrossTheScreen) {
    struct Case {
        float sway, pointX;
    };
    AppHarness app;  // 320 points wide
    auto& vc = app.screen();
    for (const Case& c : {Case{0, 160}, Case{0.1f, 176}, Case{-0.25f, 120}, Case{1, 320}, Case{-1, 0}}) {
        SCOPED_TRACE(c.sway);
        vc.valueY = c.sway;  // a filter that has settled on this sway
        vc.accelerometerDidAccelerate(motion::Accelerometer::sharedAccelerometer(), {c.sway, -1, 0, 0});
        EXPECT_FLOAT_EQ(vc.valueX, c.sway);
        EXPECT_FLOAT_EQ(vc.pointX, c.pointX);
    }
}

TEST(LocationFeed, SumsTheDistanceBetweenFixesOnlyDuringATest) {
    AppHarness app;
    auto& vc = app.screen();
    auto fix = [](double metresNorth, double speed) {
        const auto f = AppHarness::fixAt(metresNorth, speed, 5, 5);
        return std::make_shared<const location::Location>(
            location::Location{f.latitude, f.longitude, 0, f.horizontalAccuracy, f.verticalAccuracy, f.speed, 0});
    };
    auto update = [&](std::shared_ptr<const location::Location> now, std::shared_ptr<const location::Location> before) {
        vc.locationManagerDidUpdateToLocationFromLocation(*vc.locationManager, std::move(now), std::move(before));
    };
    const auto a = fix(0, 1), b = fix(5, 1.25), c = fix(5.5, -1), d = fix(5.6, 0);

    update(b, a);  // no test under way
    EXPECT_EQ(vc.distance, 0);
    EXPECT_EQ(vc.speed, 0);

    app.runFor(0.04);
    vc.start(nullptr);
    update(a, nullptr);  // the first fix of the screen's life has no previous one
    EXPECT_EQ(vc.distance, 0);
    EXPECT_EQ(vc.speed, 0);

    update(b, a);
    EXPECT_FLOAT_EQ(vc.distance, static_cast<float>(b->distanceFromLocation(*a)));
    EXPECT_EQ(vc.speed, 1.25f);
    update(c, b);  // no valid speed: stored as reported
    EXPECT_FLOAT_EQ(vc.distance, static_cast<float>(b->distanceFromLocation(*a) + c->distanceFromLocation(*b)));
    EXPECT_EQ(vc.speed, -1.0f);
    const float before = vc.distance;
    update(d, c);  // a drift of 10 cm while standing still counts too
    EXPECT_FLOAT_EQ(vc.distance, static_cast<float>(before + d->distanceFromLocation(*c)));
    EXPECT_GT(vc.distance, before);
    EXPECT_EQ(vc.speed, 0.0f);
}

TEST(LocationFeed, RefusedAccessLeavesTheBestLevelAndNoDistance) {
    testing_support::AppOptions options;
    options.locationPermission = false;
    AppHarness app(options);
    auto& vc = app.screen();
    app.addFix(0.5, 0, 1.5, 200);
    app.addFix(1.5, 20, 1.5, 200);
    app.tapStartAt(1.0);
    app.runUntil(6.0);
    EXPECT_FALSE(vc.locationManager->location());
    EXPECT_EQ(vc.signalLevel, 4) << "without a fix both accuracies count as 0";
    EXPECT_TRUE(vc.isRuning);
    EXPECT_EQ(vc.distance, 0);
    EXPECT_EQ(app.journal().count("alert"), 0u) << "nothing is reported";
}

}  // namespace
