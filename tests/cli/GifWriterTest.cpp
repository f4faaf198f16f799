// The animated GIF writer, read back by an independent decoder: pictures, timing, partial frames.
#include "cli/GifWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "cli/GifDecoder.h"

namespace {

using cli::GifWriter;

// Colours the palette holds exactly and the dither cannot move off (opaque ARGB32 / 0xRRGGBB).
constexpr std::uint32_t kPure[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::vector<std::uint32_t> argb() const {
        std::vector<std::uint32_t> out(pixels);
        for (auto& p : out) p |= 0xFF000000u;
        return out;
    }
};

Picture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    for (auto& px : p.pixels) px = kPure[random() % 5];
    return p;
}

class GifWriterTest : public ::testing::Test {
protected:
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("trelvo-gif-" + std::to_string(::getpid()) + ".gif");
    void TearDown() override { std::filesystem::remove(path); }
};

// What a picture shows written alone, as the first frame of a file of its own.
std::vector<std::uint32_t> shownAlone(const std::filesystem::path& beside, const Picture& picture) {
    const auto alone = beside.string() + ".alone.gif";
    {
        GifWriter gif(alone, picture.width, picture.height);
        gif.addFrame(picture.argb().data(), picture.width * 4, 10);
        gif.finish();
    }
    auto canvas = testing_support::decodeGif(alone).frames.at(0).canvas;
    std::filesystem::remove(alone);
    return canvas;
}

TEST_F(GifWriterTest, FramesReadBackAsWrittenAndLoopForEver) {
    // Noise is the worst case for LZW: it fills the code table many times over, so the table resets too.
    const auto first = noise(97, 61, 1), second = noise(97, 61, 2);
    {
        GifWriter gif(path, 97, 61);
        gif.addFrame(first.argb().data(), 97 * 4, 10);
        gif.addFrame(second.argb().data(), 97 * 4, 10);
        gif.finish();
    }
    const auto decoded = testing_support::decodeGif(path.string());
    EXPECT_EQ(decoded.width, 97);
    EXPECT_EQ(decoded.height, 61);
    EXPECT_EQ(decoded.loopCount, 0);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].canvas, first.pixels);
    EXPECT_EQ(decoded.frames[1].canvas, second.pixels);
    EXPECT_EQ(decoded.frames[0].delay, 10);
}

TEST_F(GifWriterTest, WritesOnlyWhatChangedAndLengthensUnchangedFrames) {
    auto picture = noise(40, 30, 3);
    auto changed = picture;
    for (int y = 10; y < 14; ++y)
        for (int x = 5; x < 9; ++x) changed.pixels[static_cast<std::size_t>(y * 40 + x)] ^= 0xFFFFFF;
    {
        GifWriter gif(path, 40, 30);
        gif.addFrame(picture.argb().data(), 40 * 4, 10);
        gif.addFrame(picture.argb().data(), 40 * 4, 10);  // the same picture: the first frame shows longer
        gif.addFrame(changed.argb().data(), 40 * 4, 10);
        gif.addFrame(changed.argb().data(), 40 * 4, 5);
        gif.finish();
    }
    const auto decoded = testing_support::decodeGif(path.string());
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].delay, 20);
    EXPECT_EQ(decoded.frames[1].delay, 15);
    EXPECT_EQ(decoded.frames[1].canvas, changed.pixels);
    EXPECT_EQ(decoded.frames[1].left, 5);
    EXPECT_EQ(decoded.frames[1].top, 10);
    EXPECT_EQ(decoded.frames[1].width, 4);
    EXPECT_EQ(decoded.frames[1].height, 4);
}

TEST_F(GifWriterTest, AStillScreenLongerThanOneFrameCanHoldKeepsItsWholeTime) {
    const auto picture = noise(8, 8, 4);
    {
        GifWriter gif(path, 8, 8);
        for (int i = 0; i < 7000; ++i) gif.addFrame(picture.argb().data(), 8 * 4, 10);  // 700 s
        gif.finish();
    }
    const auto decoded = testing_support::decodeGif(path.string());
    int total = 0;
    for (auto& f : decoded.frames) {
        total += f.delay;
        EXPECT_EQ(f.canvas, picture.pixels);
    }
    EXPECT_EQ(total, 70000);
}

TEST_F(GifWriterTest, SmoothColoursStayWithinOnePaletteStep) {
    // A grey ramp and a colour gradient, premultiplied with full alpha, with row padding in the stride.
    const int width = 64, height = 16, stride = (width + 3) * 4;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride / 4 * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 4), w = static_cast<std::uint32_t>(y * 16);
            pixels[static_cast<std::size_t>(y * stride / 4 + x)] =
                0xFF000000u | v << 16 | (y < 8 ? v : w) << 8 | (255 - v);
        }
    {
        GifWriter gif(path, width, height);
        gif.addFrame(pixels.data(), stride, 10);
        gif.finish();
    }
    const auto decoded = testing_support::decodeGif(path.string());
    ASSERT_EQ(decoded.frames.size(), 1u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto want = pixels[static_cast<std::size_t>(y * stride / 4 + x)];
            const auto got = decoded.frames[0].canvas[static_cast<std::size_t>(y * width + x)];
            for (int shift : {16, 8, 0}) {
                const int a = static_cast<int>((want >> shift) & 0xFF), b = static_cast<int>((got >> shift) & 0xFF);
                EXPECT_LE(std::abs(a - b), 51) << x << "," << y;
            }
        }
}

