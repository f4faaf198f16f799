#pragma once
// The person's answer to the location prompt, kept in the storage folder so it is asked once per install.
// `--location-permission granted|denied` answers it for unattended runs. Main thread only.

#include <filesystem>
#include <string>

#include "platform/device/Device.h"

namespace linuxphone {

// "granted" / "denied" (case as given), or NotDetermined.
device::LocationPermission parseLocationPermission(const std::string& text);
// The stored answer in `folder` (NotDetermined when none or unreadable).
device::LocationPermission storedLocationPermission(const std::filesystem::path& folder);
// Writes the answer (a NotDetermined one is not written), replacing the file whole.
void storeLocationPermission(const std::filesystem::path& folder, device::LocationPermission answer);

}  // namespace linuxphone
