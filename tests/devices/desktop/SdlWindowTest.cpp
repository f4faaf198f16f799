// The window shows each frame's damaged rectangle 1:1 and only it, whatever the rectangle's place, and
// shows the last frame again when it is resized. SDL's offscreen driver stands in for a display: its
// window surface is memory of the same 32-bit format as X11's.
#include "devices/desktop/SdlWindow.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

namespace {

constexpr int kWidth = 40, kHeight = 30;  // points, at scale 2

// The window's surface as 0xRRGGBB values, `width` x `height`.
std::vector<std::uint32_t> shown(const desktop::SdlWindow& window, int& width, int& height) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.handle());
    std::vector<std::uint32_t> pixels;
    if (!surface) return pixels;
    width = surface->w;
    height = surface->h;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Uint8 r = 0, g = 0, b = 0;
            const auto* row =
                static_cast<const unsigned char*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
            pixels.push_back(static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b);
        }
    return pixels;
}

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void TearDown() override { ::unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(SdlWindowTest, EachFrameShowsOnlyItsDamagedRectangle) {
    desktop::SdlWindow window("test", kWidth, kHeight, 2);
    const int w = 2 * kWidth, h = 2 * kHeight;
    // Rows padded past the screen's width, as a composed picture's may be.
    const int stride = (w + 3) * 4;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride / 4) * h, 0xFF102030u);
    const device::Frame frame{pixels.data(), w, h, stride, 2};
    window.present(frame, {0, 0, w, h});
    int sw = 0, sh = 0;
    ASSERT_EQ(shown(window, sw, sh), std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, 0x102030u));
    ASSERT_EQ(sw, w);
    ASSERT_EQ(sh, h);

    struct Case {
        device::PixelRect damaged, expected;  // expected: the damaged part inside the screen
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 1, 1}},                  // one pixel at the corner
        {{17, 9, 30, 11}, {17, 9, 30, 11}},            // inside, columns as well as rows
        {{w - 5, h - 4, 5, 4}, {w - 5, h - 4, 5, 4}},  // the far corner
        {{-3, 50, w + 10, 30}, {0, 50, w, h - 50}},    // overhanging the edges: clipped
        {{10, 10, 0, 5}, {}},                          // empty
    };
    std::uint32_t colour = 0xFF000000u;
    for (const auto& c : cases) {
        const auto before = shown(window, sw, sh);
        // Every pixel of the frame changes, but only the damaged ones are to be shown.
        colour += 0x00030507u;
        std::fill(pixels.begin(), pixels.end(), colour);
        window.present(frame, c.damaged);
        const auto after = shown(window, sw, sh);
        const auto& e = c.expected;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height;
                const auto i = static_cast<std::size_t>(y * w + x);
                ASSERT_EQ(after[i], inside ? (colour & 0xFFFFFFu) : before[i])
                    << "damaged " << c.damaged.x << "," << c.damaged.y << " " << c.damaged.width << "x"
                    << c.damaged.height << " at " << x << "," << y;
            }
    }
}

TEST_F(SdlWindowTest, AResizedWindowShowsTheLastFrameScaledToFitAndThen1To1Again) {
    desktop::SdlWindow window("test", kWidth, kHeight, 2);
    const int w = 2 * kWidth, h = 2 * kHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y * w + x)] = x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    window.present({pixels.data(), w, h, w * 4, 2}, {0, 0, w, h});

    SDL_SetWindowSize(window.handle(), 2 * w, 4 * h);  // taller than the screen's shape: bands above and below
    window.redraw();
    int sw = 0, sh = 0;
    auto big = shown(window, sw, sh);
    ASSERT_EQ(sw, 2 * w);
    ASSERT_EQ(sh, 4 * h);
    const auto at = [&](int x, int y) { return big[static_cast<std::size_t>(y * sw + x)]; };
    EXPECT_EQ(at(w / 2, 2 * h), 0xFF0000u) << "the left half, twice as large";
    EXPECT_EQ(at(3 * w / 2, 2 * h), 0x0000FFu);
    EXPECT_EQ(at(w, 2), 0x000000u) << "black above";

    SDL_SetWindowSize(window.handle(), w, h);
    window.redraw();
    const auto back = shown(window, sw, sh);
    ASSERT_EQ(sw, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(back[static_cast<std::size_t>(y * w + x)],
                      pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFFu);
}

TEST_F(SdlWindowTest, ALentSurfaceShowsWhatIsWrittenIntoItUntilAResizeLosesIt) {
    desktop::SdlWindow window("test", kWidth, kHeight, 2);
    const int w = 2 * kWidth, h = 2 * kHeight;
    EXPECT_EQ(window.frameMemory(w + 1, h).pixels, nullptr) << "not the screen's size";
    const auto memory = window.frameMemory(w, h);
    ASSERT_NE(memory.pixels, nullptr) << "the offscreen surface takes the screen's rows as they are";
    std::vector<std::uint32_t> pattern;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            pattern.push_back(static_cast<std::uint32_t>(x * 3) << 16 | static_cast<std::uint32_t>(y * 4));
            reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(memory.pixels) +
                                             static_cast<std::ptrdiff_t>(y) * memory.stride)[x] =
                0xFF000000u | pattern.back();
        }
    int lost = 0;
    window.onFrameLost([&] { ++lost; });
    window.present({memory.pixels, w, h, memory.stride, 2}, {0, 0, w, h});
    int sw = 0, sh = 0;
    EXPECT_EQ(shown(window, sw, sh), pattern);
    window.redraw();  // exposed: shown from the surface as it is
    EXPECT_EQ(shown(window, sw, sh), pattern);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(window.frameMemory(w, h).generation, memory.generation) << "still holds the frame";

    SDL_SetWindowSize(window.handle(), 2 * w, 2 * h);
    window.resized();
    EXPECT_EQ(lost, 1) << "the next frame is asked for";
    const auto big = shown(window, sw, sh);
    EXPECT_EQ(big, std::vector<std::uint32_t>(static_cast<std::size_t>(4 * w * h), 0u)) << "black until it comes";
    EXPECT_EQ(window.frameMemory(w, h).pixels, nullptr) << "not shown 1:1";

    SDL_SetWindowSize(window.handle(), w, h);
    window.resized();
    const auto again = window.frameMemory(w, h);
    ASSERT_NE(again.pixels, nullptr);
    EXPECT_NE(again.generation, memory.generation) << "to be written whole";
}

}  // namespace
