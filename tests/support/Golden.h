#pragma once
// Golden-frame checks: a rendered picture compared with tests/data/golden/<name>.png.
//
// Pixels are compared by their premultiplied channels (0..255). A pixel differs when any channel is off
// by more than `perChannel`; the check fails when more than `maxDifferingShare` of the pixels differ, or
// the sizes differ. On a failure the actual picture and a diff picture (differing pixels red over a faded
// grey copy of the golden) are written to golden-output/ beside the test program (or to
// $TRELVO_GOLDEN_OUTPUT) and their paths reported.
//
// With TRELVO_UPDATE_GOLDENS=1 in the environment the picture is written as the new golden instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace testing_support {

struct GoldenTolerance {
    int perChannel = 2;
    double maxDifferingShare = 0.0;
};

namespace golden_detail {

inline std::filesystem::path goldenPath(const std::string& name) {
    return std::filesystem::path(TRELVO_TEST_DATA) / "golden" / (name + ".png");
}

// Beside the test program in the build tree, never in the sources, whatever the working directory.
inline std::filesystem::path outputFolder() {
    const char* custom = std::getenv("TRELVO_GOLDEN_OUTPUT");
    if (custom && *custom) return custom;
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::current_path() : program.parent_path()) / "golden-output";
}

inline bool updating() {
    const char* v = std::getenv("TRELVO_UPDATE_GOLDENS");
    return v && std::string(v) == "1";
}

// Premultiplied channels 0..255: a, r, g, b.
inline std::array<int, 4> channels(const graphics::Image& image, int x, int y) {
    const graphics::Color c = image.pixelAt(x, y);
    auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {q(c.alpha), q(c.red * c.alpha), q(c.green * c.alpha), q(c.blue * c.alpha)};
}

inline std::uint32_t argb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Writes `image` as `file` under the output folder; returns the path, or an empty path when it could not.
inline std::filesystem::path writeOutput(const graphics::Image& image, const std::string& file) {
    std::error_code ec;
    const auto folder = outputFolder();
    std::filesystem::create_directories(folder, ec);
    const auto path = folder / file;
    return image.writePNG(path) ? std::filesystem::absolute(path) : std::filesystem::path{};
}

}  // namespace golden_detail

inline void expectMatchesGolden(const graphics::Image& actual, const std::string& name, GoldenTolerance tolerance = {},
                                const char* callerFile = __builtin_FILE(), int callerLine = __builtin_LINE()) {
    namespace gd = golden_detail;
    const auto path = gd::goldenPath(name);
    if (gd::updating()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!actual.writePNG(path))
            ADD_FAILURE_AT(callerFile, callerLine) << "could not write golden " << path;
        else
            std::cout << "[ golden ] wrote " << path << "\n";
        return;
    }
    const auto golden = graphics::Image::fromPNG(path);
    if (!golden) {
        const auto written = gd::writeOutput(actual, name + ".actual.png");
        ADD_FAILURE_AT(callerFile, callerLine)
            << "no golden " << path << " (run with TRELVO_UPDATE_GOLDENS=1 to create it); actual picture: " << written;
        return;
    }
    const int w = actual.pixelWidth(), h = actual.pixelHeight();
    if (golden->pixelWidth() != w || golden->pixelHeight() != h) {
        const auto written = gd::writeOutput(actual, name + ".actual.png");
        ADD_FAILURE_AT(callerFile, callerLine)
            << "golden " << name << " is " << golden->pixelWidth() << "x" << golden->pixelHeight()
            << " pixels, the picture " << w << "x" << h << "; actual picture: " << written;
        return;
    }
    std::vector<std::uint32_t> diff(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    long differing = 0;
    int worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto a = gd::channels(actual, x, y), g = gd::channels(*golden, x, y);
            int off = 0;
            for (int i = 0; i < 4; ++i)
                off = std::max(off, std::abs(a[static_cast<std::size_t>(i)] - g[static_cast<std::size_t>(i)]));
            worst = std::max(worst, off);
            const bool differs = off > tolerance.perChannel;
            if (differs && differing++ == 0) firstX = x, firstY = y;
            const int grey = (g[1] + g[2] + g[3]) / 3 / 4 + 160;
            diff[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                differs ? gd::argb(255, 255, 0, 0) : gd::argb(255, grey, grey, grey);
        }
    const double share = static_cast<double>(differing) / (static_cast<double>(w) * h);
    if (share <= tolerance.maxDifferingShare) return;
    const auto actualPath = gd::writeOutput(actual, name + ".actual.png");
    const auto diffImage = graphics::Image::fromARGB32(w, h, w * 4, diff.data(), actual.scale());
    const auto diffPath = diffImage ? gd::writeOutput(*diffImage, name + ".diff.png") : std::filesystem::path{};
    std::ostringstream message;
    message << "picture differs from golden " << path << ": " << differing << " pixels (" << share * 100
            << "%) off by more than " << tolerance.perChannel << ", the first at (" << firstX << ", " << firstY
            << "), the worst by " << worst << "; actual: " << actualPath << ", diff: " << diffPath;
    ADD_FAILURE_AT(callerFile, callerLine) << message.str();
}

}  // namespace testing_support
