// The simulated camera: a picture that depends on time alone, moves as the viewer walks, and is made once per
// frame interval.
#include "devices/sim/SimCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/graphics/Color.h"

namespace {

using device::fromSeconds;
using sim::SimCamera;

graphics::Color colourAt(const device::CameraFrame& frame, int x, int y) {
    const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y) * (frame.stride / 4) + x];
    return {(p >> 16 & 0xff) / 255.0, (p >> 8 & 0xff) / 255.0, (p & 0xff) / 255.0, (p >> 24) / 255.0};
}

std::size_t differingPixels(const device::CameraFrame& a, const device::CameraFrame& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

TEST(SimCameraTest, FramesComeOnlyWhileRunningAndOncePerFrameInterval) {
    SimCamera camera;
    EXPECT_EQ(camera.frameAt(0), nullptr);
    camera.start();
    const auto first = camera.frameAt(fromSeconds(1.0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 640);
    EXPECT_EQ(first->height, 480);
    EXPECT_EQ(first->stride, 640 * 4);
    ASSERT_EQ(first->pixels.size(), 640u * 480u);
    EXPECT_EQ(camera.frameAt(fromSeconds(1.0) + SimCamera::kFrameInterval - 1), first) << "same interval, same frame";
    const auto next = camera.frameAt(fromSeconds(1.0) + SimCamera::kFrameInterval);
    EXPECT_NE(next, first);
    EXPECT_EQ(differingPixels(*next, *SimCamera::picture(26)), 0u) << "the picture depends on the time alone";
    camera.stop();
    EXPECT_EQ(camera.frameAt(fromSeconds(2.0)), nullptr);
}

// The camera draws over old frames' storage: never one that someone still holds.
TEST(SimCameraTest, AFrameStillHeldKeepsItsPictureWhileLaterOnesAreDrawn) {
    SimCamera camera;
    camera.start();
    const auto held = camera.frameAt(0);
    for (int i = 1; i <= 4; ++i) {
        const auto frame = camera.frameAt(i * SimCamera::kFrameInterval);
        EXPECT_EQ(differingPixels(*frame, *SimCamera::picture(i)), 0u) << i;
    }
    EXPECT_EQ(differingPixels(*held, *SimCamera::picture(0)), 0u);
}

TEST(SimCameraTest, ThePictureIsAnOpaqueStreetThatMovesTowardsTheViewer) {
    const auto now = SimCamera::picture(0), later = SimCamera::picture(3);
    for (std::uint32_t p : now->pixels) ASSERT_EQ(p >> 24, 0xffu) << "opaque";
    const auto sky = colourAt(*now, 320, 10), pavement = colourAt(*now, 320, 470);
    EXPECT_GT(sky.blue, sky.red + 0.2);
    EXPECT_LT(std::abs(pavement.red - pavement.blue), 0.15);  // grey stone, not sky
    // Walking moves the ground; the sky and the far buildings stay (the bob shifts them by a row or two only).
    std::size_t groundChanges = 0, skyChanges = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool changed = std::abs(colourAt(*now, x, y).red - colourAt(*later, x, y).red) > 0.03;
            if (y > 300) groundChanges += changed;
            if (y < 100) skyChanges += changed;
        }
    EXPECT_GT(groundChanges, 2000u);
    EXPECT_EQ(skyChanges, 0u);
}

TEST(SimCameraTest, StartsCanBeHeldAndAccessRefused) {
    SimCamera camera;
    EXPECT_TRUE(camera.accessAllowed());
    camera.setAccessAllowed(false);
    EXPECT_FALSE(camera.accessAllowed());

    camera.holdStarts();
    std::thread starter([&] { camera.start(); });
    EXPECT_FALSE(camera.running());
    camera.releaseStarts();
    starter.join();
    EXPECT_TRUE(camera.running());
}

}  // namespace
