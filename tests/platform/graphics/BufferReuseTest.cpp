// Image contexts reuse their buffers: a reused buffer must start as a new one would, give the same bytes for
// the same drawing, and never be drawn on while an image taken from it is still alive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SameBytes.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/SurfacePool.h"
#include "support/SimPhone.h"

using graphics::Color;
using graphics::Context;
using graphics::ImageContext;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using same_bytes::Drawing;

namespace {

// Sizes in pixels. They divide evenly by the scale 2.5 used further down: 120 / 2.5 = 48 and 90 /
// 2.5 = 36 points.
constexpr int kW = 120, kH = 90;
// Two stops of four floats each, red at alpha 0.4 and blue at alpha 0.9. The count of 2 handed to
// each Gradient below must match this array.
const float kColours[] = {1, 0, 0, 0.4f, 0, 0, 1, 0.9f};

// Puts four translucent 2 by 2 squares on the diagonal, at (0, 0), (2, 2), (4, 4) and (6, 6), and
// leaves the rest transparent. Drawing it therefore has to blend as well as copy.
std::shared_ptr<graphics::Image> checkerImage() {
    ImageContext ctx(Size{8, 8}, false, 1.0);
    for (int i = 0; i < 4; ++i) ctx.context().fillRect(Rect(2.0f * i, 2.0f * i, 2, 2), Color{0.2, 0.8, 0.3, 0.8});
    return ctx.image();
}

// A named drawing. The name ends up in the failure trace, so it should tell the pictures apart.
struct Picture {
    std::string name;
    Drawing draw;
};

// One picture per kind of call, each reaching into a different part of the buffer.
std::vector<Picture> pictures() {
    // Made on the first call and kept until the program ends. The lambdas can use it without
    // capturing it because it is static, and its own small buffer stays in use throughout.
    static const auto image = checkerImage();
    const float dashes[] = {4, 3};
    return {
        {"fills and dashed strokes",
         [dashes](Context& g) {
             g.setFillColor(Color{0.9, 0.5, 0.1, 0.7});
             g.moveToPoint(3.3f, 80), g.addLineToPoint(40.7f, 5.2f), g.addLineToPoint(70, 85.5f);
             g.fillPath();
             g.setStrokeColor(Color::greenColor());
             g.setLineWidth(1.5f);
             g.setLineDash(1, dashes, 2);
             g.moveToPoint(60, 10.5f), g.addLineToPoint(115, 10.5f), g.addLineToPoint(100, 60);
             g.strokePath();
         }},
        {"rounded border and clear",
         [](Context& g) {
             g.fillRect(Rect(10, 10, 100, 70), Color::whiteColor());
             // The left edge at 30.5 runs through the middle of a pixel column, so clearing has to
             // deal with partly covered pixels too.
             g.clearRect(Rect(30.5f, 20, 20, 20));
             g.strokeRoundedRect(Rect(5, 50, 60, 35), 9, 3, Color{0.1, 0.1, 0.9, 0.6});
         }},
        {"clipped gradient",
         [](Context& g) {
             const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), kColours, nullptr, 2);
             // The save and restore keep the clip from outlasting this picture.
             g.saveGState();
             g.moveToPoint(20, 90), g.addLineToPoint(55, 30), g.addLineToPoint(65, 30), g.addLineToPoint(100, 90);
             g.clip();
             g.drawLinearGradient(gradient, Point{60, 0}, Point{60, 90}, 0);
             g.restoreGState();
         }},
        {"gradient everywhere",
         [](Context& g) {
             const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), kColours, nullptr, 2);
             // With no clip and both extensions on, the slanted gradient paints out to every edge
             // of the context, where the clipped one above touches only part of it.
             g.drawLinearGradient(
                 gradient, Point{0, 20}, Point{120, 70},
                 graphics::kGradientDrawsBeforeStartLocation | graphics::kGradientDrawsAfterEndLocation);
         }},
        {"images and a shadow",
         [](Context& g) {
             g.drawImage(*image, Rect(70.5f, 40, 30, 20), 0.7);
             g.drawImageAspectFill(*image, Rect(5, 5, 20, 40));
             g.drawShadowOf(*image, Point{40, 50}, 6, Color::blackColor(), 0.5);
         }},
        {"text",
         [](Context& g) {
             graphics::Font::boldSystemFont(19)->drawText(g, "Walk 42", Rect(8, 20, 104, 40), Color{0.2, 0.2, 0.2, 0.9},
                                                          1, true, false);
         }},
        {"transparency layer under a transform",
         [](Context& g) {
             // Moves the origin to the middle of the 120 by 90 context before turning, so that the
             // rotated rectangles stay around the centre. They overlap between x -10 and 10, where
             // the layer must count them once.
             g.translate(60, 45);
             g.rotate(0.4f);
             g.beginTransparencyLayer();
             g.fillRect(Rect(-40, -20, 50, 40), Color::redColor());
             g.fillRect(Rect(-10, -25, 50, 40), Color::blueColor());
             g.endTransparencyLayer(0.6);
         }},
    };
}

