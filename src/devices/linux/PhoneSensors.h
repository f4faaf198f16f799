#pragma once
// The phone's own sensors, found at start-up: the IIO accelerometer (under TRELVO_SYSFS_ROOT, default
// /sys) and gpsd (the endpoint given, else localhost:2947 when the start-up survey found it listening), else
// GeoClue. A device's sensor source asks them on the main thread; whichever is missing, it takes from its own
// fallback.
// Their fixes reach the app only once location is allowed (PhoneDevice keeps them back until then).
//
// Ownership and threads: owns the accelerometer and the gpsd or GeoClue client. acceleration() and takeFixes() are
// for the main thread; `log` is called on the thread that finds the trouble (gpsd's reader thread too).

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "devices/linux/GeoClueClient.h"
#include "devices/linux/GpsdClient.h"
#include "devices/linux/IioAccelerometer.h"
#include "devices/linux/Presence.h"

namespace linuxphone {

class PhoneSensors {
public:
    struct Options {
        std::filesystem::path sysfsRoot = "/sys";
        std::optional<GpsdEndpoint> gpsd;       // given: always used (reconnecting); none: localhost if listening
        Presence localGpsd = Presence::Absent;  // whether something listens on localhost:2947 (see surveyPhone)
        Presence geoClue = Presence::Absent;    // whether GeoClue is on the system bus: the source without gpsd
        std::string systemBus;                  // empty: the system bus of the environment
        GpsdClient::Backoff backoff{};
    };
    // TRELVO_SYSFS_ROOT when set, else /sys.
    static std::filesystem::path configuredSysfsRoot();

    PhoneSensors(const Options& options, const ServiceLog& log);
    ~PhoneSensors();

    bool hasAccelerometer() const { return accelerometer_ != nullptr; }
    bool hasLocation() const { return gpsd_ != nullptr || geoClue_ != nullptr; }

    // The accelerometer now (the last good reading when a read fails), or none without one.
    std::optional<device::Acceleration> acceleration();
    // The fixes that came since the last call, oldest first.
    std::vector<device::LocationFix> takeFixes();

private:
    std::unique_ptr<IioAccelerometer> accelerometer_;
    device::Acceleration last_{};
    std::mutex mutex_;
    std::deque<device::LocationFix> fixes_;
    std::unique_ptr<GpsdClient> gpsd_;  // last two: their threads stop first
    std::unique_ptr<GeoClueClient> geoClue_;
};

}  // namespace linuxphone
