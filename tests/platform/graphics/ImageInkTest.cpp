// A picture drawn in a transparent image context knows where its ink is, and drawing it leaves alone the pixels
// its ink cannot reach. That must change no byte: each case draws the picture and a copy of it that knows
// nothing of its ink over the same opaque backdrop, and compares the two.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SameBytes.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

using graphics::Color;
using graphics::Image;
using graphics::ImageContext;
using graphics::Rect;
using graphics::Size;

namespace {

constexpr float kW = 200, kH = 300;

// A guide-like picture: a gradient road narrowing upwards, a few marks, and a dot at each corner, where the
// filter's padding at the picture's edges comes in.
std::shared_ptr<Image> guide(double scale) {
    ImageContext picture({kW, kH}, false, scale);
    auto& ctx = picture.context();
    const float colours[] = {1, 0, 0, 0.3f, 0, 1, 0, 0.8f};
    const graphics::Gradient road(graphics::ColorSpace::deviceRGB(), colours, nullptr, 2);
    ctx.saveGState();
    ctx.moveToPoint(40, kH);
    ctx.addLineToPoint(95.3f, 140);
    ctx.addLineToPoint(104.7f, 140);
    ctx.addLineToPoint(170, kH);
    ctx.clip();
    ctx.drawLinearGradient(road, {0, 0}, {0, kH}, 0);
    ctx.restoreGState();
    ctx.setStrokeColor(Color::yellowColor());
    for (int i = 0; i < 3; ++i) {
        ctx.moveToPoint(30, 60.5f + 20.0f * static_cast<float>(i));
        ctx.addLineToPoint(80.25f, 60.5f + 20.0f * static_cast<float>(i));
    }
    ctx.strokePath();
    for (const auto& dot :
         {Rect(0, 0, 2, 2), Rect(kW - 1.5f, 0, 1.5f, 3), Rect(0, kH - 2, 3, 2), Rect(kW - 2, kH - 2, 2, 2)})
        ctx.fillRect(dot, Color{0.2, 0.4, 1, 0.6});
    return picture.image();
}

std::shared_ptr<Image> withoutInk(const Image& image) {
    auto* s = image.cairoSurface();
    cairo_surface_flush(s);
    return Image::fromARGB32(image.pixelWidth(), image.pixelHeight(), cairo_image_surface_get_stride(s),
                             reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s)), image.scale());
}

same_bytes::Picture drawnOverBackdrop(const Image& image, Rect dest, double scale) {
    ImageContext target({kW + 40, kH + 40}, true, scale);
    auto& ctx = target.context();
    for (int i = 0; i < 12; ++i)  // a backdrop of overlapping translucent bands
        ctx.fillRect({0, 27.0f * static_cast<float>(i), kW + 40, 40},
                     Color{0.1 * (i % 5), 0.3, 1 - 0.07 * i, 0.5 + 0.04 * i});
    ctx.drawImage(image, dest);
    return same_bytes::pictureOf(target.image()->cairoSurface());
}

struct Case {
    std::string name;
    double pictureScale, targetScale;
    Rect dest;
};

}  // namespace

TEST(ImageInkTest, DrawingOnlyWhereTheInkReachesGivesTheSameBytes) {
    const Case cases[] = {
        {"one to one", 1, 1, {0, 0, kW, kH}},
        {"doubled, as the guide on a scale 2 screen", 1, 2, {0, 0, kW, kH}},
        {"doubled and moved by whole points", 1, 2, {13, 7, kW, kH}},
        {"quadrupled", 1, 4, {0, 0, kW, kH}},
        {"halved", 2, 1, {0, 0, kW, kH}},
        {"a scale of 3", 1, 3, {0, 0, kW, kH}},
        {"moved by a fraction of a pixel", 1, 2, {0.3f, 0.55f, kW, kH}},
        {"stretched", 1, 2, {0, 0, kW * 1.25f, kH * 0.8f}},
        {"cut by the target's edge", 1, 2, {-60, -90, kW, kH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = guide(c.pictureScale);
        ASSERT_NE(picture->inkBoxes(), nullptr);
        EXPECT_TRUE(same_bytes::same(drawnOverBackdrop(*picture, c.dest, c.targetScale),
                                     drawnOverBackdrop(*withoutInk(*picture), c.dest, c.targetScale)));
    }
}

TEST(ImageInkTest, InkIsKnownOnlyForTransparentStarts) {
    ImageContext clear({10, 10}, false, 1.0);
    EXPECT_TRUE(clear.image()->inkBoxes()->empty()) << "nothing drawn yet";
    clear.context().fillRect({2, 3, 1, 1}, Color::redColor());
    const auto dot = clear.image();
    const auto* ink = dot->inkBoxes();
    ASSERT_EQ(ink->size(), 1u);
    EXPECT_LE((*ink)[0].x0, 2);
    EXPECT_GE((*ink)[0].x1, 3);
    ImageContext opaque({10, 10}, true, 1.0);
    EXPECT_EQ(opaque.image()->inkBoxes(), nullptr);
}