// The text among the pictures needs the session's text system.
class BufferReuseTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, since gtest makes a new fixture object
    // for each test.
    testing_support::SimPhone phone;
};

// Draws `previous` into a buffer and lets it go, so the next context of the same size gets that buffer.
cairo_surface_t* leaveBehind(bool opaque, const Drawing& previous, double scale = 1.0) {
    // The context is sized in points, so the pixel size is divided by the scale. At 2.5 that is 48
    // by 36 points, which comes back to 120 by 90 pixels, the same buffer size as at scale 1.
    ImageContext ctx(Size{static_cast<float>(kW / scale), static_cast<float>(kH / scale)}, opaque, scale);
    previous(ctx.context());
    // The caller gets a bare pointer without a reference and should only compare it. The temporary
    // image ends with this statement and the context with the function, which leaves the buffer
    // free for the next taker.
    return ctx.image()->cairoSurface();  // still alive: the pool holds it
}

// Draws each picture once into a new buffer, then again into a buffer each of the other pictures
// has used. Seven pictures give 42 ordered pairs, so 84 comparisons over both opacities.
TEST_F(BufferReuseTest, AReusedBufferDrawsTheSameBytesAsANewOne) {
    const auto all = pictures();
    for (const bool opaque : {false, true}) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(all[i].name + (opaque ? " (opaque)" : ""));
            // The reference has to come from a new buffer, so nothing from an earlier round may be
            // waiting in the pool.
            graphics::surface_pool::purge();
            const auto fresh = same_bytes::drawnInImageContext(kW, kH, opaque, all[i].draw);
            // Everything else first, so that whatever the previous pictures left behind is under this one.
            for (std::size_t j = 0; j < all.size(); ++j) {
                // A picture is not run after itself: its own leftovers could look like the
                // expected result and hide a buffer that was not cleared.
                if (j == i) continue;
                // Drops the buffer the reference drawing used, so that the one left behind by
                // picture j is the one the next context gets.
                graphics::surface_pool::purge();
                cairo_surface_t* buffer = leaveBehind(opaque, all[j].draw);
                ImageContext ctx(Size{kW, kH}, opaque, 1.0);
                all[i].draw(ctx.context());
                auto image = ctx.image();
                // Fatal on purpose: if another buffer was handed out, equal bytes below would say
                // nothing about reuse.
                ASSERT_EQ(image->cairoSurface(), buffer) << "the buffer was not reused";
                EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(image->cairoSurface()), fresh))
                    << "after " << all[j].name;
            }
        }
    }
}

// Draws nothing in the second context, so anything still visible comes from the previous picture.
// At scale 2.5 the pictures also run past the edge, as they are laid out for 120 by 90 points and
// the context has only 48 by 36.
TEST_F(BufferReuseTest, AReusedBufferStartsTransparentOrBlackEverywhere) {
    for (const double scale : {1.0, 2.5}) {
        for (const bool opaque : {false, true}) {
            SCOPED_TRACE(testing::Message() << (opaque ? "opaque" : "transparent") << " at scale " << scale);
            // The expected pixels count 120 by 90 at both scales. 0xff000000 is full alpha with no
            // colour, which is opaque black, and 0 is fully transparent.
            same_bytes::Picture blank{kW, kH, std::vector<std::uint32_t>(kW * kH, opaque ? 0xff000000 : 0)};
            for (const auto& previous : pictures()) {
                SCOPED_TRACE(previous.name);
                graphics::surface_pool::purge();
                cairo_surface_t* buffer = leaveBehind(opaque, previous.draw, scale);
                // The same size expressions as in leaveBehind(), so both contexts come to the same
                // pixel size and the buffer can match.
                ImageContext ctx(Size{static_cast<float>(kW / scale), static_cast<float>(kH / scale)}, opaque, scale);
                auto image = ctx.image();
                ASSERT_EQ(image->cairoSurface(), buffer);
                EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(image->cairoSurface()), blank));
            }
        }
    }
}

