// `trelvo run` end to end in an X server of its own: walks played from a scenario in real time, taps
// clicked by xdotool, the window's picture against the simulated phone's frame of the same moment, the
// journal's verdict, the session recorded and replayed by `trelvo simulate` to the same verdict and
// sequence, and the call handed to the desktop's tel: handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "cli/ProgramRunner.h"
#include "devices/desktop/LiveProgram.h"
#include "devices/desktop/WindowPicture.h"
#include "platform/graphics/Image.h"
#include "support/FakeTelHandler.h"

namespace {

using namespace std::chrono_literals;
using testing_support::eventually;
using testing_support::FakeTelHandler;
using testing_support::LiveProgram;
using testing_support::readAll;
using testing_support::ScratchFolder;

// Standing for 4 s, then walking at 5 m/s, with a good fix every half second; upright, or leaning.
std::string walk(bool steady) {
    nlohmann::json s = {{"duration", 40}, {"accelerometer", nlohmann::json::array()}};
    // Standing until the start, then walking at 5 m/s.
    s["location"] = {{{"from", 0}, {"to", 4}, {"still", {{"at", {48.8566, 2.3522}}, {"every", 0.5}}}},
                     {{"from", 4},
                      {"to", 40},
                      {"walk", {{"start", {48.8566, 2.3522}}, {"bearing", 0}, {"speed", 5}, {"every", 0.5}}}}};
    // Leaning to one side, unsteady but short of the warning beep's band: every grade a 2.
    if (!steady) s["accelerometer"] = {{{"from", 0}, {"to", 40}, {"constant", {0.1, -0.995, 0}}}};
    return s.dump();
}

// The app's controls on a 320 x 480 screen, in points (from its layouts).
constexpr double kStartX = 104, kStartY = 400;  // Start, main screen
constexpr double kCallX = 160, kCallY = 154;    // Call, emergency screen
constexpr int kScale = 2;

struct Session {
    ScratchFolder dir;
    testing_support::VirtualDisplay display{1280, 1024};
    std::unique_ptr<FakeTelHandler> tel;
    std::unique_ptr<LiveProgram> trelvo;
    std::string window;

    std::vector<std::string> environment() const {
        auto env = tel->environment();
        env.push_back("DISPLAY=" + display.name());
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("SDL_VIDEODRIVER=x11");
        return env;
    }

    void start(bool steady) {
        tel = std::make_unique<FakeTelHandler>(dir / "desktop");
        std::filesystem::create_directories(dir / "state");
        dir.write("state/user-defaults.json",
                  R"({"contact": "5550123", "message": "Please call me", "name": "Ann Lee", "firstRun": "1"})");
        const auto scenario = dir.write("walk.json", walk(steady));
        trelvo = std::make_unique<LiveProgram>(
            std::vector<std::string>{TRELVO_BINARY, "run", "--screen", "320x480", "--scale", std::to_string(kScale),
                                     "--state-dir", (dir / "state").string(), "--sensors", scenario.string(),
                                     "--camera", "none", "--journal", (dir / "journal.txt").string(), "--record",
                                     (dir / "recorded.json").string()},
            environment(), dir / "stderr.txt");
        ASSERT_TRUE(eventually(
            [&] {
                return xdotool({"search", "--onlyvisible", "--name", "^Trelvo$"}, &window) == 0 && !window.empty();
            },
            20s))
            << readAll(dir / "stderr.txt");
        window = window.substr(0, window.find('\n'));
    }

    int xdotool(const std::vector<std::string>& args, std::string* out = nullptr) const {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto file = dir / "xdotool.out";
        std::filesystem::remove(file);
        const int status = testing_support::runToEnd(argv, environment(), file);
        if (out) *out = readAll(file);
        return status;
    }

    // A click at a point of the phone's screen.
    void tap(double x, double y) const {
        ASSERT_EQ(xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(x * kScale)),
                           std::to_string(static_cast<int>(y * kScale)), "click", "1"}),
                  0);
    }

    std::string journal() const { return readAll(dir / "journal.txt"); }
    bool journalHas(const std::string& text, std::chrono::milliseconds patience) const {
        return eventually([&] { return journal().find(text) != std::string::npos; }, patience);
    }
    // The session time of the first journal line holding `text`, or -1.
    double timeOf(const std::string& text) const {
        const auto j = journal();
        const auto at = j.find(text);
        if (at == std::string::npos) return -1;
        const auto line = j.rfind('\n', at);
        return std::stod(j.substr(line == std::string::npos ? 0 : line + 1));
    }

    // Waits until the journal has a line at session time `t` or later: the app's own clock has got there (it
    // lags the wall clock on a loaded machine, and a tap during a screen transition would be lost).
    bool reachedSessionTime(double t, std::chrono::milliseconds patience) const {
        return eventually(
            [&] {
                std::istringstream in(journal());
                double latest = -1;
                for (std::string line; std::getline(in, line);) {
                    char* end = nullptr;
                    const double at = std::strtod(line.c_str(), &end);
                    if (end != line.c_str()) latest = std::max(latest, at);
                }
                return latest >= t;
            },
            patience);
    }

    // Closes the window the way a desktop does; the program ends by itself.
    int quit() {
        trelvo->signal(SIGTERM);
        return trelvo->wait(20s);
    }

    std::vector<std::uint32_t> picture(int& width, int& height) const {
        return testing_support::windowPicture(display.name(), std::stoul(window), width, height);
    }
};

// The events a person does and notices, in order, each with its time: the person's own actions, alerts, sounds,
// screens.
std::vector<std::pair<double, std::string>> noticeable(const std::string& journal) {
    static const std::regex line(R"(^\s*([0-9.]+)\s+(action|alert|sound|present|dismiss)\s+(.*)$)");
    std::vector<std::pair<double, std::string>> events;
    std::istringstream in(journal);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) events.emplace_back(std::stod(m[1]), m[2].str() + " " + m[3].str());
    }
    return events;
}

