// Filling a box with a scaled picture outside pixman must give Cairo's bytes. Each case sets up one fill as the
// app's drawing does (a padded bilinear picture pattern under a screen's scale, turned for the camera's
// orientation) on two copies of the same backdrop, fills one through Cairo and one through the fast path, and
// compares every byte; a case the fast path does not cover must leave everything to Cairo.
#include "platform/graphics/ScaledImageFill.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "SameBytes.h"
#include "platform/graphics/BilinearKernel.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface surface(int w, int h) {
    return {cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy};
}

// Premultiplied pixels with detail at every scale: gradients, a checker, hard edges; translucent unless opaque.
// `road`: clear but for a band widening downwards from a fifth of the height, as the guide's picture.
Surface picture(int w, int h, bool opaque, bool road = false) {
    Surface s = surface(w, h);
    cairo_surface_flush(s.get());
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool off = road && (5 * y < h || std::abs(2 * x - w) > 2 + (y - h / 5) * w / h);
            const std::uint32_t a = off      ? 0
                                    : opaque ? 255
                                             : (((x / 7 + y / 5) % 3 == 0) ? 0 : 40 + (x * 13 + y * 7) % 216);
            const std::uint32_t r = (x * 255 / std::max(1, w - 1)) * a / 255;
            const std::uint32_t g = (y * 255 / std::max(1, h - 1)) * a / 255;
            const std::uint32_t b = (((x / 4 + y / 4) % 2) ? 255 : 30) * a / 255;
            const std::uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

struct Rect {
    double x, y, w, h;
};

struct Case {
    std::string name;
    int width, height;  // the target, in pixels
    double scale;       // pixels per point
    int quarterTurns;   // the camera's orientation: 0 upright, 1 clockwise, 2 upside down, 3 anticlockwise
    Rect dest;          // in the turned points
    int pictureWidth, pictureHeight;
    bool aspectFill;         // scaled to cover dest and centred on it; otherwise stretched to dest
    double shiftX, shiftY;   // moves the picture within dest, in points
    cairo_operator_t op;     // SOURCE for the camera, OVER for a picture over others
    std::vector<Rect> clip;  // device rectangles; none: unclipped
    bool covered;            // whether the fast path takes the fill
    bool road = false;       // a mostly clear picture (see picture)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Sets up `cr` as the app's image drawing does, up to the fill.
void setUp(cairo_t* cr, const Case& c, cairo_surface_t* image) {
    for (const Rect& r : c.clip) cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    if (!c.clip.empty()) cairo_clip(cr);
    cairo_scale(cr, c.scale, c.scale);
    const double w = c.width / c.scale, h = c.height / c.scale;
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    switch (c.quarterTurns) {
        case 1:
            cairo_translate(cr, w, 0);
            cairo_rotate(cr, quarter);
            break;
        case 2:
            cairo_translate(cr, w, h);
            cairo_rotate(cr, 2 * quarter);
            break;
        case 3:
            cairo_translate(cr, 0, h);
            cairo_rotate(cr, -quarter);
            break;
        default: break;
    }
    const Rect& d = c.dest;
    double sx = d.w / static_cast<float>(c.pictureWidth), sy = d.h / static_cast<float>(c.pictureHeight);
    double x = d.x, y = d.y;
    if (c.aspectFill) {
        sx = sy = std::max(sx, sy);
        x = d.x + d.w / 2 - c.pictureWidth * sx / 2;
        y = d.y + d.h / 2 - c.pictureHeight * sy / 2;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / sx, 1.0 / sy);
    cairo_matrix_translate(&m, -(x + c.shiftX), -(y + c.shiftY));
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_set_operator(cr, c.op);
    cairo_rectangle(cr, d.x, d.y, d.w, d.h);
}

same_bytes::Picture drawn(const Case& c, cairo_surface_t* image, bool fast, bool* taken) {
    Surface target = surface(c.width, c.height);
    cairo_t* cr = cairo_create(target.get());
    // A backdrop that OVER shows through and SOURCE must replace.
    cairo_pattern_t* backdrop = cairo_pattern_create_linear(0, 0, c.width, c.height);
    cairo_pattern_add_color_stop_rgba(backdrop, 0, 0.1, 0.6, 0.9, 1);
    cairo_pattern_add_color_stop_rgba(backdrop, 1, 0.9, 0.2, 0.1, 0.7);
    cairo_set_source(cr, backdrop);
    cairo_paint(cr);
    cairo_pattern_destroy(backdrop);
    setUp(cr, c, image);
    if (fast) {
        *taken = graphics::fillWithScaledImage(cr);
        if (!*taken) cairo_fill(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return same_bytes::pictureOf(target.get());
}

constexpr auto kSource = CAIRO_OPERATOR_SOURCE;
constexpr auto kOver = CAIRO_OPERATOR_OVER;

// Clips, in device pixels.
const std::vector<Rect> kInside = {{100, 300, 333, 517}};
const std::vector<Rect> kTaller = {{-50, 10, 200, 300}};  // reaches beyond the surface
const std::vector<Rect> kBoxes = {{84, 538, 60, 120}, {300, 600, 395, 1088}, {90, 1400, 500, 200}};
const std::vector<Rect> kRoadBoxes = {{84, 300, 600, 120}, {300, 600, 395, 1088}, {0, 1400, 780, 200}};
const std::vector<Rect> kFractional = {{0.5, 1, 100, 100}};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // The camera backdrop: a 640 x 480 frame filling the screen, each orientation, at the screens' scales.
        {"portrait_scale1", 390, 844, 1, 0, {0, 0, 390, 844}, 640, 480, true, 0, 0, kSource, {}, true},
        {"portrait_scale2", 780, 1688, 2, 0, {0, 0, 390, 844}, 640, 480, true, 0, 0, kSource, {}, true},
        {"portrait_scale3", 960, 1440, 3, 0, {0, 0, 320, 480}, 640, 480, true, 0, 0, kSource, {}, true},
        {"portrait_fractional_scale", 585, 1266, 1.5, 0, {0, 0, 390, 844}, 640, 480, true, 0, 0, kSource, {}, true},
        {"upright_portrait_frame", 780, 1688, 2, 0, {0, 0, 390, 844}, 480, 640, true, 0, 0, kSource, {}, true},
        {"turned_clockwise", 780, 1688, 2, 1, {0, 0, 844, 390}, 640, 480, true, 0, 0, kSource, {}, true},
        {"upside_down", 780, 1688, 2, 2, {0, 0, 390, 844}, 640, 480, true, 0, 0, kSource, {}, true},
        {"turned_anticlockwise", 780, 1688, 2, 3, {0, 0, 844, 390}, 640, 480, true, 0, 0, kSource, {}, true},
        {"turned_scale1", 320, 480, 1, 1, {0, 0, 480, 320}, 640, 480, true, 0, 0, kSource, {}, true},
        {"turned_portrait_frame", 640, 960, 2, 3, {0, 0, 480, 320}, 480, 640, true, 0, 0, kSource, {}, true},
        // Picture offsets with fractional parts, stretched and shrunk, in both operators.
        {"fractional_offset", 400, 300, 2, 0, {10, 20, 150, 100}, 97, 61, false, 0.37, -0.81, kSource, {}, true},
        {"fractional_offset_over", 400, 300, 2, 0, {10, 20, 150, 100}, 97, 61, false, 0.37, -0.81, kOver, {}, true},
        {"shrunk_over", 300, 200, 1, 0, {3, 4, 250, 150}, 400, 333, false, 0.25, 0.5, kOver, {}, true},
        {"turned_over", 400, 300, 2, 1, {5, 10, 120, 170}, 90, 70, false, -0.3, 0.45, kOver, {}, true},
        // The guide's picture: a point-sized picture on a scale 2 screen, drawn over what is there.
        {"guide_scale2", 780, 1688, 2, 0, {0, 0, 390, 844}, 390, 844, false, 0, 0, kOver, {}, true},
        {"guide_scale3", 600, 900, 3, 0, {0, 0, 200, 300}, 200, 300, false, 0, 0, kOver, {}, true},
        {"guide_road", 780, 1688, 2, 0, {0, 0, 390, 844}, 390, 844, false, 0, 0, kOver, {}, true, true},
        {"guide_road_clipped", 780, 1688, 2, 0, {0, 0, 390, 844}, 390, 844, false, 0, 0, kOver, kRoadBoxes, true, true},
        {"road_turned_shrunk", 300, 400, 1, 3, {-7, 3, 390, 280}, 500, 420, false, 0.3, 0.1, kOver, {}, true, true},
        // Boxes reaching beyond the surface's edges, a partial clip, a clip of several boxes.
        {"beyond_edges", 300, 200, 2, 0, {-20, -15, 200, 150}, 120, 90, true, 0.3, 0, kSource, {}, true},
        {"beyond_edges_turned", 300, 200, 2, 3, {-10, -30, 150, 200}, 120, 90, true, 0, 0.2, kOver, {}, true},
        {"partial_clip", 780, 1688, 2, 0, {0, 0, 390, 844}, 640, 480, true, 0, 0, kSource, kInside, true},
        {"clip_beyond_edges", 300, 200, 2, 0, {-20, -15, 200, 150}, 120, 90, true, 0, 0, kOver, kTaller, true},
        {"clip_of_boxes", 780, 1688, 2, 0, {0, 0, 390, 844}, 390, 844, false, 0, 0, kOver, kBoxes, true},
        // Not covered: left to Cairo, which must then draw as if the fast path were not there.
        {"unity_scale", 300, 200, 1, 0, {0, 0, 120, 90}, 120, 90, false, 0.5, 0, kOver, {}, false},
        {"fractional_edges", 300, 200, 1, 0, {0.5, 0, 150, 100}, 120, 90, false, 0, 0, kSource, {}, false},
        {"fractional_clip", 300, 200, 2, 0, {0, 0, 150, 100}, 120, 90, false, 0, 0, kSource, kFractional, false},
    };
    return all;
}

class ScaledImageFill : public ::testing::TestWithParam<Case> {};

TEST_P(ScaledImageFill, GivesCairosBytes) {
    const Case& c = GetParam();
    const bool opaque = c.op == kSource;
    const Surface image = picture(c.pictureWidth, c.pictureHeight, opaque, c.road);
    const auto cairo = drawn(c, image.get(), false, nullptr);
    for (const bool avx2 : {true, false}) {  // the widest loops this processor has, and the SSE2 and portable ones
        graphics::bilinear::allowAvx2(avx2);
        bool taken = false;
        const auto fast = drawn(c, image.get(), true, &taken);
        EXPECT_EQ(taken, c.covered) << avx2;
        EXPECT_TRUE(same_bytes::same(fast, cairo)) << (avx2 ? "AVX2 where the processor has it" : "without AVX2");
    }
    graphics::bilinear::allowAvx2(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledImageFill, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return param.param.name; });

// Declining leaves the path and the target as they were, so Cairo's own fill follows unchanged.
TEST(ScaledImageFillDeclines, ATurnThatIsNoQuarterAndAClipThatIsNoBox) {
    const Surface image = picture(50, 40, false);
    for (const bool rounded : {false, true}) {
        Surface target = surface(100, 100);
        cairo_t* cr = cairo_create(target.get());
        if (rounded) {
            cairo_arc(cr, 50, 50, 30, 0, 2 * std::numbers::pi);
            cairo_clip(cr);
            cairo_scale(cr, 2, 2);
        } else {
            cairo_rotate(cr, 0.3);
        }
        cairo_set_source_surface(cr, image.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, 40, 40);
        double before[4], after[4];
        cairo_path_extents(cr, &before[0], &before[1], &before[2], &before[3]);
        EXPECT_FALSE(graphics::fillWithScaledImage(cr)) << rounded;
        cairo_path_extents(cr, &after[0], &after[1], &after[2], &after[3]);
        EXPECT_TRUE(std::equal(before, before + 4, after)) << "the path is kept";
        cairo_destroy(cr);
        const auto p = same_bytes::pictureOf(target.get());
        EXPECT_TRUE(std::all_of(p.pixels.begin(), p.pixels.end(), [](std::uint32_t v) { return v == 0; }));
    }
}

}  // namespace

// A fading, growing word: its picture (clear at the margins, as a label's is) painted at an alpha through a box
// with edges anywhere, as cairo_clip and cairo_paint_with_alpha; the fast path must give Cairo's bytes for every
// alpha, scale and position, and take the paint only where the picture is clear under the box's cut edges.
TEST(ScaledImageFillPaintWithAlpha, GivesCairosBytes) {
    constexpr int kWidth = 300, kHeight = 220, kPictureWidth = 91, kPictureHeight = 53;
    auto word = [](int margin) {
        Surface s = picture(kPictureWidth, kPictureHeight, false);
        cairo_surface_flush(s.get());
        auto* data = cairo_image_surface_get_data(s.get());
        const int stride = cairo_image_surface_get_stride(s.get());
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                if (std::min({x, y, kPictureWidth - 1 - x, kPictureHeight - 1 - y}) < margin)
                    std::memset(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 0, 4);
        cairo_surface_mark_dirty(s.get());
        return s;
    };
    auto draw = [&](cairo_surface_t* image, double alpha, double grow, double x, double y, double scale,
                    const Rect* clip, bool fast, bool* taken) {
        Surface target = surface(kWidth, kHeight);
        cairo_t* cr = cairo_create(target.get());
        cairo_pattern_t* backdrop = cairo_pattern_create_linear(0, 0, kWidth, kHeight);
        cairo_pattern_add_color_stop_rgba(backdrop, 0, 0.1, 0.6, 0.9, 1);
        cairo_pattern_add_color_stop_rgba(backdrop, 1, 0.9, 0.2, 0.1, 0.7);
        cairo_set_source(cr, backdrop);
        cairo_paint(cr);
        cairo_pattern_destroy(backdrop);
        if (clip) {
            cairo_rectangle(cr, clip->x, clip->y, clip->w, clip->h);
            cairo_clip(cr);
        }
        cairo_scale(cr, scale, scale);
        // The word's layer grows about its centre; its picture has two pixels a point.
        const double w = kPictureWidth / 2.0 * grow, h = kPictureHeight / 2.0 * grow;
        const double sx = w / static_cast<float>(kPictureWidth), sy = h / static_cast<float>(kPictureHeight);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1.0 / sx, 1.0 / sy);
        cairo_matrix_translate(&m, -(x - w / 2), -(y - h / 2));
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_rectangle(cr, x - w / 2, y - h / 2, w, h);
        if (!fast || !(*taken = graphics::paintBoxWithAlpha(cr, alpha))) {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_destroy(cr);
        return same_bytes::pictureOf(target.get());
    };
    const Surface clearMargins = word(3), inkToTheEdge = word(0);
    const Rect around{5, 3, 290, 210}, across{70, 60, 100, 100};
    int taken = 0, cases = 0;
    for (const double scale : {1.0, 2.0, 1.5}) {
        for (int step = 0; step < 24; ++step) {
            // The word's frames: growing from 1x to 2x while the alpha falls, at centres off the pixel grid.
            const double t = step / 23.0;
            const double alpha = step == 0 ? 0.999 : step == 23 ? 0.002 : 1 - t + (step % 5) * 0.0013;
            const double grow = 1 + t;
            const double x = 75 / scale * 1.0 + 0.37 * step / scale, y = 55 / scale + 0.29 * step / scale;
            for (cairo_surface_t* image : {clearMargins.get(), inkToTheEdge.get()}) {
                for (const Rect* clip : {static_cast<const Rect*>(nullptr), &around, &across}) {
                    ++cases;
                    const auto cairo = draw(image, alpha, grow, x, y, scale, clip, false, nullptr);
                    bool took = false;
                    // The widest loops this processor has on even steps, the SSE2 and portable ones on odd.
                    graphics::bilinear::allowAvx2(step % 2 == 0);
                    const auto fast = draw(image, alpha, grow, x, y, scale, clip, true, &took);
                    graphics::bilinear::allowAvx2(true);
                    taken += took;
                    EXPECT_TRUE(same_bytes::same(fast, cairo)) << "scale " << scale << " alpha " << alpha << " grow "
                                                               << grow << (took ? " taken" : " declined");
                    if (image == inkToTheEdge.get() || clip == &across) {
                        EXPECT_FALSE(took) << step;
                    }
                }
            }
        }
    }
    EXPECT_GT(taken, cases / 8) << "the word's frames are taken";
}

// Every alpha Cairo can be given maps to the mask byte it uses for a wholly covered pixel.
TEST(ScaledImageFillPaintWithAlpha, EveryMaskByte) {
    const Surface image = picture(40, 40, true);
    for (int i = 1; i < 2000; ++i) {
        const double alpha = i / 2000.0;
        std::vector<same_bytes::Picture> results;
        for (const bool fast : {false, true}) {
            Surface target = surface(60, 60);
            cairo_t* cr = cairo_create(target.get());
            cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1);
            cairo_paint(cr);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.get());
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, 0.5, 0.5);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_set_source(cr, pattern);
            cairo_pattern_destroy(pattern);
            cairo_rectangle(cr, 10, 10, 40, 40);
            if (fast) {
                EXPECT_TRUE(graphics::paintBoxWithAlpha(cr, alpha)) << alpha;
            } else {
                cairo_clip(cr);
                cairo_paint_with_alpha(cr, alpha);
            }
            cairo_destroy(cr);
            results.push_back(same_bytes::pictureOf(target.get()));
        }
        ASSERT_TRUE(same_bytes::same(results[1], results[0])) << alpha;
    }
}
