// A picture filled into a turned rectangle in one composite through its coverage must give Cairo's own bytes:
// each case fills the same rectangle with the same bilinear picture both ways over the same backdrop, across
// angles, scales, places, sizes and clips; where the one composite cannot promise that, nothing is drawn.
#include "platform/graphics/TurnedImageDrawing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "SameBytes.h"

namespace {

using graphics::Rect;

constexpr int kWidth = 300, kHeight = 400;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Cairo = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A picture with soft and hard edges and translucent parts, clear at its border unless inked to its edges (where
// the padding then shows).
Surface picture(int w, int h, bool inkedToEdges = false) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
    Cairo cr(cairo_create(s.get()), &cairo_destroy);
    if (inkedToEdges) {
        cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, w, h);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0.3, 0.1, 0.9, 0.5);
        cairo_pattern_add_color_stop_rgba(shade, 1, 0.9, 0.8, 0.2, 1);
        cairo_set_source(cr.get(), shade);
        cairo_paint(cr.get());
        cairo_pattern_destroy(shade);
    }
    cairo_set_source_rgba(cr.get(), 0.9, 0.2, 0.1, 0.8);
    cairo_rectangle(cr.get(), w * 0.4, 0, w * 0.2, h);
    cairo_fill(cr.get());
    cairo_set_source_rgba(cr.get(), 0.1, 0.7, 0.3, 0.6);
    cairo_rectangle(cr.get(), 0, h * 0.4, w, h * 0.2);
    cairo_fill(cr.get());
    cairo_arc(cr.get(), w / 2.0, h / 2.0, w / 3.0, 0, 2 * M_PI);
    cairo_set_line_width(cr.get(), 5);
    cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
    cairo_stroke(cr.get());
    return s;
}

struct Case {
    double angle, scale, x, y;  // the rectangle's centre in device pixels
    float width, height;
    int clip;  // 0 none, 1 boxes one of which holds the rectangle, 2 a round clip
};

std::string nameOf(const Case& c) {
    return "angle " + std::to_string(c.angle) + " scale " + std::to_string(c.scale) + " at " + std::to_string(c.x) +
           "," + std::to_string(c.y) + " size " + std::to_string(c.width) + "x" + std::to_string(c.height) + " clip " +
           std::to_string(c.clip);
}

// Draws the case over a gradient backdrop, by cairo_fill or by the one composite; whether that took it.
same_bytes::Picture draw(const Case& c, cairo_surface_t* image, bool turned, bool* took = nullptr) {
    Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), &cairo_surface_destroy);
    Cairo cr(cairo_create(target.get()), &cairo_destroy);
    cairo_pattern_t* backdrop = cairo_pattern_create_linear(0, 0, kWidth, kHeight);
    cairo_pattern_add_color_stop_rgb(backdrop, 0, 0.2, 0.3, 0.4);
    cairo_pattern_add_color_stop_rgb(backdrop, 1, 0.8, 0.6, 0.1);
    cairo_set_source(cr.get(), backdrop);
    cairo_paint(cr.get());
    cairo_pattern_destroy(backdrop);

    cairo_matrix_t ctm;
    cairo_matrix_init_translate(&ctm, c.x, c.y);
    cairo_matrix_scale(&ctm, c.scale, c.scale);
    cairo_matrix_rotate(&ctm, c.angle);
    cairo_matrix_translate(&ctm, -c.width / 2, -c.height / 2);
    if (c.clip == 1) {
        const double reach = c.scale * std::hypot(c.width, c.height) / 2 + 2;
        cairo_rectangle(cr.get(), std::floor(c.x - reach), std::floor(c.y - reach), std::ceil(2 * reach) + 1,
                        std::ceil(2 * reach) + 1);
        cairo_rectangle(cr.get(), 5, 7, 30, 40);
        cairo_rectangle(cr.get(), 200, 3, 90, 41);
        cairo_clip(cr.get());
    } else if (c.clip == 2) {
        cairo_arc(cr.get(), c.x, c.y, 30, 0, 2 * M_PI);
        cairo_clip(cr.get());
    }
    cairo_set_matrix(cr.get(), &ctm);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(image);
    cairo_matrix_t toImage;
    cairo_matrix_init_scale(&toImage, cairo_image_surface_get_width(image) / c.width,
                            cairo_image_surface_get_height(image) / c.height);
    cairo_pattern_set_matrix(source, &toImage);
    cairo_pattern_set_filter(source, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_set_source(cr.get(), source);
    cairo_pattern_destroy(source);
    const Rect rect{0, 0, c.width, c.height};
    const bool one = turned && graphics::fillTurnedRectangle(cr.get(), rect);
    if (took) *took = one;
    if (!one) {
        cairo_rectangle(cr.get(), 0, 0, c.width, c.height);
        cairo_fill(cr.get());
    }
    return same_bytes::pictureOf(target.get());
}

TEST(TurnedImageDrawingTest, TheSameBytesAsCairosFillAtEveryAngleScaleAndPlace) {
    const auto image = picture(240, 240);
    const auto wide = picture(180, 96);
    const auto inked = picture(200, 150, true);
    const double angles[] = {0.013, -0.07, 0.31, -0.52, 0.785398, 1.2, -2.9, M_PI};
    const double scales[] = {0.75, 1, 1.5, 2, 1.37};
    int taken = 0, cases = 0;
    // Eight pixels at a time where the processor has AVX2, and one at a time.
    for (const bool avx2 : {true, false}) {
        graphics::allowTurnedAvx2(avx2);
        for (const double angle : angles)
            for (const double scale : scales)
                for (int k = 0; k < 3; ++k) {
                    const Case c{angle,
                                 scale,
                                 140.37 + 3.1 * k,
                                 170.61 + 7.7 * k,
                                 k % 2 ? 60.5f : 80,
                                 k % 2 ? 33.25f : 80,
                                 k % 3 == 1 ? 1 : 0};
                    auto* source = k % 2 ? wide.get() : k == 2 ? inked.get() : image.get();
                    bool took = false;
                    EXPECT_TRUE(same_bytes::same(draw(c, source, true, &took), draw(c, source, false)))
                        << nameOf(c) << (avx2 ? " avx2" : "");
                    taken += took;
                    ++cases;
                }
    }
    graphics::allowTurnedAvx2(true);
    EXPECT_EQ(taken, cases) << "every rectangle inside the target with no clip or a clip of boxes holding it";
}

TEST(TurnedImageDrawingTest, LeavesToCairoWhatItCannotPromise) {
    const auto image = picture(240, 240);
    const struct {
        const char* what;
        Case c;
    } cases[] = {
        {"axis-aligned", {0, 0.75, 150, 200, 80, 80, 0}},
        {"over the left edge", {0.3, 1, 20, 200, 80, 80, 0}},
        {"over the bottom edge", {-0.3, 2, 150, 380, 80, 80, 0}},
        {"a round clip", {0.3, 1, 150, 200, 80, 80, 2}},
    };
    for (const auto& [what, c] : cases) {
        bool took = true;
        draw(c, image.get(), true, &took);
        EXPECT_FALSE(took) << what;
    }
}

}  // namespace
