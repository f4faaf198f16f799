#include "devices/linux/GpsdClient.h"

#include <gps.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "devices/linux/Presence.h"

namespace linuxphone {
namespace {

bool finite(double v) { return std::isfinite(v); }

constexpr int kPollMicroseconds = 20'000;            // how soon the destructor's stop is seen
constexpr std::chrono::seconds kConnectPatience{5};  // for a host that neither accepts nor refuses
constexpr int kMessageMax = 10240;                   // gpsd's longest JSON report

}  // namespace

std::optional<device::LocationFix> fixFromTpv(const TpvReport& r) {
    if (r.mode < MODE_2D) return std::nullopt;
    if (!finite(r.latitude) || !finite(r.longitude) || std::fabs(r.latitude) > 90 || std::fabs(r.longitude) > 180) {
        return std::nullopt;
    }
    device::LocationFix fix;
    fix.latitude = r.latitude;
    fix.longitude = r.longitude;
    const bool threeD = r.mode >= MODE_3D;
    if (threeD) fix.altitude = finite(r.altitudeMSL) ? r.altitudeMSL : finite(r.altitudeHAE) ? r.altitudeHAE : 0;
    if (finite(r.eph) && r.eph >= 0)
        fix.horizontalAccuracy = r.eph;
    else if (finite(r.epx) && finite(r.epy) && r.epx >= 0 && r.epy >= 0)
        fix.horizontalAccuracy = std::hypot(r.epx, r.epy);
    else
        fix.horizontalAccuracy = -1;
    fix.verticalAccuracy = threeD && finite(r.epv) && r.epv >= 0 ? r.epv : -1;
    fix.speed = finite(r.speed) && r.speed >= 0 ? r.speed : -1;
    return fix;
}

std::optional<GpsdEndpoint> GpsdEndpoint::parse(const std::string& text) {
    GpsdEndpoint e;
    std::string host = text;
    std::optional<std::string> port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return std::nullopt;
            port = text.substr(close + 2);
        }
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        if (text.find(':') != colon) return std::nullopt;  // a bare IPv6 address needs brackets
        host = colon > 0 ? text.substr(0, colon) : e.host;
        port = text.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    e.host = host;
    if (port) {
        if (port->empty() || port->size() > 5 || port->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int n = std::stoi(*port);
        if (n < 1 || n > 65535) return std::nullopt;
        e.port = *port;
    }
    return e;
}

GpsdClient::GpsdClient(GpsdEndpoint endpoint, FixSink onFix, LogSink onLog, Backoff backoff)
    : endpoint_(std::move(endpoint)), onFix_(std::move(onFix)), onLog_(std::move(onLog)), backoff_(backoff) {
    thread_ = std::thread([this] { run(); });
}

GpsdClient::~GpsdClient() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopRequested_.notify_all();
    thread_.join();
}

bool GpsdClient::pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    return !stopRequested_.wait_for(lock, d, [this] { return stop_; });
}

void GpsdClient::outage(const std::string& why) {
    connected_ = false;
    if (inOutage_) return;
    inOutage_ = true;
    onLog_("gpsd at " + endpoint_.text() + " " + why + "; location fixes resume when it answers again.");
}

bool GpsdClient::stopping() {
    std::lock_guard lock(mutex_);
    return stop_;
}

void GpsdClient::run() {
    auto wait = backoff_.first;
    while (!stopping()) {
        // libgps connects again at once, to a host now known to answer.
        if (!tcpListening(endpoint_.host, endpoint_.port, kConnectPatience, [this] { return stopping(); })) {
            if (stopping()) break;
            outage("cannot be reached (no connection to it)");
            if (!pause(wait)) break;
            wait = std::min(wait * 2, backoff_.longest);
            continue;
        }
        gps_data_t data;
        std::memset(&data, 0, sizeof data);
        errno = 0;
        if (gps_open(endpoint_.host.c_str(), endpoint_.port.c_str(), &data) != 0) {
            outage(std::string("cannot be reached (") + gps_errstr(errno) + ")");
            if (!pause(wait)) break;
            wait = std::min(wait * 2, backoff_.longest);
            continue;
        }
        if (gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr) < 0) {
            gps_close(&data);
            outage("refused the watch request");
            if (!pause(wait)) break;
            wait = std::min(wait * 2, backoff_.longest);
            continue;
        }
        bool lost = false, junkLogged = false;
        while (!stopping()) {
            errno = 0;
            if (!gps_waiting(&data, kPollMicroseconds)) {
                if (errno != 0 && errno != EINTR && errno != EAGAIN) {
                    lost = true;
                    break;
                }
                continue;
            }
            char message[kMessageMax];
            errno = 0;
            const int n = gps_read(&data, message, sizeof message - 1);
            if (n < 0) {
                lost = true;
                break;
            }
            if (n == 0) continue;
            message[std::min<int>(n, sizeof message - 1)] = '\0';
            // A report of any class first means the connection works.
            if (!connected_) {
                connected_ = true;
                inOutage_ = false;
                wait = backoff_.first;
            }
            if (std::strncmp(message, "{\"class\":\"", 10) != 0) {
                if (!junkLogged)
                    onLog_("gpsd at " + endpoint_.text() +
                           " sent something that is not a report; skipping such lines.");
                junkLogged = true;
                continue;
            }
            if (!std::strstr(message, "\"class\":\"TPV\"")) continue;
            const gps_fix_t& f = data.fix;
            const TpvReport report{f.mode, f.latitude, f.longitude, f.altMSL, f.altHAE,
                                   f.eph,  f.epx,      f.epy,       f.epv,    f.speed};
            if (auto fix = fixFromTpv(report)) onFix_(*fix);
        }
        gps_close(&data);
        if (lost) {
            outage("went away");
            if (!pause(wait)) break;
            wait = std::min(wait * 2, backoff_.longest);
        }
    }
    connected_ = false;
}

}  // namespace linuxphone
