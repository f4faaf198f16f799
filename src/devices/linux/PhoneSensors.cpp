#include "devices/linux/PhoneSensors.h"

#include <cstdlib>

namespace linuxphone {
namespace {
constexpr std::size_t kMaxPendingFixes = 64;  // a main thread that stalls never grows this without bound
}  // namespace

std::filesystem::path PhoneSensors::configuredSysfsRoot() {
    const char* root = std::getenv("TRELVO_SYSFS_ROOT");
    return root && *root ? root : "/sys";
}

PhoneSensors::PhoneSensors(const Options& options, const ServiceLog& log) {
    accelerometer_ = IioAccelerometer::open(options.sysfsRoot, log);
    auto endpoint = options.gpsd;
    const GpsdEndpoint local;
    if (!endpoint && options.localGpsd == Presence::Present) endpoint = local;
    auto keep = [this](const device::LocationFix& fix) {
        std::lock_guard lock(mutex_);
        fixes_.push_back(fix);
        if (fixes_.size() > kMaxPendingFixes) fixes_.pop_front();
    };
    if (endpoint) {
        gpsd_ = std::make_unique<GpsdClient>(*endpoint, keep, log, options.backoff);
    } else if (options.geoClue == Presence::Present) {
        log("No gpsd at " + local.text() + "; location comes from GeoClue (--gpsd HOST:PORT names a gpsd).");
        geoClue_ = std::make_unique<GeoClueClient>(GeoClueClient::Options{options.systemBus}, keep, log);
    } else {
        log("No gpsd at " + local.text() +
            " and no GeoClue; location comes from the desktop's sources (--gpsd HOST:PORT names a gpsd).");
    }
}

PhoneSensors::~PhoneSensors() {
    gpsd_.reset();
    geoClue_.reset();
}

std::optional<device::Acceleration> PhoneSensors::acceleration() {
    if (!accelerometer_) return std::nullopt;
    if (auto reading = accelerometer_->read()) last_ = *reading;
    return last_;
}

std::vector<device::LocationFix> PhoneSensors::takeFixes() {
    std::lock_guard lock(mutex_);
    std::vector<device::LocationFix> out(fixes_.begin(), fixes_.end());
    fixes_.clear();
    return out;
}

}  // namespace linuxphone
