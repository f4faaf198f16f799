// A gradient painted through a clip path onto untouched pixels goes by a table of Cairo's own results; a clip
// is handed to Cairo only when another call needs it. Both must leave exactly the bytes Cairo's clip and paint
// leave, which is what these tests hold them to.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "SameBytes.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/VerticalGradientFill.h"

using graphics::Color;
using graphics::Context;
using graphics::Point;
using graphics::Rect;
using same_bytes::Drawing;

namespace {

constexpr int kW = 320, kH = 480;
// Black at alpha 0.3 to white at alpha 0.7, four floats to a stop.
const float kRoadColors[] = {0, 0, 0, 0.3f, 1, 1, 1, 0.7f};

// The display tick's road, swung to `pointX`.
Drawing road(float pointX) {
    // A trapezoid whose top edge stays at row 253 from x 150 to 170, while its 200 wide base on
    // the bottom row follows pointX. The figure is left open, so the clip or fill that uses it has
    // to close it. The lambda keeps its own copy of pointX, as it runs after road() has returned.
    return [pointX](Context& g) {
        g.moveToPoint(pointX - 100, kH);
        g.addLineToPoint(kW / 2.0f - 10, kH / 2.0f + 13);
        g.addLineToPoint(kW / 2.0f + 10, kH / 2.0f + 13);
        g.addLineToPoint(pointX + 100, kH);
    };
}

// A path to clip by. The drawing only builds the path and neither clips nor paints, because
// clippedGradient() does both afterwards.
struct Shape {
    std::string name;
    Drawing path;
};

// Mixes straight, curved, crossing, disjoint and missing outlines, some on whole pixels and some
// between them. The two roads off the edges have bases from -180 to 20 and from 300.6 to 500.6, so
// part of each lies outside the 320 pixel width.
std::vector<Shape> shapes() {
    return {
        {"road centred", road(kW / 2.0f)},
        {"road swung a fraction", road(kW / 2.0f - 37.3f)},
        {"road off the left edge", road(-80)},
        {"road off the right edge", road(400.6f)},
        {"rounded rectangle", [](Context& g) { g.addRoundedRect(Rect(40.5f, 300.25f, 120, 90), 25); }},
        {"pixel-aligned rectangle", [](Context& g) { g.addRect(Rect(50, 300, 100, 100)); }},
        {"self-crossing star",
         [](Context& g) {
             // Each step turns by 144 degrees around (160, 300), starting from the top at (160,
             // 180), so every second corner of a pentagon is joined and the edges cross. The
             // middle is wound round twice and must still count as inside.
             for (int i = 0; i < 5; ++i) {
                 const double a = i * 4 * M_PI / 5 - M_PI / 2;
                 const float x = static_cast<float>(160 + 120 * std::cos(a)),
                             y = static_cast<float>(300 + 120 * std::sin(a));
                 i == 0 ? g.moveToPoint(x, y) : g.addLineToPoint(x, y);
             }
         }},
        {"two triangles on the same rows",
         [](Context& g) {
             // Rows 260 to 400 cross both figures, so one row holds two separate covered stretches
             // with a gap between them. The first figure is closed by hand and the second is left
             // open.
             g.moveToPoint(20, 400), g.addLineToPoint(60, 250.5f), g.addLineToPoint(100, 400), g.closePath();
             g.moveToPoint(200.3f, 400), g.addLineToPoint(240, 260), g.addLineToPoint(280, 400);
         }},
        {"sliver",
         [](Context& g) { g.moveToPoint(10.2f, 10.1f), g.addLineToPoint(10.6f, 470.3f), g.addLineToPoint(10.9f, 20); }},
        // Two slanted edges and the rest level, as the road, but meeting, crossing or upright.
        {"triangle from a point",
         [](Context& g) { g.moveToPoint(160.5f, 100.3f), g.addLineToPoint(60, 400), g.addLineToPoint(262.7f, 400); }},
        {"bow tie",
         [](Context& g) {
             // The slanted sides swap places on the way down and cross near row 250, so left and
             // right edge change roles halfway.
             g.moveToPoint(60, 100), g.addLineToPoint(250, 100), g.addLineToPoint(60.5f, 400.5f),
                 g.addLineToPoint(250.5f, 400.5f);
         }},
        {"rectangle between rows", [](Context& g) { g.addRect(Rect(50, 300.3f, 100.5f, 90.4f)); }},
        {"empty path", [](Context&) {}},
    };
}

// One gradient to paint with. Components hold four floats to a stop and locations one, so the
// length of locations gives the number of stops.
struct Paint {
    std::string name;
    std::vector<float> components, locations;
    Point start, end;
    int options;
};

std::vector<Paint> paints() {
    using graphics::kGradientDrawsAfterEndLocation;
    using graphics::kGradientDrawsBeforeStartLocation;
    // Hides the function road() within paints(), where the name now stands for the colours.
    const std::vector<float> road(std::begin(kRoadColors), std::end(kRoadColors));
    // In all five, start and end share the same x, so the colour changes only from row to row.
    // They differ in direction, stops and reach: the plain band leaves rows above 100 and below
    // 380 unpainted, and the middle one of the three stops falls at 20 + 0.3 * 440 = row 152.
    return {
        {"road colours down the screen", road, {0, 1}, {160, 0}, {160, kH}, 0},
        {"a band in the middle", road, {0, 1}, {100, 100}, {100, 380}, 0},
        {"a band extended both ways",
         road,
         {0, 1},
         {100, 100},
         {100, 380},
         kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation},
        {"opaque colours upwards", {1, 0, 0, 1, 0, 0, 1, 1}, {0, 1}, {0, kH}, {0, 0}, 0},
        {"three stops", {0, 1, 0, 0.2f, 1, 1, 0, 1, 0, 0, 1, 0.6f}, {0, 0.3f, 1}, {5, 20}, {5, 460}, 0},
    };
}

Drawing clippedGradient(const Shape& shape, const Paint& paint, Point translation) {
    // The shape and the paint are captured by reference, so the vectors they come from must
    // outlive the returned drawing. The translation is copied.
    return [&shape, &paint, translation](Context& g) {
        const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), paint.components.data(),
                                          paint.locations.data(), paint.locations.size());
        // Comes before the path and the gradient, so both move together. With 0.5 in x, edges that
        // lay on whole pixels fall between them.
        g.translate(translation.x, translation.y);
        g.saveGState();
        shape.path(g);
        // Nothing comes between the clip and the gradient, so the clip is still waiting when the
        // gradient is drawn, which is the case the table is meant for.
        g.clip();
        g.drawLinearGradient(gradient, paint.start, paint.end, paint.options);
        g.restoreGState();
    };
}

