#pragma once
// A scenario's accelerometer and location played as a desktop's sensors, in real time from launch
// (its actions are not used: the person at the desk does them).

#include <optional>

#include "cli/Scenario.h"
#include "devices/desktop/SensorFeed.h"

namespace cli {

class ScenarioSensors final : public desktop::SensorFeed {
public:
    explicit ScenarioSensors(Scenario scenario)
        : scenario_(std::move(scenario)), fixes_(scenario_.location.cursor()), next_(fixes_.next()) {}
    // The cursor points into the scenario held here.
    ScenarioSensors(const ScenarioSensors&) = delete;
    ScenarioSensors& operator=(const ScenarioSensors&) = delete;

    device::Acceleration accelerationAt(device::Nanos t) override { return scenario_.accelerometer.at(t); }
    std::vector<device::LocationFix> takeFixesUntil(device::Nanos t) override;
    device::Nanos nextFixAt() const override { return next_ ? next_->at : kNoFix; }

private:
    Scenario scenario_;
    LocationTrack::Cursor fixes_;
    std::optional<TimedFix> next_;
};

}  // namespace cli
