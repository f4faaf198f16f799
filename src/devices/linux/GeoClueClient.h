#pragma once
// Location fixes from GeoClue2 (org.freedesktop.GeoClue2 on the system bus), the location service of the
// desktops and phone shells, used when gpsd is not there. The client asks the manager for a client object,
// names the app (DesktopId), asks for the exact accuracy level with no distance threshold, starts it and
// reads every location it announces (LocationUpdated) into a device::LocationFix:
// - latitude and longitude as given; a location without a finite position in range gives nothing;
// - horizontal accuracy is GeoClue's Accuracy (metres), -1 when it is not a finite, non-negative number;
// - vertical accuracy is always -1, invalid: GeoClue reports no vertical accuracy, and -1 is how the platform
//   the app was written for reports an invalid one (as for gpsd's 2D fixes);
// - altitude as given, 0 when GeoClue has none (it says so with -DBL_MAX); speed as given, -1 when unknown.
// GeoClue going away, or never answering, gives one log line per outage; the client starts again when the
// service is back.
//
// Ownership and threads: owns a D-Bus worker thread; the destructor stops it (the service drops the client
// when the connection closes). `onFix` and `log` are called on the worker thread, one at a time.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "devices/linux/DBusWorker.h"
#include "platform/device/Device.h"

namespace linuxphone {

// The properties of one org.freedesktop.GeoClue2.Location; NaN where the object has none.
struct GeoClueLocation {
    double latitude, longitude, accuracy, altitude, speed;
};

// The fix a GeoClue location gives the app, or none (see the contract above).
std::optional<device::LocationFix> fixFromGeoClue(const GeoClueLocation& location);

class GeoClueClient {
public:
    struct Options {
        std::string busAddress;                       // empty: the system bus
        std::string desktopId = "app.trelvo.Trelvo";  // the desktop entry's id, which GeoClue's agent shows
        std::chrono::milliseconds callTimeout{5000};
    };
    using FixSink = std::function<void(const device::LocationFix&)>;
    using LogSink = std::function<void(const std::string&)>;

    GeoClueClient(Options options, FixSink onFix, LogSink log);
    ~GeoClueClient();
    GeoClueClient(const GeoClueClient&) = delete;
    GeoClueClient& operator=(const GeoClueClient&) = delete;

private:
    // Worker thread only.
    void serviceAppeared();
    void serviceVanished();
    void setUp(const std::string& client);
    void configure(const std::string& client, int generation, int step);
    void readLocation(const std::string& path);
    void outage(const std::string& why);

    Options options_;
    FixSink onFix_;
    LogSink log_;
    // Worker thread only:
    GDBusConnection* connection_ = nullptr;
    unsigned watch_ = 0, subscription_ = 0;
    bool inOutage_ = false, badLocationLogged_ = false;
    int generation_ = 0;  // bumped when the service goes, so answers meant for the old client are ignored
    DBusWorker worker_;   // last: stopped first, while the rest still exists
};

}  // namespace linuxphone
