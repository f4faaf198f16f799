#pragma once
// Test fixture: a simulated phone with its run loop, installed as the platform's device.

#include <memory>

#include "devices/sim/SimDevice.h"
#include "platform/audio/SystemSound.h"
#include "platform/motion/Accelerometer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace testing_support {

class SimPhone {
public:
    explicit SimPhone(sim::SimDevice::Options options = {})
        : device_(std::make_shared<sim::SimDevice>(std::move(options))) {
        device::install(device_);
        foundation::UserDefaults::resetStandardUserDefaults();
        motion::Accelerometer::resetShared();
        audio::resetSystemSounds();
        loop_ = std::make_unique<foundation::RunLoop>(*device_);
    }
    ~SimPhone() {
        motion::Accelerometer::resetShared();
        audio::resetSystemSounds();
        loop_.reset();
        foundation::UserDefaults::resetStandardUserDefaults();
        device::uninstall();
    }
    SimPhone(const SimPhone&) = delete;
    SimPhone& operator=(const SimPhone&) = delete;

    sim::SimDevice& device() { return *device_; }
    sim::Journal& journal() { return device_->journal(); }
    foundation::RunLoop& loop() { return *loop_; }
    device::Nanos now() const { return device_->now(); }
    void runFor(double seconds) { loop_->runFor(device::fromSeconds(seconds)); }
    void runUntil(double seconds) { loop_->runUntil(device::fromSeconds(seconds)); }

private:
    std::shared_ptr<sim::SimDevice> device_;
    std::unique_ptr<foundation::RunLoop> loop_;
};

}  // namespace testing_support
