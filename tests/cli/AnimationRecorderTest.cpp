// The screen recorder: the frames it encodes on its own thread make the file that encoding them one by one makes.
#include "cli/AnimationRecorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/GifDecoder.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "support/ScratchFolder.h"
#include "support/SimPhone.h"

namespace {

using cli::AnimationRecorder;

// The screen as the recorder sees it, rows without padding.
std::vector<std::uint32_t> screenPixels() {
    const auto screen = ui::Compositor::renderScreen(AnimationRecorder::kScale);
    auto* surface = screen->cairoSurface();
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * width, data + y * cairo_image_surface_get_stride(surface), width * 4u);
    return pixels;
}

TEST(AnimationRecorderTest, WritesEveryFrameCapturedAsEncodingEachInTurnWould) {
    testing_support::SimPhone phone;  // 320 x 480 points
    testing_support::ScratchFolder dir;
    auto window = std::make_shared<ui::Window>(graphics::Rect(0, 0, 320, 480));
    auto band = std::make_shared<ui::View>(graphics::Rect(0, 0, 320, 40));
    window->addSubview(band);
    ui::Application::sharedApplication().setKeyWindow(window);

    // Many more frames than may wait for the encoder, and nothing else done between captures, so they run ahead
    // of it and the last ones are still waiting when the recording finishes. Each frame differs from the one
    // before; the screens are kept, and encoded one by one afterwards.
    constexpr int kFrames = 60;
    const auto recorded = dir / "recorded.gif", oneByOne = dir / "one-by-one.gif";
    std::vector<std::vector<std::uint32_t>> screens;
    {
        AnimationRecorder recorder(recorded, 320, 480);
        for (int i = 0; i < kFrames; ++i) {
            window->setBackgroundColor(graphics::Color{(i % 7) / 6.0, (i % 3) / 2.0, (i % 11) / 10.0, 1});
            band->setFrame(graphics::Rect(0, static_cast<float>((i * 37) % 440), 320, 40));
            band->setBackgroundColor(graphics::Color{1 - (i % 5) / 4.0, 0.5, (i % 2) * 1.0, 1});
            recorder.capture();
            screens.push_back(screenPixels());
        }
        recorder.finish();
    }
    cli::GifWriter direct(oneByOne, 240, 360);
    for (const auto& screen : screens)
        direct.addFrame(screen.data(), 240 * 4, 100 / AnimationRecorder::kFramesPerSecond);
    direct.finish();

    const auto gif = testing_support::decodeGif(recorded.string());
    EXPECT_EQ(gif.frames.size(), static_cast<std::size_t>(kFrames));
    EXPECT_TRUE(testing_support::readAll(recorded) == testing_support::readAll(oneByOne)) << "the files differ";
}

TEST(AnimationRecorderTest, ARecorderThatDoesNotFinishLeavesNoFile) {
    testing_support::SimPhone phone;
    testing_support::ScratchFolder dir;
    auto window = std::make_shared<ui::Window>(graphics::Rect(0, 0, 320, 480));
    ui::Application::sharedApplication().setKeyWindow(window);
    {
        AnimationRecorder recorder(dir / "run.gif", 320, 480);
        for (int i = 0; i < 20; ++i) {
            window->setBackgroundColor(graphics::Color{i / 20.0, 0, 0, 1});
            recorder.capture();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
