// Location fixes from a real gpsd fed by gpsfake with real receiver logs, compared with the reports gpsd
// itself printed for the same logs; gpsd going away and coming back; a gpsd that sends garbage.
#include "devices/linux/GpsdClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "devices/linux/Peers.h"
#include "devices/linux/Presence.h"

namespace {

using linuxphone::GpsdClient;
using linuxphone::GpsdEndpoint;
using linuxphone::TpvReport;
using namespace std::chrono_literals;

// Stands for a field that is missing from a report.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A report with every field set: latitude, longitude, altitude above sea level (1344.9) and above
// the ellipsoid (1390.6), eph 45.6, epx 10, epy 20, epv 30, speed 1.5. Only the mode varies, so a
// row that expects other values shows what the mode alone changes.
TpvReport report(int mode) { return TpvReport{mode, 46.5, 7.5, 1344.9, 1390.6, 45.6, 10, 20, 30, 1.5}; }

// Checks the order of fallbacks: eph, then epx and epy combined, then -1 for the horizontal
// accuracy; height above sea level, then above the ellipsoid, for the altitude. Only a bad
// position or a mode below 2 costs the whole fix.
TEST(FixFromTpv, AccuraciesSpeedAndAltitudeByMode) {
    struct Case {
        const char* name;
        TpvReport tpv;
        bool fix;
        double horizontal, vertical, speed, altitude;
    };
    // Takes the report by value and returns the changed copy, so each row alters its own report.
    auto with = [](TpvReport r, auto change) {
        change(r);
        return r;
    };
    // With mode 2 the report still holds epv 30 and a height, but the fix must ignore both: -1 and
    // 0. Without eph the accuracy is the square root of 10² + 20², about 22.4.
    const Case cases[] = {
        {"3D fix", report(3), true, 45.6, 30, 1.5, 1344.9},
        {"2D fix: no vertical accuracy, no altitude", report(2), true, 45.6, -1, 1.5, 0},
        {"no mode seen", report(0), false, 0, 0, 0, 0},
        {"no fix", report(1), false, 0, 0, 0, 0},
        {"no eph: epx and epy combined", with(report(3), [](auto& r) { r.eph = kNaN; }), true, std::hypot(10, 20), 30,
         1.5, 1344.9},
        {"no horizontal error at all", with(report(3), [](auto& r) { r.eph = r.epx = kNaN; }), true, -1, 30, 1.5,
         1344.9},
        {"no epv", with(report(3), [](auto& r) { r.epv = kNaN; }), true, 45.6, -1, 1.5, 1344.9},
        {"no speed", with(report(3), [](auto& r) { r.speed = kNaN; }), true, 45.6, 30, -1, 1344.9},
        {"only height above the ellipsoid", with(report(3), [](auto& r) { r.altitudeMSL = kNaN; }), true, 45.6, 30, 1.5,
         1390.6},
        {"infinite error",
         with(report(3),
              [](auto& r) {
                  // Infinite counts as missing: eph falls back to epx and epy, about 22.4, while
                  // epv has no fallback and becomes -1.
                  r.eph = INFINITY;
                  r.epv = -INFINITY;
              }),
         true, std::hypot(10, 20), -1, 1.5, 1344.9},
        {"no latitude", with(report(3), [](auto& r) { r.latitude = kNaN; }), false, 0, 0, 0, 0},
        {"longitude out of range", with(report(3), [](auto& r) { r.longitude = 200; }), false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fix = linuxphone::fixFromTpv(c.tpv);
        ASSERT_EQ(fix.has_value(), c.fix);
        if (!fix) continue;
        EXPECT_EQ(fix->latitude, 46.5);
        EXPECT_EQ(fix->longitude, 7.5);
        // The one value that may be computed, by hypot, so it is compared with a small tolerance;
        // the others are passed through or fixed.
        EXPECT_DOUBLE_EQ(fix->horizontalAccuracy, c.horizontal);
        EXPECT_EQ(fix->verticalAccuracy, c.vertical);
        EXPECT_EQ(fix->speed, c.speed);
        EXPECT_EQ(fix->altitude, c.altitude);
    }
}

// Either part may be left out: the host defaults to localhost and the port to 2947. An empty text,
// though, is refused and does not mean both defaults.
TEST(GpsdEndpoint, HostAndPortText) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        const char* port;
    };
    // An IPv6 address needs brackets, since in ::1:4000 the port cannot be told from the address.
    // A colon promises a port, so "host:" is refused, as are 0, numbers above 65535 and digits
    // followed by letters.
    const Case cases[] = {
        {"localhost:2947", true, "localhost", "2947"},
        {"gps.local", true, "gps.local", "2947"},
        {":4000", true, "localhost", "4000"},
        {"[::1]:4000", true, "::1", "4000"},
        {"[::1]", true, "::1", "2947"},
        {"host:", false, "", ""},
        {"host:99999", false, "", ""},
        {"host:12ab", false, "", ""},
        {"::1:4000", false, "", ""},
        {"", false, "", ""},
        {"host:0", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto e = GpsdEndpoint::parse(c.text);
        ASSERT_EQ(e.has_value(), c.ok);
        if (!e) continue;
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, c.port);
    }
}

