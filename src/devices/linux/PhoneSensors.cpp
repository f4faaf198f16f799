#include "devices/linux/PhoneSensors.h"

#include <cstdlib>
#include <fstream>

#include "devices/linux/Presence.h"

namespace linuxphone {
namespace {
constexpr const char* kPermissionFile = "location-permission";
constexpr std::size_t kMaxPendingFixes = 64;  // a main thread that stalls never grows this without bound
}  // namespace

LocationPermission parseLocationPermission(const std::string& text) {
    if (text == "granted") return LocationPermission::Granted;
    if (text == "denied") return LocationPermission::Denied;
    return LocationPermission::Unknown;
}

LocationPermission storedLocationPermission(const std::filesystem::path& folder) {
    std::ifstream in(folder / kPermissionFile);
    std::string text;
    in >> text;
    return parseLocationPermission(text);
}

void storeLocationPermission(const std::filesystem::path& folder, LocationPermission answer) {
    if (answer == LocationPermission::Unknown) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto tmp = folder / (std::string(kPermissionFile) + ".tmp");
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << (answer == LocationPermission::Granted ? "granted" : "denied") << "\n";
    }
    std::filesystem::rename(tmp, folder / kPermissionFile, ec);
}

std::filesystem::path PhoneSensors::configuredSysfsRoot() {
    const char* root = std::getenv("TRELVO_SYSFS_ROOT");
    return root && *root ? root : "/sys";
}

PhoneSensors::PhoneSensors(const Options& options, const ServiceLog& log) : permission_(options.permission) {
    accelerometer_ = IioAccelerometer::open(options.sysfsRoot, log);
    auto endpoint = options.gpsd;
    if (!endpoint) {
        GpsdEndpoint local;
        if (tcpListening(local.host, local.port, std::chrono::milliseconds(300)))
            endpoint = local;
        else
            log("No gpsd at " + local.text() +
                "; location comes from the desktop's sources (--gpsd HOST:PORT names another).");
    }
    if (endpoint) {
        gpsd_ = std::make_unique<GpsdClient>(
            *endpoint,
            [this](const device::LocationFix& fix) {
                std::lock_guard lock(mutex_);
                fixes_.push_back(fix);
                if (fixes_.size() > kMaxPendingFixes) fixes_.pop_front();
            },
            log, options.backoff);
    }
}

PhoneSensors::~PhoneSensors() { gpsd_.reset(); }

void PhoneSensors::setPermission(LocationPermission p) {
    std::lock_guard lock(mutex_);
    permission_ = p;
}

std::optional<device::Acceleration> PhoneSensors::acceleration() {
    if (!accelerometer_) return std::nullopt;
    if (auto reading = accelerometer_->read()) last_ = *reading;
    return last_;
}

std::vector<device::LocationFix> PhoneSensors::takeFixes() {
    std::lock_guard lock(mutex_);
    std::vector<device::LocationFix> out;
    if (permission_ == LocationPermission::Granted) out.assign(fixes_.begin(), fixes_.end());
    fixes_.clear();
    return out;
}

}  // namespace linuxphone
