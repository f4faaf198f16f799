#pragma once
// The system log: one line at a time, handed to the device (the simulated phone journals it).
#include <string>

namespace foundation {
void log(const std::string& line);
}