// What the client delivered, gathered from its reader thread.
struct Received {
    // Guards both vectors, which the client's thread fills while the test reads them. The sinks
    // keep a pointer to this object, so it must be declared before the client and outlive it.
    std::mutex mutex;
    std::vector<device::LocationFix> fixes;
    std::vector<std::string> log;
    GpsdClient::FixSink fixSink() {
        return [this](const device::LocationFix& f) {
            std::lock_guard lock(mutex);
            fixes.push_back(f);
        };
    }
    GpsdClient::LogSink logSink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        };
    }
    // Takes the mutex itself, so it must not be called by a test that already holds the lock:
    // std::mutex is not recursive.
    std::size_t fixCount() {
        std::lock_guard lock(mutex);
        return fixes.size();
    }
    std::size_t logCount() {
        std::lock_guard lock(mutex);
        return log.size();
    }
};

const std::string kGpsLogs = TRELVO_GPS_LOGS;

void requireGpsd() {
    if (!peers::haveProgram("/usr/bin/gpsfake") || !peers::haveProgram("/usr/sbin/gpsd"))
        GTEST_SKIP() << "gpsd and gpsfake are not installed (scripts/setup-debian.sh installs them)";
    if (kGpsLogs.empty()) GTEST_SKIP() << "the receiver logs (shared/gps-logs beside the repository) are missing";
}

// The fixes gpsd's own reports for a log give: its TPV lines with a fix.
struct Reference {
    // Holds -1 for a missing accuracy or speed, the value the client's fixes use for invalid, so
    // the two can be compared directly.
    double lat, lon, eph, epv, speed;
    int mode;
};
// Reads the .chk file beside the log and keeps the TPV reports of mode 2 or 3, in file order.
// Lines that do not start with a brace are not JSON and are passed over.
std::vector<Reference> referenceFixes(const std::string& log) {
    std::vector<Reference> out;
    std::istringstream in(peers::readAll(kGpsLogs + "/" + log + ".chk"));
    auto number = [](const nlohmann::json& j, const char* key) {
        return j.contains(key) ? j[key].get<double>() : -1.0;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '{') continue;
        auto j = nlohmann::json::parse(line);
        if (j["class"] != "TPV" || j.value("mode", 0) < 2) continue;
        // Follows the same fallback as the client: without eph, epx and epy are combined; with
        // neither, it stays -1.
        double eph = number(j, "eph");
        if (eph < 0 && j.contains("epx") && j.contains("epy"))
            eph = std::hypot(j["epx"].get<double>(), j["epy"].get<double>());
        // The vertical error counts only in mode 3, as in fixFromTpv, even if a 2D report carries
        // one.
        out.push_back(
            {j["lat"], j["lon"], eph, j["mode"] == 3 ? number(j, "epv") : -1.0, number(j, "speed"), j["mode"]});
    }
    return out;
}

