// `trelvo run` on a machine with gpsd: run headless under an X server of the test's own, with gpsd fed a
// real receiver log by gpsfake; the `fix` events of its journal against the TPV reports the same gpsd printed
// for the log (gpspipe -w).
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "devices/desktop/LiveProgram.h"
#include "devices/linux/Peers.h"

namespace {

using namespace std::chrono_literals;

const std::string kGpsLogs = TRELVO_GPS_LOGS;

// The journal's fix lines: latitude, longitude, horizontal and vertical accuracy, speed.
std::vector<std::array<double, 5>> journalFixes(const std::string& journal) {
    std::vector<std::array<double, 5>> out;
    std::istringstream in(journal);
    const char* keys[] = {"latitude=", "longitude=", "horizontalAccuracy=", "verticalAccuracy=", "speed="};
    for (std::string line; std::getline(in, line);) {
        if (line.find("  fix  ") == std::string::npos) continue;
        std::array<double, 5> f{};
        for (int i = 0; i < 5; ++i) {
            const auto at = line.find(keys[i]);
            f[i] = at == std::string::npos ? NAN : std::stod(line.substr(at + std::strlen(keys[i])));
        }
        out.push_back(f);
    }
    return out;
}

// The TPV reports with a fix among gpsd's own reports (gpspipe -w's lines), as the same five values.
std::vector<std::array<double, 5>> gpsdFixes(const std::string& reports) {
    std::vector<std::array<double, 5>> out;
    std::istringstream in(reports);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '{') continue;
        auto j = nlohmann::json::parse(line);
        if (j["class"] != "TPV" || j.value("mode", 0) < 2) continue;
        auto value = [&](const char* k) { return j.contains(k) ? j[k].get<double>() : -1.0; };
        const bool threeD = j["mode"] == 3;
        out.push_back({value("lat"), value("lon"), value("eph"), threeD ? value("epv") : -1.0, value("speed")});
    }
    return out;
}

// What a run with gpsd needs and this machine lacks, as the reason to skip; empty when it has it all.
std::string missingPeers(bool clicks) {
    if (!peers::haveProgram("/usr/bin/gpsfake") || !peers::haveProgram("/usr/sbin/gpsd"))
        return "gpsd and gpsfake are not installed (scripts/setup-debian.sh installs them)";
    if (std::system(clicks ? "command -v Xvfb >/dev/null && command -v xdotool >/dev/null"
                           : "command -v Xvfb >/dev/null") != 0)
        return clicks ? "needs Xvfb and xdotool (scripts/setup-debian.sh installs them)"
                      : "needs Xvfb (scripts/setup-debian.sh installs it)";
    if (kGpsLogs.empty()) return "the receiver logs (shared/gps-logs beside the repository) are missing";
    return {};
}

