#pragma once
// The one place that chooses where a desktop session's services come from: the sensors (a scenario
// played back, or the keyboard), the camera (the synthetic street, or none) and the address book (a
// vCard file). Devices with real sensors or cameras plug in here.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/desktop/SensorFeed.h"
#include "devices/desktop/VCardReader.h"
#include "platform/device/Device.h"

namespace cli {

struct DesktopServices {
    std::unique_ptr<desktop::SensorFeed> sensors;
    bool keyboardSensors = false;
    std::shared_ptr<device::Camera> camera;
    std::vector<device::Person> addressBook;
};

// `sensors` empty: the keyboard; `contacts` empty: the user's default address book when it exists.
// A scenario that cannot be read is a ScenarioError.
DesktopServices makeDesktopServices(const std::filesystem::path& sensors, const std::string& camera,
                                    const std::filesystem::path& contacts, const desktop::LogLine& log);

}  // namespace cli