class ReceiverLogs : public ::testing::TestWithParam<const char*> {};

TEST_P(ReceiverLogs, FixesMatchGpsdsOwnReports) {
    requireGpsd();
    const std::string log = GetParam();
    const auto expected = referenceFixes(log);
    peers::ScratchFolder dir;
    const int port = peers::freePort();
    Received got;
    peers::GpsFake fake(dir, port, kGpsLogs + "/" + log, true);
    // The client starts looking before gpsd may be listening. The short retry times keep the
    // reports missed at the start few; at most two are accepted below.
    GpsdClient client({"localhost", std::to_string(port)}, got.fixSink(), got.logSink(), {10ms, 50ms});
    // A log without a fix must stay silent to the end; the others end with their last fix.
    const auto deadline = expected.empty() ? 4000ms : 20000ms;
    // For a log without fixes the condition is never true, so this waits the full 4 s on purpose.
    // The result is ignored because the checks below tell more about a failure.
    peers::waitFor([&] { return !expected.empty() && got.fixCount() >= expected.size(); }, deadline);
    // gpsfake ends a little after its log (-W); by then everything has been delivered.
    if (!expected.empty()) fake.waitForEnd();
    std::this_thread::sleep_for(300ms);  // nothing more may follow
    // Held to the end of the test. It is declared after the client, so it is released before the
    // client stops; the other way round, a sink waiting for the mutex could block the stop.
    std::lock_guard lock(got.mutex);
    if (expected.empty()) {
        EXPECT_TRUE(got.fixes.empty());
        return;
    }
    // The client may connect a report or two after gpsd starts reading the log; from its first fix on,
    // every report must arrive, in order, with the same values.
    ASSERT_FALSE(got.fixes.empty()) << fake.errors() << "client log:\n" << testing::PrintToString(got.log);
    // Finds the report the first fix came from by its latitude. The comparisons below are shifted
    // by this number.
    std::size_t skipped = 0;
    while (skipped < expected.size() && std::fabs(expected[skipped].lat - got.fixes[0].latitude) > 1e-9) ++skipped;
    EXPECT_LE(skipped, 2u) << "the first fix received is report " << skipped;
    // Nothing lost and nothing doubled after the first fix: with 10 reports and 1 skipped, exactly
    // 9 fixes must have come.
    ASSERT_EQ(got.fixes.size(), expected.size() - skipped);
    for (std::size_t i = 0; i < got.fixes.size(); ++i) {
        SCOPED_TRACE("fix " + std::to_string(i + skipped));
        const auto& f = got.fixes[i];
        const auto& e = expected[i + skipped];
        // 1e-9 of a degree is about a tenth of a millimetre on the ground, so this only allows for
        // rounding.
        EXPECT_NEAR(f.latitude, e.lat, 1e-9);
        EXPECT_NEAR(f.longitude, e.lon, 1e-9);
        EXPECT_NEAR(f.horizontalAccuracy, e.eph, 1e-3);
        EXPECT_NEAR(f.verticalAccuracy, e.epv, 1e-3);
        EXPECT_NEAR(f.speed, e.speed, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Gpsfake, ReceiverLogs,
                         ::testing::Values("bu303-moving.log", "bu303-nofix.log", "ublox-neo-m8n.log",
                                           "trimble-lassen_iq-playacar.log"),
                         [](const auto& param) {
                             // Cuts the name at its first dot and replaces what GoogleTest does
                             // not take: trimble-lassen_iq-playacar.log becomes
                             // trimble_lassen_iq_playacar.
                             std::string name = param.param;
                             name = name.substr(0, name.find('.'));
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// One client lives through the whole sequence: no gpsd, gpsd, killed, gpsd again on the same port.
// It logs one line per outage and nothing when the fixes resume.
TEST(GpsdClient, GpsdKilledAndRestartedGivesOneLogLineAndFixesResume) {
    requireGpsd();
    peers::ScratchFolder dir;
    const int port = peers::freePort();
    Received got;
    GpsdClient client({"localhost", std::to_string(port)}, got.fixSink(), got.logSink(), {20ms, 200ms});
    // Not there yet: one line, however many attempts.
    ASSERT_TRUE(peers::waitFor([&] { return got.logCount() == 1; }, 2000ms));
    // Retries are at most 200 ms apart, so several attempts fail in this time without a further
    // line.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(got.logCount(), 1u);
    {
        peers::GpsFake fake(dir, port, kGpsLogs + "/bu303-stillfix.log", false);
        ASSERT_TRUE(peers::waitFor([&] { return got.fixCount() >= 3; }, 20000ms)) << "no fixes from gpsd\n"
                                                                                  << fake.errors();
        fake.kill();
    }
    // The count is taken only after the client has seen the loss; before that, fixes already on
    // their way could still raise it.
    ASSERT_TRUE(peers::waitFor([&] { return !client.connected(); }, 3000ms));
    const auto before = got.fixCount();
    // Again long enough for several failed attempts, to show that the second outage is logged once
    // too.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(got.logCount(), 2u) << "one line for the second outage";
    EXPECT_EQ(got.fixCount(), before);
    // Uses the same port, since the client goes on trying the address it was given.
    peers::GpsFake again(dir, port, kGpsLogs + "/bu303-stillfix.log", false);
    EXPECT_TRUE(peers::waitFor([&] { return got.fixCount() >= before + 3; }, 20000ms)) << "fixes did not resume";
    EXPECT_EQ(got.logCount(), 2u);
}

// A host that neither accepts nor refuses the connection (here a listener whose queue is full, so the system
// drops further requests, as a distant host behind a firewall does): stopping the client, and so the app's
// exit, is not held up for the system's connect timeout, about two minutes.
TEST(GpsdClient, AHostThatNeverAnswersTheConnectionDoesNotHoldUpTheStop) {
    int port = 0;
    const int listener = peers::loopbackSocket(port, 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::vector<int> queued;
    // These connections are never accepted and so fill the listener's short queue. They are
    // non-blocking because the ones the system drops would otherwise hold the test itself in
    // connect().
    for (int i = 0; i < 4; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        (void)::connect(queued.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(100ms);
    // Checks the premise: if a connection still got through, the client would connect and the test
    // would prove nothing.
    ASSERT_FALSE(linuxphone::tcpListening("127.0.0.1", std::to_string(port), 200ms)) << "the queue is not full";
    Received got;
    // Held by pointer so that its destruction can be timed on its own.
    auto client = std::make_unique<GpsdClient>(GpsdEndpoint{"127.0.0.1", std::to_string(port)}, got.fixSink(),
                                               got.logSink(), GpsdClient::Backoff{20ms, 100ms});
    std::this_thread::sleep_for(300ms);  // its connection is pending by now
    EXPECT_FALSE(client->connected());
    const auto start = std::chrono::steady_clock::now();
    // Runs the destructor while the connection attempt is still pending; the 500 ms below is the
    // limit for giving it up.
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    for (const int fd : queued) ::close(fd);
    ::close(listener);
}

// A server on the loopback that speaks just enough of gpsd's protocol to send what a test gives it.
class FakeGpsd {
public:
    // The socket listens before the thread starts, so port() is valid once the constructor
    // returns, and a client that connects early waits in the queue until accept().
    explicit FakeGpsd(std::vector<std::string> lines) : lines_(std::move(lines)) {
        listener_ = peers::loopbackSocket(port_);
        thread_ = std::thread([this] { serve(); });
    }
    // On Linux shutdown() wakes an accept() that is blocked, which ends serve(). The join may
    // still take up to 1.5 s if a connection is being held open, and it must come before the
    // members the thread uses are destroyed.
    ~FakeGpsd() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    int connections() const { return connections_.load(); }

private:
    // Serves one connection after another and sends each the same lines from the start, so a
    // client that reconnects gets them all again.
    void serve() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            ++connections_;
            // gpsd greets each client with a VERSION report, so the client must pass over it
            // without a fix or a log line.
            std::string all = "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\r\n";
            // Everything goes out in one write, so the client has to split the stream into lines
            // itself.
            for (const auto& l : lines_) all += l + "\r\n";
            (void)!::write(fd, all.data(), all.size());
            // Keep the connection open a while, as gpsd does, unless the client closes it first (as the
            // client's own look for a listener does).
            const auto until = std::chrono::steady_clock::now() + 1500ms;
            // What the client sends is read and thrown away; the lines were sent without waiting
            // for a request. The loop ends when the time is up or the client closes.
            for (char buffer[256];;) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                pollfd p{fd, POLLIN, 0};
                // The time left is checked before poll(), because a negative timeout would make
                // poll() wait without limit.
                if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
                if (::read(fd, buffer, sizeof buffer) <= 0) break;
            }
            ::close(fd);
        }
    }
    std::vector<std::string> lines_;
    int listener_ = -1, port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Ten lines, four usable. Left out are the line that is not JSON, a missing latitude, one that is
// text, one that is NaN, mode 1 and a SKY report. Each comes before a good report, so the client
// must go on after it.
TEST(GpsdClient, GarbageAndMissingFieldsFromTheServerAreSkipped) {
    FakeGpsd server({
        "{\"class\":\"TPV\",\"mode\":3,\"lat\":46.5,\"lon\":7.5,\"eph\":12.0,\"epv\":20.0,\"speed\":1.25}",
        "\x01\x02 this is not JSON \xff",
        "{\"class\":\"TPV\",\"mode\":3,\"lon\":7.5,\"eph\":12.0}",
        "{\"class\":\"TPV\",\"mode\":2,\"lat\":46.6,\"lon\":7.6,\"epx\":3.0,\"epy\":4.0}",
        "{\"class\":\"TPV\",\"mode\":3,\"lat\":\"north\",\"lon\":7.5}",
        "{\"class\":\"TPV\",\"mode\":3,\"lat\":NaN,\"lon\":7.5,\"eph\":12.0}",
        "{\"class\":\"TPV\",\"mode\":3,\"lat\":46.65,\"lon\":7.65,\"eph\":nan,\"epv\":NaN,\"speed\":NaN}",
        "{\"class\":\"TPV\",\"mode\":1,\"lat\":46.7,\"lon\":7.7}",
        "{\"class\":\"SKY\",\"hdop\":1.5}",
        "{\"class\":\"TPV\",\"mode\":3,\"lat\":46.8,\"lon\":7.8,\"eph\":5.0,\"epv\":6.0,\"speed\":0.5}",
    });
    Received got;
    GpsdClient client({"127.0.0.1", std::to_string(server.port())}, got.fixSink(), got.logSink(), {20ms, 100ms});
    peers::waitFor([&] { return got.fixCount() >= 4; }, 3000ms);
    // Time for a fix too many to arrive, yet well under the 1.5 s after which the server closes
    // the connection and a new one would bring the same fixes again.
    std::this_thread::sleep_for(200ms);
    std::lock_guard lock(got.mutex);
    std::vector<double> latitudes;
    for (const auto& f : got.fixes) latitudes.push_back(f.latitude);
    // Compares count, order and values at once. Exact equality holds because the same decimal text
    // gives the same double on both sides.
    ASSERT_EQ(latitudes, (std::vector<double>{46.5, 46.6, 46.65, 46.8}));
    // NaN for an accuracy or the speed: the position stands, the value is invalid.
    EXPECT_EQ(got.fixes[2].horizontalAccuracy, -1);
    EXPECT_EQ(got.fixes[2].verticalAccuracy, -1);
    EXPECT_EQ(got.fixes[2].speed, -1);
    // One line in all: the five other reports without a fix pass silently.
    ASSERT_EQ(got.log.size(), 1u);
    EXPECT_NE(got.log[0].find("not a report"), std::string::npos) << got.log[0];
}

}  // namespace