// The recording replayed on the simulated phone gives the same verdict and the same alerts, sounds and
// screens, each within one display interval of the live one. Warning beeps are the exception that the
// beep's guard makes: it lets the next beep through 1.0 s later, which on the replay's exact ticks is
// the tick at 1.0 s and on a live loop, whose tick at that instant runs a little late and so first, the
// one at 1.04 s; so each beep may drift by one more display interval.
void expectReplayMatches(Session& s, const std::string& screenshotAt = "") {
    auto recorded = nlohmann::json::parse(readAll(s.dir / "recorded.json"));
    if (!screenshotAt.empty())
        recorded["actions"].push_back({{"at", std::stod(screenshotAt)}, {"screenshot", "moment.png"}});
    // Actions must stay in time order.
    std::stable_sort(
        recorded["actions"].begin(), recorded["actions"].end(),
        [](const nlohmann::json& a, const nlohmann::json& b) { return a["at"].get<double>() < b["at"].get<double>(); });
    const auto replay = s.dir.write("replay.json", recorded.dump());
    const auto run =
        testing_support::runTrelvo({"simulate", replay.string(), "--screenshots", (s.dir / "shots").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto live = noticeable(s.journal()), replayed = noticeable(run.out);
    ASSERT_EQ(replayed.size(), live.size()) << "live:\n" << s.journal() << "\nreplayed:\n" << run.out;
    // Under AddressSanitizer the live program draws several times slower, so its timers run late by more
    // than a display interval (0.29 s seen on a loaded machine); there only the order is held to, with times
    // within half a second.
#if defined(TRELVO_ADDRESS_SANITIZER)
    constexpr double kDisplayInterval = 0.5;
#else
    constexpr double kDisplayInterval = 0.04;
#endif
    int beeps = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(replayed[i].second, live[i].second) << i;
        const bool beep = live[i].second.find("errorSound") != std::string::npos;
        beeps += beep;
        EXPECT_NEAR(replayed[i].first, live[i].first, kDisplayInterval * (beep ? beeps + 1 : 1) + 1e-9)
            << live[i].second;
    }
}

bool haveX() { return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0; }

TEST(RunEndToEndTest, ASteadyWalkPassesAndItsRecordingReplaysTheSame) {
    if (!haveX()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup-debian.sh installs them)";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.start(true));
    ASSERT_TRUE(s.journalHas("  fix  ", 10s)) << s.journal() << readAll(s.dir / "stderr.txt");
    std::this_thread::sleep_for(1500ms);  // the signal is rated by the display tick
    s.tap(kStartX, kStartY);
    ASSERT_TRUE(s.journalHas("message=\"Great!", 30s)) << s.journal();
    std::this_thread::sleep_for(500ms);  // the person reads the verdict, then closes the window
    EXPECT_EQ(s.quit(), 0) << readAll(s.dir / "stderr.txt");
    EXPECT_EQ(s.journal().find("sirenSound"), std::string::npos);
    // The tap is journaled where it was made, ahead of the count-down it starts.
    const auto journal = s.journal();
    const auto tap = journal.find("  action  touch=\"[104.0,400.0]\"");
    EXPECT_NE(tap, std::string::npos) << journal;
    EXPECT_LT(tap, journal.find("  announce  ")) << journal;
    expectReplayMatches(s);
}

TEST(RunEndToEndTest, ALeaningWalkFailsAndTheCallReachesTheDesktopsTelHandler) {
    if (!haveX()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup-debian.sh installs them)";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.start(false));
    ASSERT_TRUE(s.journalHas("  fix  ", 10s)) << s.journal() << readAll(s.dir / "stderr.txt");
    std::this_thread::sleep_for(1500ms);
    s.tap(kStartX, kStartY);
    ASSERT_TRUE(s.journalHas("present  screen=\"EnergencyViewController\"", 40s)) << s.journal();
    EXPECT_NE(s.journal().find("sound  name=\"sirenSound\""), std::string::npos);

    // Once the cross-dissolve is over, the window shows what the simulated phone shows at that moment.
    const double capturedAt = s.timeOf("present  screen=\"EnergencyViewController\"") + 1.5;
    ASSERT_TRUE(s.reachedSessionTime(capturedAt, 20s)) << s.journal();
    int width = 0, height = 0;
    const auto window = s.picture(width, height);

    s.tap(kCallX, kCallY);
    EXPECT_EQ(s.tel->waitForURIs(), std::vector<std::string>{"tel:5550123"});
    EXPECT_TRUE(s.journalHas("openURL  url=\"tel://5550123\"", 5s));
    EXPECT_EQ(s.quit(), 0) << readAll(s.dir / "stderr.txt");

    char at[32];
    std::snprintf(at, sizeof at, "%.3f", capturedAt);
    expectReplayMatches(s, at);
    const auto simulated = graphics::Image::fromPNG(s.dir / "shots/moment.png");
    ASSERT_TRUE(simulated);
    ASSERT_EQ(width, 320 * kScale);
    ASSERT_EQ(height, 480 * kScale);
    // The golden frames' tolerance: two levels a channel, no pixel beyond.
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = simulated->pixelAt(x, y);
            const auto p = window[static_cast<std::size_t>(y * width + x)];
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            auto off = [](double v, int q) { return std::abs(static_cast<int>(std::lround(v * 255)) - q) > 2; };
            differing += off(c.red, r) || off(c.green, g) || off(c.blue, b);
        }
    EXPECT_EQ(differing, 0) << "of " << width * height << " pixels";
}

}  // namespace
