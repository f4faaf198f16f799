#include "platform/device/Device.h"

#include <stdexcept>

namespace device {
namespace {
std::shared_ptr<Device>& slot() {
    static std::shared_ptr<Device> device;
    return device;
}
}  // namespace

Device& current() {
    auto& d = slot();
    if (!d) throw std::logic_error("no device installed: install a device before using the platform layer");
    return *d;
}

bool installed() { return slot() != nullptr; }
void install(std::shared_ptr<Device> device) { slot() = std::move(device); }
void uninstall() { slot().reset(); }

}  // namespace device