// Every shape through every gradient, under whole-pixel and fractional translations, three times over: the
// first time by Cairo, then by the table, which must give the same bytes.
TEST(ClippedGradientTest, SameBytesAsCairoForEveryShapeAndGradient) {
    // Kept in locals because the drawings below refer to elements of these vectors; a temporary
    // would be gone too early.
    const auto allShapes = shapes();
    const auto allPaints = paints();
    // Three translations, five gradients and thirteen shapes make 195 combinations, each drawn
    // three times. The first one that differs ends the test, as the assertion inside is fatal.
    for (const Point translation : {Point{0, 0}, Point{7, -12}, Point{0.5f, 0}}) {
        for (const auto& paint : allPaints) {
            for (const auto& shape : allShapes) {
                SCOPED_TRACE(shape.name + " / " + paint.name + " / translated " + std::to_string(translation.x) + ", " +
                             std::to_string(translation.y));
                const Drawing draw = clippedGradient(shape, paint, translation);
                const auto want = same_bytes::drawnByCairo(kW, kH, false, draw);
                for (int round = 0; round < 3; ++round)
                    ASSERT_TRUE(same_bytes::same(same_bytes::drawnInImageContext(kW, kH, false, draw), want))
                        << "round " << round;
            }
        }
    }
}

// The table serves a gradient it has seen before, only onto pixels nothing has drawn on, and records the
// pixels it set.
TEST(ClippedGradientTest, TableServesARepeatedGradientOntoUntouchedPixelsOnly) {
    // Other tests in the same process may already have shown the table this gradient, and then the
    // first call below would not be a first sighting.
    graphics::purgeVerticalGradientTables();
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(160, 0, 160, kH);
    cairo_pattern_add_color_stop_rgba(gradient, 0, 0, 0, 0, 0.3);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 1, 1, 1, 0.7);