TEST_F(GifWriterTest, ShadesThatDriftAreRedrawnOnlyOnceTheyMoveBeyondTheTolerance) {
    auto grey = [](std::uint32_t v) { return std::vector<std::uint32_t>(16 * 16, 0xFF000000u | v << 16 | v << 8 | v); };
    {
        GifWriter gif(path, 16, 16);
        for (std::uint32_t v = 100; v <= 110; v += 2) gif.addFrame(grey(v).data(), 16 * 4, 10);  // within 12 of 100
        gif.addFrame(grey(114).data(), 16 * 4, 10);
        gif.finish();
    }
    const auto decoded = testing_support::decodeGif(path.string());
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].delay, 60);
    // Each shown within a step of the grey ramp (255 / 40) of the colour it was drawn for.
    for (auto [frame, v] : {std::pair{0, 100}, std::pair{1, 114}})
        for (auto px : decoded.frames[static_cast<std::size_t>(frame)].canvas) {
            EXPECT_EQ(px >> 16, px & 0xFF);  // a grey stays grey
            EXPECT_LE(std::abs(static_cast<int>(px & 0xFF) - v), 7) << frame;
        }
}

// A screen changing into one that differs from it by less than the tolerance (a dimmed overlay over a screen's
// read-outs): while the change goes on, pixels may keep what they showed, but once the new picture holds still
// it must show exactly as it would on its own, with no ghost of the one before.
TEST_F(GifWriterTest, AStillAfterATransitionShowsTheNewPictureWithoutGhosts) {
    const int w = 24, h = 16;
    const auto before = noise(w, h, 5);
    auto after = before;
    for (std::size_t i = 0; i < after.pixels.size(); ++i) {
        auto& px = after.pixels[i];
        // Pure colours moved by up to the tolerance towards grey, or left alone.
        const std::uint32_t step = static_cast<std::uint32_t>(i % 13);
        auto towards = [step](std::uint32_t c) { return c > 127 ? c - step : c + step; };
        px = towards(px >> 16) << 16 | towards((px >> 8) & 0xFF) << 8 | towards(px & 0xFF);
    }
    auto blend = [&](int eighths) {
        Picture p{w, h, before.pixels};
        for (std::size_t i = 0; i < p.pixels.size(); ++i) {
            std::uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                const int a = static_cast<int>((before.pixels[i] >> shift) & 0xFF),
                          b = static_cast<int>((after.pixels[i] >> shift) & 0xFF);
                out |= static_cast<std::uint32_t>(a + (b - a) * eighths / 8) << shift;
            }
            p.pixels[i] = out;
        }
        return p;
    };
    {
        GifWriter gif(path, w, h);
        gif.addFrame(before.argb().data(), w * 4, 10);
        for (int eighths = 1; eighths <= 8; ++eighths) gif.addFrame(blend(eighths).argb().data(), w * 4, 10);
        gif.addFrame(after.argb().data(), w * 4, 10);  // the transition is over: the same picture again
        gif.finish();
    }
    const auto truth = shownAlone(path, after);
    const auto decoded = testing_support::decodeGif(path.string());
    ASSERT_FALSE(decoded.frames.empty());
    EXPECT_EQ(decoded.frames.back().canvas, truth);
}

// The tolerance holds channel by channel, up or down, at every place of a row (its end too): a move of 12 keeps
// what the pixel shows while the screen moves, a move of 13 redraws it at once. A mid grey moved in one channel
// is no longer a grey, so a redrawn pixel always shows another palette entry.
TEST_F(GifWriterTest, TheToleranceHoldsForEachChannelEitherWayAcrossARow) {
    const int w = 23, h = 8;
    const Picture first{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0x808080)};
    Picture moved = first;
    auto moveOf = [](int x) { return (x % 2 ? 13 : 12) * (x % 4 < 2 ? 1 : -1); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int shift = 8 * ((x / 4 + y) % 3);
            auto& px = moved.pixels[static_cast<std::size_t>(y * w + x)];
            const int channel = static_cast<int>((px >> shift) & 0xFF) + moveOf(x);
            px = (px & ~(0xFFu << shift)) | static_cast<std::uint32_t>(channel) << shift;
        }
    {
        GifWriter gif(path, w, h);
        gif.addFrame(first.argb().data(), w * 4, 10);
        gif.addFrame(moved.argb().data(), w * 4, 10);
        gif.addFrame(first.argb().data(), w * 4, 10);  // moving on: the pixels of 12 are still not drawn
        gif.finish();
    }
    const auto redrawn = shownAlone(path, moved);
    const auto decoded = testing_support::decodeGif(path.string());
    ASSERT_GE(decoded.frames.size(), 2u);
    const auto& start = decoded.frames[0].canvas;
    const auto& second = decoded.frames[1].canvas;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto i = static_cast<std::size_t>(y * w + x);
            ASSERT_NE(redrawn[i], start[i]);
            EXPECT_EQ(second[i], std::abs(moveOf(x)) == 12 ? start[i] : redrawn[i]) << x << "," << y;
        }
}

