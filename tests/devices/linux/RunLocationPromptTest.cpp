// `trelvo run` on a phone whose location is its own (GeoClue here, a python-dbusmock stand-in on a private
// system bus), with no answer given: the location prompt comes up in the window, a click on one of its
// buttons answers it, the fixes follow the answer, and the next launch does not ask again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devices/desktop/LiveProgram.h"
#include "devices/desktop/WindowPicture.h"
#include "devices/linux/DBusPeers.h"
#include "devices/linux/Presence.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 320, kHeight = 480;

struct Launch {
    const peers::ScratchFolder& dir;
    const std::vector<std::string>& env;
    std::filesystem::path journalFile;
    testing_support::LiveProgram trelvo;
    std::string window;

    Launch(const peers::ScratchFolder& d, const std::vector<std::string>& e, const std::string& name)
        : dir(d),
          env(e),
          journalFile(d / (name + ".txt")),
          trelvo({TRELVO_BINARY, "run", "--screen", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--scale",
                  "1", "--state-dir", (d / "state").string(), "--camera", "none", "--journal", journalFile.string()},
                 e, d / "stderr.txt") {
        window = testing_support::visibleWindow("Trelvo", env, dir / "xdotool.out", 20s);
    }
    std::string journal() const { return peers::readAll(journalFile); }
    bool journalHas(const std::string& text, std::chrono::milliseconds patience) const {
        return testing_support::eventually([&] { return journal().find(text) != std::string::npos; }, patience);
    }
    // The bottom row of the alert's box over column `x` (the lowest light pixel there), or -1.
    int alertBottomAt(int x) const {
        int width = 0, height = 0;
        const auto pixels = testing_support::windowPicture(dispName(), std::stoul(window), width, height);
        if (width != kWidth) return -1;
        for (int y = height - 1; y >= 0; --y) {
            const auto p = pixels[static_cast<std::size_t>(y * width + x)];
            if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) return y;
        }
        return -1;
    }
    // Clicks the middle of the alert's button over column `x`, once the box is on screen and stands still (the
    // same in two pictures a tenth of a second apart): on a loaded machine the frame with it arrives late.
    void clickAlertButtonAt(int x) const {
        int bottom = alertBottomAt(x), previous = -2;
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             (bottom != previous || bottom <= kHeight / 2) && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(100ms);
            previous = bottom;
            bottom = alertBottomAt(x);
        }
        ASSERT_GT(bottom, kHeight / 2) << "no alert box on screen";
        ASSERT_EQ(bottom, previous) << "the alert box never stood still";
        ASSERT_EQ(testing_support::runToEnd({"xdotool", "mousemove", "--window", window, std::to_string(x),
                                             std::to_string(bottom - 22), "click", "1"},
                                            env),
                  0);
    }
    std::string dispName() const {
        for (const auto& e : env)
            if (e.rfind("DISPLAY=", 0) == 0) return e.substr(8);
        return "";
    }
    int quit() {
        trelvo.signal(SIGTERM);
        return trelvo.wait(20s);
    }
};

TEST(RunLocationPrompt, AClickOnThePromptAnswersItTheFixesFollowAndTheAnswerIsKept) {
    if (!peers::haveDBusMock()) GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is missing";
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup-debian.sh installs them)";
    if (linuxphone::tcpListening("localhost", "2947", 100ms))
        GTEST_SKIP() << "a gpsd runs here, which would serve before GeoClue";
    testing_support::VirtualDisplay display(1024, 768);
    struct Case {
        const char* button;
        int x;  // a point over the button: the alert's two buttons share its width, 270 points about the middle
        const char* stored;
    };
    for (const Case c : {Case{"OK", kWidth / 2 + 67, "granted\n"}, Case{"Don't Allow", kWidth / 2 - 67, "denied\n"}}) {
        SCOPED_TRACE(c.button);
        peers::ScratchFolder dir;
        std::filesystem::create_directories(dir / "state");
        dir.write("state/user-defaults.json",
                  R"({"contact": "5550123", "message": "Please call me", "name": "Ann Lee", "firstRun": "1"})");
        peers::PrivateBus system(dir, "system");
        peers::MockService geoclue(
            dir, system, "geoclue2",
            R"({"locations": [[47.0, 8.5, 12.0, 430.0, 1.4], [47.0001, 8.5, 12.0, 430.0, 1.4]]})", true);
        ASSERT_TRUE(system.waitForName("org.freedesktop.GeoClue2"));
        const std::vector<std::string> env{"DISPLAY=" + display.name(),
                                           "SDL_AUDIODRIVER=dummy",
                                           "SDL_VIDEODRIVER=x11",
                                           "TRELVO_SYSFS_ROOT=" + (dir / "no-sysfs").string(),
                                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                                           "DBUS_SYSTEM_BUS_ADDRESS=" + system.address()};
        {
            Launch first(dir, env, "first");
            ASSERT_FALSE(first.window.empty()) << peers::readAll(dir / "stderr.txt");
            ASSERT_TRUE(first.journalHas("Would Like to Use Your Current Location", 10s)) << first.journal();
            ASSERT_TRUE(first.journalHas("For best results please use this app outdoors.", 1s)) << first.journal();
            std::this_thread::sleep_for(300ms);  // the frame with the alert reaches the window
            EXPECT_EQ(first.journal().find("  fix  "), std::string::npos) << "a fix before the answer";
            first.clickAlertButtonAt(c.x);
            const bool fixes = first.journalHas("  fix  ", 3s);
            EXPECT_EQ(fixes, std::string(c.button) == "OK") << first.journal();
            if (fixes) {
                // The locations announced while the prompt was up are past: only the newest reaches the app.
                std::this_thread::sleep_for(300ms);
                const auto journal = first.journal();
                EXPECT_EQ(journal.find("  fix  "), journal.rfind("  fix  ")) << journal;
                EXPECT_NE(journal.find("latitude=47.0001"), std::string::npos) << journal;
            }
            EXPECT_EQ(first.quit(), 0) << peers::readAll(dir / "stderr.txt");
        }
        EXPECT_EQ(peers::readAll(dir / "state/location-permission"), c.stored);
        if (std::string(c.button) != "OK") continue;

        // The next launch knows the answer: no prompt, the fixes come at once.
        Launch again(dir, env, "again");
        ASSERT_FALSE(again.window.empty()) << peers::readAll(dir / "stderr.txt");
        EXPECT_TRUE(again.journalHas("  fix  ", 10s)) << again.journal();
        EXPECT_EQ(again.journal().find("Would Like to Use Your Current Location"), std::string::npos)
            << again.journal();
        EXPECT_EQ(again.quit(), 0);
    }
}

}  // namespace