TEST_F(BufferReuseTest, AnImageStillAliveKeepsItsPixelsAndItsBuffer) {
    graphics::surface_pool::purge();
    // The context lives only inside the lambda, so from here on the image alone keeps the buffer
    // in use.
    auto red = [] {
        ImageContext ctx(Size{kW, kH}, false, 1.0);
        ctx.context().fillRect(Rect(0, 0, kW, kH), Color::redColor());
        return ctx.image();
    }();
    // The bytes are read now, before anything else draws, to have something to compare with later.
    const auto redBytes = same_bytes::pictureOf(red->cairoSurface());

    // Declared outside the block because the address is needed after the context and its image are
    // gone and that buffer is free again.
    cairo_surface_t* second = nullptr;
    {
        ImageContext ctx(Size{kW, kH}, false, 1.0);
        ctx.context().fillRect(Rect(0, 0, kW, kH), Color::greenColor());
        second = ctx.image()->cairoSurface();
        EXPECT_NE(second, red->cairoSurface()) << "handed out a buffer an image still shows";
    }
    EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(red->cairoSurface()), redBytes));

    // Once the image is gone its buffer is free again, and starts transparent.
    cairo_surface_t* redBuffer = red->cairoSurface();
    // The address was noted one line earlier, while the image still existed. This drops the test's
    // only reference to it.
    red.reset();
    // Both contexts are open at once, so one buffer cannot serve them both: the red and the green
    // one must each be handed out. Which context gets which is left open.
    ImageContext a(Size{kW, kH}, false, 1.0), b(Size{kW, kH}, false, 1.0);
    auto imageA = a.image(), imageB = b.image();
    // Comparing two bools with != is an exclusive or: exactly one of the two has the red buffer.
    EXPECT_TRUE((imageA->cairoSurface() == redBuffer) != (imageB->cairoSurface() == redBuffer))
        << "one of them reuses it";
    EXPECT_TRUE(imageA->cairoSurface() == second || imageB->cairoSurface() == second);
    // One buffer was filled with red and the other with green, so both must now equal what an
    // empty drawing gives.
    for (const auto& image : {imageA, imageB})
        EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(image->cairoSurface()),
                                     same_bytes::drawnByCairo(kW, kH, false, [](Context&) {})));
}

// A screen-sized picture drawn tick after tick while the last one is shown keeps both of its buffers, even on a
// dense screen where the two pass the pool's bound on their own, and with smaller pictures drawn in between.
TEST_F(BufferReuseTest, BothBuffersOfAPictureDrawnEveryTickAreKeptOnADenseScreen) {
    graphics::surface_pool::purge();
    // Cairo tells user data keys apart by address, so the key's value is irrelevant but it must
    // have a lasting address. The mark goes away with its surface, so a new buffer at an old
    // address is still counted as new.
    static const cairo_user_data_key_t kSeen{};
    const Size screen{390, 844};
    // Holds the last tick's image while the next one is drawn, as a screen would, which keeps one
    // buffer busy and calls for a second.
    std::shared_ptr<graphics::Image> shown;
    int fresh = 0;
    for (int tick = 0; tick < 8; ++tick) {
        {
            // The smaller picture, 1170 by 180 pixels, ends with this block, so its buffer goes
            // back before the 1170 by 2532 one is asked for.
            ImageContext strip(Size{390, 60}, false, 3.0);
            strip.context().fillRect(Rect(0, 0, 390, 60), Color::blueColor());
        }
        ImageContext ctx(screen, false, 3.0);
        ctx.context().fillRect(Rect(10, 10.0f + tick, 100, 100), Color::redColor());
        // Replacing the image lets go of the previous tick's buffer. The two then take turns:
        // ticks 0 and 1 get new ones, and ticks 2 to 7 should find them marked.
        shown = ctx.image();
        cairo_surface_t* buffer = shown->cairoSurface();
        if (!cairo_surface_get_user_data(buffer, &kSeen)) {
            ++fresh;
            // The stored value only has to be non-null, because null is how Cairo reports that no
            // mark is there. The null destroy function means nothing has to be cleaned up with it.
            cairo_surface_set_user_data(buffer, &kSeen, buffer, nullptr);
        }
    }
    EXPECT_EQ(fresh, 2) << "a new buffer where a kept one was free";
}

}  // namespace
