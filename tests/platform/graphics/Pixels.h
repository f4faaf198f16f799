#pragma once
// Helpers for checking drawn pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"

namespace pixels {

// Compares a pixel with a colour, component by component, within `tolerance`.
inline ::testing::AssertionResult near(const graphics::Image& image, int x, int y, graphics::Color want,
                                       double tolerance = 0.02) {
    const graphics::Color got = image.pixelAt(x, y);
    const bool close = std::abs(got.alpha - want.alpha) <= tolerance &&
                       (want.alpha == 0 ||
                        (std::abs(got.red - want.red) <= tolerance && std::abs(got.green - want.green) <= tolerance &&
                         std::abs(got.blue - want.blue) <= tolerance));
    if (close) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is rgba(" << got.red << ", " << got.green
                                         << ", " << got.blue << ", " << got.alpha << "), want rgba(" << want.red << ", "
                                         << want.green << ", " << want.blue << ", " << want.alpha << ")";
}

inline double alphaAt(const graphics::Image& image, int x, int y) { return image.pixelAt(x, y).alpha; }

// The smallest pixel rectangle holding every pixel with alpha above `threshold`: {minX, minY, maxX, maxY}, or
// all -1 when there is none.
struct Box {
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    bool empty() const { return minX < 0; }
    double midX() const { return (minX + maxX + 1) / 2.0; }
    double midY() const { return (minY + maxY + 1) / 2.0; }
};

inline Box inkBox(const graphics::Image& image, double threshold = 0.5) {
    Box box;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (alphaAt(image, x, y) > threshold) {
                if (box.empty()) box = {x, y, x, y};
                box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
            }
    return box;
}

}  // namespace pixels
