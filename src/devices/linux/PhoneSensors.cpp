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
    if (!endpoint) {
        GpsdEndpoint local;
        if (options.localGpsd == Presence::Present)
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