#if CAIRO_VERSION >= CAIRO_VERSION_ENCODE(1, 18, 0)
    // Cairo has this call only from 1.18 on, hence the version guard.
    cairo_pattern_set_dither(gradient, CAIRO_DITHER_NONE);  // the table serves undithered gradients only
#endif
    cairo_t* cr = cairo_create(target);
    cairo_move_to(cr, 60, kH), cairo_line_to(cr, 150, 253), cairo_line_to(cr, 170, 253), cairo_line_to(cr, 260, kH);
    // The copy is the test's to free. The clip only points to it, so it has to live until the last
    // call that is given the clip.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    graphics::ClipPath clip;
    clip.path = path;
    // Nothing has transformed this context, so the matrix is the identity. It is passed once
    // inside the clip and again as the gradient's own matrix.
    cairo_get_matrix(cr, &clip.ctm);

    // Starts empty, in keeping with a target nothing has drawn on. The function reads it to decide
    // and adds to it when it paints.
    graphics::DirtyRegion drawn(kW, kH);
    // False means nothing was painted and the caller has to do it. The test does not, so the
    // target is still untouched for the second call.
    EXPECT_FALSE(graphics::paintVerticalGradientThroughClip(target, clip, gradient, clip.ctm, drawn))
        << "first sighting";
    EXPECT_TRUE(drawn.empty());
    // Fatal, because all that follows compares the pixels this call painted.
    ASSERT_TRUE(graphics::paintVerticalGradientThroughClip(target, clip, gradient, clip.ctm, drawn));
    const auto byTable = same_bytes::pictureOf(target);

    // Cairo's own clip and paint of the same, on a new surface.
    cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* rc = cairo_create(reference);
    // The same copied path goes into a context with the same identity matrix, so both sides clip
    // by the same outline.
    cairo_append_path(rc, path);
    cairo_clip(rc);
    cairo_set_source(rc, gradient);
    cairo_paint(rc);
    cairo_destroy(rc);
    EXPECT_TRUE(same_bytes::same(byTable, same_bytes::pictureOf(reference)));

    // Checks one direction only: each pixel that was set must be recorded. The record may cover
    // more than that, since the region need not follow the outline exactly.
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (byTable.pixels[static_cast<std::size_t>(y * kW + x)] != 0) {
                ASSERT_TRUE(drawn.touches({x, y, x + 1, y + 1})) << "set but not recorded: " << x << ", " << y;
            }
        }
    }
    // The path begins at row 253, so a record reaching into the first 250 rows would be far too
    // wide and would spoil later uses of untouched pixels.
    EXPECT_FALSE(drawn.touches({0, 0, kW, 250}));

    // Onto pixels already drawn on, the caller must paint with Cairo.
    graphics::DirtyRegion marked(kW, kH);
    // A single pixel at (150, 400), inside the road, which spans about x 92 to 228 on that row.
    // The gradient is known by now, so this mark is what makes the call refuse.
    marked.add({150, 400, 151, 401});
    EXPECT_FALSE(graphics::paintVerticalGradientThroughClip(target, clip, gradient, clip.ctm, marked));

    cairo_destroy(cr);
    // Freed only after the last call that used the clip.
    cairo_path_destroy(path);
    cairo_pattern_destroy(gradient);
    cairo_surface_destroy(reference);
    cairo_surface_destroy(target);
}

