#pragma once
// A desktop session's sensors with the phone's own in front: the IIO accelerometer and gpsd where
// PhoneSensors found them, the desktop's feed (a scenario or the keyboard) for whatever it did not find.
// gpsd's fixes are collected on its reader thread and taken here on the display grid (every 0.04 s).
// Main thread only.

#include <memory>

#include "devices/desktop/SensorFeed.h"
#include "devices/linux/PhoneSensors.h"

namespace cli {

class PhoneSensorFeed final : public desktop::SensorFeed {
public:
    PhoneSensorFeed(std::unique_ptr<linuxphone::PhoneSensors> phone, std::unique_ptr<desktop::SensorFeed> fallback);

    device::Acceleration accelerationAt(device::Nanos t) override;
    std::vector<device::LocationFix> takeFixesUntil(device::Nanos t) override;
    device::Nanos nextFixAt() const override;
    bool key(const std::string& name, bool down, device::Nanos t) override;

private:
    std::unique_ptr<linuxphone::PhoneSensors> phone_;
    std::unique_ptr<desktop::SensorFeed> fallback_;
    device::Nanos nextPoll_ = 0;
    bool taken_ = false;
};

}  // namespace cli