// `trelvo run` in a scratch folder on an X server of its own, with a contact stored, journaling, and asking
// gpsd on a port of its own, which nothing serves until the test starts gpsfake there. No phone services:
// no IIO tree and no buses.
struct AppWithGpsd {
    peers::ScratchFolder dir;
    testing_support::VirtualDisplay display{1024, 768};
    const int port = peers::freePort();
    const std::vector<std::string> env{"DISPLAY=" + display.name(),
                                       "SDL_AUDIODRIVER=dummy",
                                       "SDL_VIDEODRIVER=x11",
                                       "TRELVO_SYSFS_ROOT=" + (dir / "no-sysfs").string(),
                                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                                       "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string()};
    std::optional<testing_support::LiveProgram> trelvo;

    AppWithGpsd() {
        std::filesystem::create_directories(dir / "state");
        dir.write("state/user-defaults.json",
                  R"({"contact": "5550123", "message": "Please call me", "name": "Ann Lee", "firstRun": "1"})");
        trelvo.emplace(
            std::vector<std::string>{TRELVO_BINARY, "run", "--screen", "320x480", "--scale", "1", "--state-dir",
                                     (dir / "state").string(), "--camera", "none", "--journal",
                                     (dir / "journal.txt").string(), "--gpsd", "localhost:" + std::to_string(port),
                                     "--location-permission", "granted"},
            env, dir / "stderr.txt");
    }

    std::string journal() const { return peers::readAll(dir / "journal.txt"); }
    std::string stderrText() const { return peers::readAll(dir / "stderr.txt"); }
};

TEST(RunWithGpsd, JournalFixesMatchGpsdsReports) {
    if (const auto missing = missingPeers(false); !missing.empty()) GTEST_SKIP() << missing;
    AppWithGpsd app;
    auto& dir = app.dir;
    const auto port = app.port;
    const std::string log = "ublox-neo-m8n.log";
    // gpsd comes up after the app: the app waits for it without stopping. gpspipe watches the same gpsd.
    peers::GpsFake gpsfake(dir, port, kGpsLogs + "/" + log, true);
    peers::GpsPipe gpspipe(dir, port);
    gpsfake.waitForEnd();
    const auto expected = gpsdFixes(gpspipe.reports());
    ASSERT_FALSE(expected.empty()) << gpspipe.errors() << gpsfake.errors();
    std::this_thread::sleep_for(500ms);
    app.trelvo->signal(SIGTERM);
    EXPECT_EQ(app.trelvo->wait(20s), 0) << app.stderrText();
    const auto got = journalFixes(app.journal());
    ASSERT_FALSE(got.empty()) << app.journal() << app.stderrText() << gpsfake.errors();
    // The app and gpspipe each connect a moment after gpsd starts and take every report from then on, to the
    // last: the two lists end alike. (Aligned by their ends: a receiver repeats a report now and then.)
    const std::size_t common = std::min(got.size(), expected.size());
    EXPECT_LE(expected.size() - common, 8u) << "the app connected late";
    EXPECT_LE(got.size() - common, 8u) << "gpspipe connected late";
    for (std::size_t i = 0; i < common; ++i) {
        const auto& g = got[got.size() - common + i];
        const auto& e = expected[expected.size() - common + i];
        SCOPED_TRACE("report " + std::to_string(expected.size() - common + i));
        // The journal writes every digit a double holds: the values are gpsd's own.
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(g[k], e[k], 1e-9) << "value " << k;
    }
}

}  // namespace

namespace {

// A moving receiver's log, a test started once fixes come: the distance read-out sums the fixes the app
// took during the test, as the geodesic between each and the one before.
TEST(RunWithGpsd, AWalkFromAMovingLogSumsItsDistance) {
    if (const auto missing = missingPeers(true); !missing.empty()) GTEST_SKIP() << missing;
    AppWithGpsd app;
    const auto window = testing_support::visibleWindow("Trelvo", app.env, app.dir / "xdotool.out", 20s);
    ASSERT_FALSE(window.empty()) << app.stderrText();
    // At 0.05 s a sentence the walk lasts long enough to start a test part way.
    peers::GpsFake gpsfake(app.dir, app.port, kGpsLogs + "/trimble-lassen_iq-playacar.log", true);
    const auto journal = [&] { return app.journal(); };
    ASSERT_TRUE(testing_support::eventually([&] { return journalFixes(journal()).size() >= 2; }, 20s))
        << journal() << "trelvo's stderr:\n"
        << app.stderrText() << gpsfake.errors();
    ASSERT_EQ(
        testing_support::runToEnd({"xdotool", "mousemove", "--window", window, "104", "400", "click", "1"}, app.env),
        0);
    gpsfake.waitForEnd();
    std::this_thread::sleep_for(1s);
    app.trelvo->signal(SIGTERM);
    app.trelvo->wait(20s);

    // The fixes with their times, the start (the count-down's first word) and the last distance shown.
    const auto text = journal();
    std::istringstream in(text);
    std::vector<std::pair<double, std::array<double, 2>>> fixes;
    double started = -1, shown = -1;
    for (std::string line; std::getline(in, line);) {
        const double t = std::atof(line.c_str());
        if (line.find("  fix  ") != std::string::npos) {
            const auto f = journalFixes(line);
            fixes.push_back({t, {f[0][0], f[0][1]}});
        }
        if (started < 0 && line.find("announce  text=\"3\"") != std::string::npos) started = t;
        const auto d = line.find("readouts  distance=\"");
        if (d != std::string::npos) shown = std::atof(line.c_str() + d + 20);
    }
    ASSERT_GE(started, 0) << text;
    double walked = 0;
    int during = 0;
    for (std::size_t i = 1; i < fixes.size(); ++i) {
        if (fixes[i].first < started) continue;
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(fixes[i - 1].second[0], fixes[i - 1].second[1], fixes[i].second[0],
                                                 fixes[i].second[1], metres);
        walked += metres;
        ++during;
    }
    ASSERT_GE(during, 3) << "the test saw too few fixes:\n" << text;
    EXPECT_GT(walked, 0.5);
    EXPECT_NEAR(shown, walked, 0.006) << text;  // the read-out rounds to centimetres
}

}  // namespace

