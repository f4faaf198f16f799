// `trelvo run` with the phone's camera: GStreamer's test source through the camera's own pipeline (the
// environment setting picks the source), in an X server of the test's own; the window's backdrop is the
// source's picture.
#include <gtest/gtest.h>

#include <cstdio>

#include "devices/desktop/LiveProgram.h"
#include "devices/desktop/WindowPicture.h"
#include "devices/linux/Peers.h"

namespace {

using namespace std::chrono_literals;

// The share of the window's pixels within a few levels of `rgb`.
double shareOf(const std::vector<std::uint32_t>& pixels, std::uint32_t rgb) {
    if (pixels.empty()) return 0;
    auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
        return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 6;
    };
    std::size_t n = 0;
    for (auto p : pixels) n += near(p, rgb, 16) && near(p, rgb, 8) && near(p, rgb, 0);
    return static_cast<double>(n) / static_cast<double>(pixels.size());
}

TEST(RunWithCamera, TheBackdropShowsTheCameraSourcesFrames) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup-debian.sh installs them)";
    testing_support::VirtualDisplay display(1024, 768);
    // Two colours, so the backdrop is shown to follow the source and not to match one by chance.
    for (const std::uint32_t colour : {0x2060c0u, 0xc08020u}) {
        SCOPED_TRACE(colour);
        peers::ScratchFolder dir;
        std::filesystem::create_directories(dir / "state");
        dir.write("state/user-defaults.json",
                  R"({"contact": "5550123", "message": "Please call me", "name": "Ann Lee", "firstRun": "1"})");
        char source[160];
        std::snprintf(source, sizeof source,
                      "videotestsrc is-live=true pattern=solid-color foreground-color=0xff%06x ! "
                      "video/x-raw,width=320,height=240",
                      colour);
        const std::vector<std::string> env{"DISPLAY=" + display.name(),
                                           "SDL_AUDIODRIVER=dummy",
                                           "SDL_VIDEODRIVER=x11",
                                           std::string("TRELVO_CAMERA_SOURCE=") + source,
                                           "TRELVO_SYSFS_ROOT=" + (dir / "no-sysfs").string(),
                                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                                           "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string()};
        testing_support::LiveProgram trelvo(
            {TRELVO_BINARY, "run", "--screen", "320x480", "--scale", "1", "--state-dir", (dir / "state").string(),
             "--gpsd", "localhost:1", "--location-permission", "granted"},
            env, dir / "stderr.txt");
        const auto window = testing_support::visibleWindow("Trelvo", env, dir / "xdotool.out", 20s);
        ASSERT_FALSE(window.empty()) << peers::readAll(dir / "stderr.txt");
        // The camera starts off the main thread a moment after launch; its picture then fills the screen
        // behind the guide, the read-outs and the buttons.
        double share = 0;
        testing_support::eventually(
            [&] {
                int width = 0, height = 0;
                share =
                    shareOf(testing_support::windowPicture(display.name(), std::stoul(window), width, height), colour);
                return share > 0.3;
            },
            10s);
        EXPECT_GT(share, 0.3) << peers::readAll(dir / "stderr.txt");
        trelvo.signal(SIGTERM);
        EXPECT_EQ(trelvo.wait(20s), 0) << peers::readAll(dir / "stderr.txt");
    }
}

}  // namespace
