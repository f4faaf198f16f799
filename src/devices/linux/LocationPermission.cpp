#include "devices/linux/LocationPermission.h"

#include <fstream>

namespace linuxphone {
namespace {
constexpr const char* kPermissionFile = "location-permission";
}  // namespace

device::LocationPermission parseLocationPermission(const std::string& text) {
    if (text == "granted") return device::LocationPermission::Granted;
    if (text == "denied") return device::LocationPermission::Denied;
    return device::LocationPermission::NotDetermined;
}

device::LocationPermission storedLocationPermission(const std::filesystem::path& folder) {
    std::ifstream in(folder / kPermissionFile);
    std::string text;
    in >> text;
    return parseLocationPermission(text);
}

void storeLocationPermission(const std::filesystem::path& folder, device::LocationPermission answer) {
    if (answer == device::LocationPermission::NotDetermined) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto tmp = folder / (std::string(kPermissionFile) + ".tmp");
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << (answer == device::LocationPermission::Granted ? "granted" : "denied") << "\n";
    }
    std::filesystem::rename(tmp, folder / kPermissionFile, ec);
}

}  // namespace linuxphone