namespace {

// The lines of `text` that hold `what`.
int linesWith(const std::string& text, const std::string& what) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(what) != std::string::npos;
    return n;
}

// gpsd killed while a test runs and started again: the app carries on, says so once on stderr, takes no fix
// while gpsd is away and takes them again once it is back.
TEST(RunWithGpsd, GpsdKilledMidTestAndRestartedTheAppCarriesOnAndItsFixesResume) {
    if (const auto missing = missingPeers(true); !missing.empty()) GTEST_SKIP() << missing;
    AppWithGpsd app;
    auto& dir = app.dir;
    const auto port = app.port;
    const auto& env = app.env;
    auto& trelvo = *app.trelvo;
    const auto window = testing_support::visibleWindow("Trelvo", env, dir / "xdotool.out", 20s);
    ASSERT_FALSE(window.empty()) << app.stderrText();
    const auto journal = [&] { return app.journal(); };
    const auto stderrText = [&] { return app.stderrText(); };
    const auto fixes = [&] { return journalFixes(journal()).size(); };
    {
        peers::GpsFake gpsfake(dir, port, kGpsLogs + "/ublox-neo-m8n.log", false);
        ASSERT_TRUE(testing_support::eventually([&] { return fixes() >= 2; }, 20s)) << journal() << "trelvo's stderr:\n"
                                                                                    << stderrText() << gpsfake.errors();
        ASSERT_EQ(
            testing_support::runToEnd({"xdotool", "mousemove", "--window", window, "104", "400", "click", "1"}, env),
            0);
        ASSERT_TRUE(testing_support::eventually(
            [&] { return journal().find("announce  text=\"3\"") != std::string::npos; }, 5s))
            << journal();
        gpsfake.kill();
    }
    ASSERT_TRUE(testing_support::eventually([&] { return linesWith(stderrText(), "went away") == 1; }, 5s))
        << stderrText();
    std::this_thread::sleep_for(200ms);  // the fixes read before gpsd went reach the journal
    const auto before = fixes();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(trelvo.wait(0ms), -2) << "the app ended with gpsd\n" << stderrText();
    EXPECT_EQ(fixes(), before) << "a fix while gpsd was away";

    peers::GpsFake again(dir, port, kGpsLogs + "/ublox-neo-m8n.log", false);
    EXPECT_TRUE(testing_support::eventually([&] { return fixes() >= before + 3; }, 20s))
        << "no fixes after gpsd came back\n"
        << journal() << stderrText() << again.errors();
    // The test that was counting down when gpsd went goes on to measure the walk with the fixes that came back.
    EXPECT_TRUE(
        testing_support::eventually([&] { return journal().find("readouts  distance=") != std::string::npos; }, 10s))
        << journal();
    // One line for the outage, however many attempts it took to reach gpsd again.
    EXPECT_EQ(linesWith(stderrText(), "went away"), 1) << stderrText();
    trelvo.signal(SIGTERM);
    EXPECT_EQ(trelvo.wait(20s), 0) << stderrText();
}

}  // namespace
