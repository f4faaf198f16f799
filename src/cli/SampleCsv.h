#pragma once
// Accelerometer readings from a CSV file: a header "t,x,y,z", then one reading a line (seconds since
// launch and g). Bad content is a ScenarioError naming the CSV file, line and column.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/Device.h"

namespace cli {

// Readings must lie within [from, to) and rise strictly in time.
std::vector<std::pair<device::Nanos, device::Acceleration>> readSampleCsv(const std::string& text,
                                                                          const std::filesystem::path& file,
                                                                          device::Nanos from, device::Nanos to);

}  // namespace cli
