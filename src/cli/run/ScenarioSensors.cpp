#include "cli/run/ScenarioSensors.h"

namespace cli {

std::vector<device::LocationFix> ScenarioSensors::takeFixesUntil(device::Nanos t) {
    std::vector<device::LocationFix> due;
    for (; next_ && next_->at <= t; next_ = fixes_.next()) {
        auto fix = next_->fix;
        fix.timestamp = next_->at;
        due.push_back(fix);
    }
    return due;
}

}  // namespace cli
