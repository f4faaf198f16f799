// Opaque pictures drawn by replacing the pixels beneath must look exactly as if blended over them.
#include "platform/graphics/OpaqueImageDrawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/graphics/ImageCompare.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Pixels.h"

namespace {

using graphics::Color;
using graphics::Rect;

// Makes a varied picture of one uniform alpha. Colours are premultiplied, so no channel may exceed
// `alpha`: with alpha 200 and i = 5, v is 185 * 200 / 255 = 145, giving red 145, green 200 - 72 =
// 128 and blue 48.
std::shared_ptr<graphics::Image> picture(int w, int h, std::uint32_t alpha) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
    for (int i = 0; i < w * h; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(i * 37 % 256) * alpha / 255;
        px[static_cast<std::size_t>(i)] = alpha << 24 | v << 16 | (alpha - v / 2) << 8 | v / 3;
    }
    return graphics::Image::fromARGB32(w, h, w * 4, px.data());
}

TEST(OpaqueImageDrawingTest, OpacityOfAPicture) {
    EXPECT_TRUE(graphics::isOpaque(*picture(8, 6, 255)));
    EXPECT_FALSE(graphics::isOpaque(*picture(8, 6, 200)));
}

TEST(OpaqueImageDrawingTest, SamePixelsAsBlendingOverInEveryPlacement) {
    const auto frame = picture(64, 48, 255);
    struct Case {
        const char* name;
        Rect dest;
        double turn;
        bool roundedClip;
    };
    // At scale 2 the edge 3.5 falls on pixel 7, but 2.25 falls on 4.5, so the second case has its
    // top and bottom edges in mid-pixel. There, and along turned or rounded edges, what lies
    // beneath must show through in part.
    const Case cases[] = {{"whole points", {4, 4, 40, 60}, 0, false},
                          {"fractional edges", {3.5f, 2.25f, 40.5f, 61}, 0, false},
                          {"turned", {10, 10, 30, 40}, std::numbers::pi / 7, false},
                          {"rounded clip", {4, 4, 40, 60}, 0, true}};
    for (const auto& c : cases) {
        auto draw = [&](bool opaquePath) {
            graphics::ImageContext target({50, 70}, false, 2.0);
            auto& ctx = target.context();
            ctx.fillRect({0, 0, 50, 70}, Color{0.2, 0.4, 0.9, 0.6});  // something beneath to keep or cover
            if (c.roundedClip) ctx.clipToRoundedRect({4, 4, 40, 60}, 12);
            // Turns about the middle of the 50 x 70 target. The clip was set before this, so it
            // does not turn with the picture.
            ctx.translate(25, 35), ctx.rotate(static_cast<float>(c.turn)), ctx.translate(-25, -35);
            if (opaquePath)
                graphics::drawOpaqueImageAspectFill(ctx, *frame, c.dest);
            else
                ctx.drawImageAspectFill(*frame, c.dest);
            return target.image();
        };
        auto blended = draw(false), replaced = draw(true);
        double worst = 0;
        for (int y = 0; y < blended->pixelHeight(); ++y)
            for (int x = 0; x < blended->pixelWidth(); ++x) {
                const auto a = blended->pixelAt(x, y), b = replaced->pixelAt(x, y);
                // Colours are weighted by alpha, so a difference counts by what it adds to the
                // picture.
                worst = std::max({worst, std::abs(a.alpha - b.alpha), std::abs(a.red * a.alpha - b.red * b.alpha),
                                  std::abs(a.green * a.alpha - b.green * b.alpha)});
            }
        // Allows for rounding in 8-bit channels: two steps pass, three fail.
        EXPECT_LE(worst, 2.5 / 255) << c.name;
    }
}

}  // namespace