// Frames of random colours (greys on both sides of the tint limit among them) whose pixels hold still, drift within
// the tolerance, settle, or jump, with a top byte that is not part of the colour.
std::vector<std::vector<std::uint32_t>> driftingFrames(int w, int h, int frames) {
    std::mt19937 random(7);
    std::vector<std::vector<std::uint32_t>> pictures;
    std::vector<std::uint32_t> now(static_cast<std::size_t>(w * h));
    for (auto& px : now) px = random() & 0xFFFFFFu;
    for (int f = 0; f < frames; ++f) {
        for (auto& px : now) {
            const unsigned kind = random() % 8;
            if (kind == 0) {
                px = random() & 0xFFFFFFu;  // jumps
            } else if (kind == 1) {
                const auto v = static_cast<std::uint32_t>(random() % 256), d = static_cast<std::uint32_t>(random() % 9);
                px = v << 16 | std::min(255u, v + d) << 8 | (v > d ? v - d : 0);  // a grey or nearly one
            } else if (kind < 5) {
                const int shift = 8 * static_cast<int>(random() % 3);  // drifts a little in one channel
                const int c =
                    std::clamp(static_cast<int>((px >> shift) & 0xFF) + static_cast<int>(random() % 27) - 13, 0, 255);
                px = (px & ~(0xFFu << shift)) | static_cast<std::uint32_t>(c) << shift;
            }  // otherwise holds still
        }
        std::vector<std::uint32_t> argb(now);
        for (auto& px : argb) px |= (random() & 0xFFu) << 24;
        pictures.push_back(argb);
    }
    return pictures;
}

// Every value of each channel, every grey of each sum and both sides of the tint limit, each at all 16 places of
// the dither pattern (a value on four columns, bands of four rows), drawn over black and over white so every
// pixel is drawn for its own colour once at least.
std::vector<std::vector<std::uint32_t>> everyValueFrames(int w, int h) {
    auto rgb = [](int r, int g, int b) {
        auto c = [](int v) { return static_cast<std::uint32_t>(std::min(v, 255)); };
        return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
    };
    std::vector<std::uint32_t> sweep(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = x / 4;
            const std::uint32_t bands[] = {rgb(v, 255 - v, 128), rgb(64, v, 255 - v), rgb(255 - v, 192, v),
                                           rgb(v, v, v),         rgb(v, v, v + 1),    rgb(v, v + 1, v + 1),
                                           rgb(v, v + 6, v),     rgb(v + 7, v, v)};
            sweep[static_cast<std::size_t>(y * w + x)] = bands[y / 4 % 8];
        }
    const std::vector<std::uint32_t> black(sweep.size(), 0xFF000000u), white(sweep.size(), 0xFFFFFFFFu);
    return {black, sweep, white, sweep};
}

// The AVX2 and AVX-512 loops against the portable ones, byte for byte, with rows not a multiple of eight or sixteen
// wide too.
TEST_F(GifWriterTest, TheVectorLoopsWriteWhatThePortableOnesWrite) {
    const struct {
        const char* what;
        int w, h;
        std::vector<std::vector<std::uint32_t>> pictures;
    } cases[] = {
        {"pixels that hold still, drift, settle or jump", 61, 19, driftingFrames(61, 19, 12)},
        {"every value at every dither place", 1024, 32, everyValueFrames(1024, 32)},
    };
    using Loops = GifWriter::Loops;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto written = [&](Loops widest) {
            {
                GifWriter gif(path, c.w, c.h);
                gif.useLoopsUpTo(widest);
                for (const auto& picture : c.pictures) gif.addFrame(picture.data(), c.w * 4, 10);
                gif.finish();
            }
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const auto portable = written(Loops::Portable);
        EXPECT_GT(portable.size(), 1000u);
        EXPECT_TRUE(written(Loops::Avx2) == portable) << "AVX2";
        EXPECT_TRUE(written(Loops::Avx512) == portable) << "AVX-512";
    }
}

TEST_F(GifWriterTest, AFileThatCannotBeOpenedIsAnError) {
    EXPECT_THROW(GifWriter("/nonexistent-folder/a.gif", 4, 4), std::runtime_error);
}

}  // namespace
