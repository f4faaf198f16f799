// The GStreamer camera with a test source through the same pipeline: frames in Cairo's ARGB32, the
// newest one only, and a source that cannot start.
#include "devices/linux/GstCamera.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "devices/linux/Peers.h"

namespace {

using namespace std::chrono_literals;
using linuxphone::GstCamera;

// Collects the camera's log lines. The sink captures `this`, so each test declares its Lines
// before the camera, which is then destroyed first. The lock is there because start() may log from
// another thread.
struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
    GstCamera::LogSink sink() {
        return [this](const std::string& l) {
            std::lock_guard lock(mutex);
            lines.push_back(l);
        };
    }
};

// Shift 24 gives alpha, 16 red, 8 green and 0 blue: 0xFFFF0000 at shift 16 yields 255.
int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

TEST(GstCamera, TestSourceFramesArriveAsOpaqueArgb32) {
    struct Case {
        const char* pattern;
        int r, g, b;
    };
    // Red and blue together would expose swapped channels, which white alone cannot.
    for (const Case c : {Case{"red", 255, 0, 0}, Case{"blue", 0, 0, 255}, Case{"white", 255, 255, 255}}) {
        SCOPED_TRACE(c.pattern);
        Lines log;
        GstCamera camera(
            std::string("videotestsrc is-live=true pattern=") + c.pattern + " ! video/x-raw,width=320,height=240",
            log.sink());
        EXPECT_FALSE(camera.frameAt(0));
        std::thread starter([&] { camera.start(); });  // as the app does: off the main thread
        // Joined before any check, so start() has returned and the camera must keep running after
        // the thread that started it is gone.
        starter.join();
        ASSERT_TRUE(camera.running()) << (log.lines.empty() ? "" : log.lines[0]);
        // running() does not promise a frame yet, so poll; the frame is dereferenced below, hence
        // ASSERT.
        ASSERT_TRUE(peers::waitFor([&] { return camera.frameAt(0) != nullptr; }, 5000ms));
        auto frame = camera.frameAt(0);
        EXPECT_EQ(frame->width, 320);
        EXPECT_EQ(frame->height, 240);
        // Stride counts bytes (1280 a row), while `pixels` counts whole 32-bit values (76800).
        EXPECT_EQ(frame->stride, 320 * 4);
        ASSERT_EQ(frame->pixels.size(), 320u * 240u);
        // First, centre (row 120, column 160) and last pixel.
        for (std::uint32_t p : {frame->pixels.front(), frame->pixels[120 * 320 + 160], frame->pixels.back()}) {
            EXPECT_EQ(channel(p, 24), 255);
            // Through YUV and back: within a few levels.
            EXPECT_NEAR(channel(p, 16), c.r, 4);
            EXPECT_NEAR(channel(p, 8), c.g, 4);
            EXPECT_NEAR(channel(p, 0), c.b, 4);
        }
        camera.stop();
        EXPECT_FALSE(camera.running());
        EXPECT_FALSE(camera.frameAt(0));
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST(GstCamera, NewFramesReplaceTheOldOneAndLargeSourcesAreScaledDown) {
    Lines log;
    GstCamera camera("videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=30/1",
                     log.sink());
    camera.start();
    ASSERT_TRUE(camera.running());
    ASSERT_TRUE(peers::waitFor([&] { return camera.frameAt(0) != nullptr; }, 5000ms));
    auto first = camera.frameAt(0);
    EXPECT_LE(first->width, 1280);
    // 1280x720 gives 1.778; the tolerance leaves room for a rounded height.
    EXPECT_NEAR(static_cast<double>(first->width) / first->height, 16.0 / 9.0, 0.01);
    // A reader that comes back late finds one newer frame, not a backlog.
    ASSERT_TRUE(peers::waitFor([&] { return camera.frameAt(0) != first; }, 5000ms));
    // Only `first` may still own the frame; the pointers returned while polling were temporaries.
    EXPECT_EQ(first.use_count(), 1) << "the camera let go of the older frame";
}

TEST(GstCamera, ASourceThatCannotStartMeansNoFramesAndOneLogLine) {
    // One element exists but its device doesn't; the other element is unknown to GStreamer.
    for (const char* source : {"v4l2src device=/dev/no-such-camera", "no-such-element-anywhere"}) {
        SCOPED_TRACE(source);
        Lines log;
        GstCamera camera(source, log.sink());
        camera.start();
        EXPECT_FALSE(camera.running());
        EXPECT_FALSE(camera.frameAt(0));
        ASSERT_EQ(log.lines.size(), 1u);
        // rfind from position 0 matches only a prefix.
        EXPECT_EQ(log.lines[0].rfind("No camera", 0), 0u) << log.lines[0];
    }
}

}  // namespace
