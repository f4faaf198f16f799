/*
 * Runs the shared accelerometer on a simulated phone's clock and checks when its delegate is
 * called. The fixture gives the device a reading made from the current time, a Recorder appends
 * what it is sent to the fixture's vector, and the tests move the clock on with runUntil or runFor
 * before they look at that vector. Sampling needs both a delegate and an interval, set in either
 * order, and ends when the delegate is cleared or destroyed.
 */
#include "platform/motion/Accelerometer.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/SimPhone.h"

using device::fromSeconds;
using motion::Accelerometer;

namespace {

struct Recorder : motion::AccelerometerDelegate {
    explicit Recorder(std::vector<motion::Acceleration>& into) : samples(into) {}
    void accelerometerDidAccelerate(Accelerometer&, const motion::Acceleration& a) override { samples.push_back(a); }
    // Refers to the fixture's vector, so the samples can still be counted after the Recorder
    // itself is gone.
    std::vector<motion::Acceleration>& samples;
};

class AccelerometerTest : public ::testing::Test {
protected:
    AccelerometerTest() {
        // The reading's x is the time it was taken, so each sample shows when the device was read.
        phone.device().setAcceleration([](device::Nanos t) {
            return device::Acceleration{device::toSeconds(t), 0.5, -1};
        });
    }
    testing_support::SimPhone phone;
    Accelerometer& accelerometer = Accelerometer::sharedAccelerometer();
    std::vector<motion::Acceleration> samples;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(samples);
};

TEST_F(AccelerometerTest, SamplesOnAnExactGridOnceBothDelegateAndIntervalAreSet) {
    accelerometer.setDelegate(recorder);
    phone.runUntil(0.5);
    EXPECT_TRUE(samples.empty()) << "no interval yet";

    phone.runUntil(0.513);
    accelerometer.setUpdateInterval(0.04);
    EXPECT_DOUBLE_EQ(accelerometer.updateInterval(), 0.04);
    phone.runFor(400.0);

    // 400 s at 0.04 s apart; the sample due exactly at the end of the run is included.
    ASSERT_EQ(samples.size(), 10000u);
    for (std::size_t k = 0; k < samples.size(); k += 999) {
        // The grid starts where the interval was set, in whole nanoseconds, so no rounding builds
        // up: k = 999 is due at 0.513 + 1000 * 0.04 = 40.513 s.
        const auto at = fromSeconds(0.513) + static_cast<device::Nanos>(k + 1) * fromSeconds(0.04);
        EXPECT_EQ(samples[k].timestamp, at) << k;
        EXPECT_DOUBLE_EQ(samples[k].x, device::toSeconds(at)) << "read at the sample's own time";
        EXPECT_DOUBLE_EQ(samples[k].y, 0.5);
        EXPECT_DOUBLE_EQ(samples[k].z, -1);
    }
}

TEST_F(AccelerometerTest, StopsOnceTheDelegateIsGone) {
    accelerometer.setUpdateInterval(0.04);
    accelerometer.setDelegate(recorder);
    phone.runFor(0.1);
    // Taken at 0.04 and 0.08 s; the next would be due at 0.12 s.
    ASSERT_EQ(samples.size(), 2u);
    recorder.reset();
    phone.runFor(1.0);
    EXPECT_EQ(samples.size(), 2u);
    EXPECT_EQ(phone.loop().pendingCount(), 0u) << "a dead delegate must not keep the run loop busy";
}

TEST_F(AccelerometerTest, DelegateClearedFromInsideACallbackEndsSampling) {
    struct Resetter : motion::AccelerometerDelegate {
        int calls = 0;
        void accelerometerDidAccelerate(Accelerometer& accelerometer, const motion::Acceleration&) override {
            ++calls;
            // Clears the delegate while the accelerometer is still calling it. Left set, it would
            // get 25 calls in the second that follows.
            accelerometer.setDelegate({});
        }
    };
    auto resetter = std::make_shared<Resetter>();
    accelerometer.setUpdateInterval(0.04);
    accelerometer.setDelegate(resetter);
    phone.runFor(1.0);
    EXPECT_EQ(resetter->calls, 1);
}

}  // namespace
