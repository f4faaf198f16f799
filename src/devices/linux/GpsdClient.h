#pragma once
// Location fixes from gpsd, through its client library. A reader thread of its own connects, watches the
// JSON stream and turns every TPV report with a fix into a device::LocationFix:
// - mode 0 or 1 (no fix) and reports without a finite position give nothing;
// - horizontal accuracy is eph, or the combined epx/epy when eph is absent; vertical accuracy is epv for a
//   3D fix; an accuracy that is absent, not finite or (vertical) of a 2D fix is -1, invalid, as the platform
//   the app was written for reports it; speed likewise is -1 when unknown;
// - altitude above mean sea level (or the ellipsoid when gpsd gives only that), 0 for a 2D fix.
// When gpsd is not there, or goes away, the thread keeps trying to connect, waiting 0.25 s after the first
// failure and doubling up to 4 s; each outage gives one log line, and so does the first line of each
// connection that is not a gpsd report. A host that does not answer at all (one that drops the packets) is
// given 5 s a try. libgps's own connect would wait for the system's connect timeout (about two minutes)
// without seeing a stop request, so each try first connects on its own, in slices the stop request ends
// (a host that takes that connection and then drops libgps's, a moment later, still holds the stop that long).
//
// Ownership and threads: the client owns its thread; the destructor stops and joins it (within one poll
// interval, 20 ms, unless the host name is being looked up). `onFix` and `onLog` are called on the reader
// thread, one at a time; the owner posts them to the main thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/device/Device.h"

namespace linuxphone {

// The fields of one TPV report that a fix is made of; NaN where the report has none.
struct TpvReport {
    int mode = 0;
    double latitude, longitude, altitudeMSL, altitudeHAE;
    double eph, epx, epy, epv, speed;
};

// The fix a TPV report gives the app, or none (see the contract above).
std::optional<device::LocationFix> fixFromTpv(const TpvReport& report);

struct GpsdEndpoint {
    std::string host = "localhost";
    std::string port = "2947";
    std::string text() const { return host + ":" + port; }
    // "HOST:PORT", "HOST", ":PORT" or "[IPv6]:PORT"; none when the port is not a number from 1 to 65535.
    static std::optional<GpsdEndpoint> parse(const std::string& text);
};

class GpsdClient {
public:
    struct Backoff {
        std::chrono::milliseconds first{250}, longest{4000};
    };
    using FixSink = std::function<void(const device::LocationFix&)>;
    using LogSink = std::function<void(const std::string&)>;

    GpsdClient(GpsdEndpoint endpoint, FixSink onFix, LogSink onLog, Backoff backoff);
    GpsdClient(GpsdEndpoint endpoint, FixSink onFix, LogSink onLog)
        : GpsdClient(std::move(endpoint), std::move(onFix), std::move(onLog), Backoff{}) {}
    ~GpsdClient();
    GpsdClient(const GpsdClient&) = delete;
    GpsdClient& operator=(const GpsdClient&) = delete;

    bool connected() const { return connected_.load(); }

private:
    void run();
    bool stopping();
    // Sleeps for `d` unless stopped first; whether to go on.
    bool pause(std::chrono::milliseconds d);
    void outage(const std::string& why);

    GpsdEndpoint endpoint_;
    FixSink onFix_;
    LogSink onLog_;
    Backoff backoff_;
    std::atomic<bool> connected_{false};
    bool inOutage_ = false;
    std::mutex mutex_;
    std::condition_variable stopRequested_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace linuxphone
