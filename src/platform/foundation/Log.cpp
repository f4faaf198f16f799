#include "platform/foundation/Log.h"

#include "platform/device/Device.h"

namespace foundation {
void log(const std::string& line) { device::current().notice({"log", {{"line", line}}}); }
}  // namespace foundation