// A clip not yet handed to Cairo must act on every later call exactly as one that was.
TEST(PendingClipTest, LaterCallsSeeTheClipAsCairoWouldHaveApplied) {
    const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), kRoadColors, nullptr, 2);
    // The half pixel puts the base at 50.5 to 250.5, so the edges are partly covered.
    const Drawing roadPath = road(150.5f);
    // Runs over the full height of the context, so only a clip can confine it to the road.
    auto roadGradient = [&](Context& g) { g.drawLinearGradient(gradient, Point{160, 0}, Point{160, kH}, 0); };
    const float dashes[] = {10, 5};
    struct Case {
        std::string name;
        Drawing draw;
    } cases[] = {
        {"fill after the clip",
         [&](Context& g) {
             roadPath(g), g.clip();
             g.fillRect(Rect(0, 0, kW, kH), Color::redColor());
         }},
        {"transform changed after the clip",
         [&](Context& g) {
             roadPath(g), g.clip();
             // The clip's path was built before this and must stay where it is. Only the rounded
             // rectangle moves, from (60, 260) to (90, 270).
             g.translate(30, 10);
             g.addRoundedRect(Rect(60, 260, 160, 200), 40);
             g.fillPath();
         }},
        {"the clip stays after a gradient went by the table",
         [&](Context& g) {
             roadPath(g), g.clip();
             roadGradient(g);
             // This bar spans the full width, so it shows whether the clip still holds once the
             // gradient has been painted.
             g.fillRect(Rect(0, 300, kW, 20), Color::blueColor());
         }},
        {"the clip ends with its state",
         [&](Context& g) {
             g.saveGState();
             roadPath(g), g.clip();
             roadGradient(g);
             g.restoreGState();
             // The same bar after the restore must now reach both edges.
             g.fillRect(Rect(0, 300, kW, 20), Color::blueColor());
         }},
        {"a clip dropped unused",
         [&](Context& g) {
             g.saveGState();
             roadPath(g), g.clip();
             g.restoreGState();
             // With the clip dropped by the restore, the gradient must cover the whole context and
             // not just the road.
             roadGradient(g);
         }},
        {"pixels drawn under the road first",
         [&](Context& g) {
             // The square overlaps the road, so the gradient has to blend over pixels already
             // drawn and cannot simply set them.
             g.fillRect(Rect(100, 400, 50, 50), Color::greenColor());
             roadPath(g), g.clip();
             roadGradient(g);
         }},
        {"a clip within the clip",
         [&](Context& g) {
             roadPath(g), g.clip();
             g.saveGState();
             // The inner clip narrows the outer one: red may show only in rows 350 to 399 within
             // the road. After the restore the gradient must fill the whole road again.
             g.clipToRect(Rect(0, 350, kW, 50));
             g.fillRect(Rect(0, 0, kW, kH), Color::redColor());
             g.restoreGState();
             roadGradient(g);
         }},
        {"dashed marks built after the clip",
         [&](Context& g) {
             roadPath(g), g.clip();
             // Both lines begin outside the road. The dashes must be counted from there, and not
             // from where the clip first lets them show.
             g.setLineDash(2.5f, dashes, 2);
             g.setStrokeColor(Color::greenColor());
             g.moveToPoint(0, 300.5f), g.addLineToPoint(kW, 300.5f);
             g.moveToPoint(160.5f, 0), g.addLineToPoint(160.5f, kH);
             g.strokePath();
         }},
        {"inside a transparency layer",
         [&](Context& g) {
             g.beginTransparencyLayer();
             roadPath(g), g.clip();
             roadGradient(g);
             // The clipped gradient is blended once more at half opacity when the layer is laid
             // down, and the bytes must agree after that too.
             g.endTransparencyLayer(0.5);
         }},
        {"after direct Cairo drawing",
         [&](Context& g) {
             // This drawing goes straight to Cairo, past the Context's own fill calls. The corner
             // square lies clear of the road, but the result must still match with the surface
             // changed that way.
             cairo_t* cr = g.cairo();
             cairo_rectangle(cr, 0, 0, 10, 10);
             cairo_fill(cr);
             roadPath(g), g.clip();
             roadGradient(g);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one gradient, so for the later ones even the first round may be a
        // repeat; the second round makes sure of one. A mismatch is not fatal here, so the
        // remaining cases still run.
        const auto want = same_bytes::drawnByCairo(kW, kH, false, c.draw);
        for (int round = 0; round < 2; ++round)
            EXPECT_TRUE(same_bytes::same(same_bytes::drawnInImageContext(kW, kH, false, c.draw), want))
                << "round " << round;
    }
}

}  // namespace
