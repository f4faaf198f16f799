// The display tick's guide goes by fast paths once their tables and kept strokes exist: the road's rows are
// filled from its two edges' coverage, the dashed marks from the coverage Cairo gave them before. The picture
// must keep every byte of Cairo's own, for every dash phase, every sway band, the road's foot anywhere across
// the screen and beyond either edge, and on screens whose centre falls between pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SameBytes.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/SurfacePool.h"

using graphics::Color;
using graphics::Context;
using graphics::Point;
using same_bytes::Drawing;

namespace {

const float kColors[] = {0, 0, 0, 0.3f, 1, 1, 1, 0.7f};
const float kDashes[] = {10, 5};
constexpr float kDist = 13, kLen = 150;

// The display tick's calls, in its order, on a screen of w x h points.
Drawing guide(int w, int h, float pointX, float phase, Color band) {
    return [=](Context& g) {
        const float cx = w / 2.0f, cy = h / 2.0f;
        const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), kColors, nullptr, 2);
        g.saveGState();
        g.moveToPoint(pointX - 100, static_cast<float>(h));
        g.addLineToPoint(cx - 10, cy + kDist);
        g.addLineToPoint(cx + 10, cy + kDist);
        g.addLineToPoint(pointX + 100, static_cast<float>(h));
        g.clip();
        g.drawLinearGradient(gradient, Point{cx, 0}, Point{cx, static_cast<float>(h)}, 0);
        g.restoreGState();
        g.setStrokeColor(band);
        g.setLineWidth(1);
        g.setLineDash(phase, kDashes, 2);
        const float marks[6][4] = {
            {cx - kDist, cy - kDist, cx - kLen, cy - kDist}, {cx - kDist, cy + kDist, cx - kLen, cy + kDist},
            {cx + kDist, cy - kDist, cx + kLen, cy - kDist}, {cx + kDist, cy + kDist, cx + kLen, cy + kDist},
            {cx - kDist, cy - kDist, cx - kDist, cy - kLen}, {cx + kDist, cy - kDist, cx + kDist, cy - kLen},
        };
        for (const auto& m : marks) {
            g.moveToPoint(m[0], m[1]);
            g.addLineToPoint(m[2], m[3]);
        }
        g.strokePath();
    };
}

// Buffers are reused through the session's pool: these tests hold one of their own.
class GuideFastPathTest : public ::testing::Test {
protected:
    foundation::SessionSlot<graphics::SurfacePool> pool_{"image buffers", &graphics::makeSurfacePool};
};

struct Screen {
    int width, height;
};
const Screen kScreens[] = {{320, 480}, {390, 844}, {375, 667}, {321, 481}};

// Where the road's foot is centred, as the sway swings it: from the middle to well past either edge, whole and
// fractional, with the foot's corners exactly on, just inside and just beyond the screen's edges.
std::vector<float> feet(const Screen& s) {
    const float w = static_cast<float>(s.width), mid = w / 2;
    return {mid,     mid - 37.3f, mid + 0.5f, mid + 61.25f, 100,     100.2f, 99.8f,
            w - 100, w - 99.6f,   w - 100.4f, -80,          w + 300, mid * 3};
}

// Drawn three times in a row in an image context: the first time fills the tables, the later ones go by them.
// Every pixel the same as Cairo's, or within `tolerance` of it.
void expectCairoBytes(const Screen& s, const Drawing& draw, int tolerance = 0) {
    const auto want = same_bytes::drawnByCairo(s.width, s.height, false, draw);
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(same_bytes::same(same_bytes::drawnInImageContext(s.width, s.height, false, draw), want, tolerance))
            << "round " << round;
}

TEST_F(GuideFastPathTest, EveryDashPhaseInEveryBandKeepsCairosBytes) {
    const Color bands[] = {Color::greenColor(), Color::yellowColor(), Color::redColor()};
    for (const Screen& s : kScreens) {
        for (const Color& band : bands) {
            for (int step = 0; step < 30; ++step) {
                const float phase = step * 0.5f;
                SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " band " +
                             std::to_string(band.red) + "," + std::to_string(band.green) + " phase " +
                             std::to_string(phase));
                expectCairoBytes(s, guide(s.width, s.height, s.width / 2.0f, phase, band));
            }
        }
    }
}

TEST_F(GuideFastPathTest, TheRoadsFootAnywhereAndBeyondEitherEdgeKeepsCairosBytes) {
    for (const Screen& s : kScreens) {
        for (const float foot : feet(s)) {
            for (const float phase : {0.0f, 7.5f, 14.5f}) {
                SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " foot at " +
                             std::to_string(foot) + " phase " + std::to_string(phase));
                expectCairoBytes(s, guide(s.width, s.height, foot, phase, Color::yellowColor()));
            }
        }
    }
}

// At a screen's scale (pixels per point) the road and the marks go by their fast paths too, to Cairo's bytes; at a
// scale of 3, whose inverse pixman's fixed point does not hold exactly, the gradient's rows come out as Cairo's
// only if its table is composited from the row the clip's composite starts at.
TEST_F(GuideFastPathTest, AtAScreensScaleKeepsCairosBytes) {
    const struct {
        Screen points;
        int scale;
    } screens[] = {{{390, 844}, 2}, {{320, 480}, 3}, {{390, 844}, 3}};
    for (const auto& screen : screens) {
        const Screen& s = screen.points;
        const Screen pixels{s.width * screen.scale, s.height * screen.scale};
        const float mid = s.width / 2.0f;
        const struct {
            float foot, phase;
            Color band;
        } ticks[] = {{mid, 0, Color::greenColor()},
                     {mid, 7.5f, Color::redColor()},
                     {mid - 37.3f, 14.5f, Color::yellowColor()},
                     {100.2f, 3, Color::greenColor()},
                     {s.width + 300.0f, 0, Color::greenColor()}};
        for (const auto& tick : ticks) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at scale " +
                         std::to_string(screen.scale) + ", foot at " + std::to_string(tick.foot));
            const Drawing scaled = [&](Context& g) {
                g.scale(static_cast<float>(screen.scale), static_cast<float>(screen.scale));
                guide(s.width, s.height, tick.foot, tick.phase, tick.band)(g);
            };
            expectCairoBytes(pixels, scaled);
        }
    }
}

// Kept strokes serve only onto untouched pixels and only the same stroke: anything else is Cairo's.
TEST_F(GuideFastPathTest, KeptStrokesServeOnlyTheSameStrokeOntoUntouchedPixels) {
    const Screen s{320, 480};
    auto dashedLine = [](float y, float phase, Color colour) {
        return [=](Context& g) {
            g.setStrokeColor(colour);
            g.setLineDash(phase, kDashes, 2);
            g.moveToPoint(20, y), g.addLineToPoint(300, y);
            g.strokePath();
        };
    };
    const Color halfBlue{0.2f, 0.4f, 0.9f, 0.6f};
    struct Case {
        std::string name;
        Drawing draw;
    } cases[] = {
        {"the line alone", dashedLine(100.5f, 3, Color::greenColor())},
        {"the line at a fractional phase", dashedLine(100.5f, 3.25f, Color::greenColor())},
        {"the line moved by half a pixel", dashedLine(100, 3, Color::greenColor())},
        {"a translucent colour", dashedLine(100.5f, 3, halfBlue)},
        {"over pixels drawn first",
         [&](Context& g) {
             g.fillRect(graphics::Rect(40, 90, 30, 20), Color::redColor());
             dashedLine(100.5f, 3, Color::greenColor())(g);
         }},
        {"under a transform", [&](Context& g) { g.translate(3, 4), dashedLine(100.5f, 3, Color::greenColor())(g); }},
        {"inside a clip",
         [&](Context& g) {
             g.clipToRect(graphics::Rect(0, 0, 160, 480));
             dashedLine(100.5f, 3, Color::greenColor())(g);
         }},
        {"partly off the image",
         [&](Context& g) { g.translate(-100, 0), dashedLine(100.5f, 3, Color::greenColor())(g); }},
        {"a mitred corner",
         [&](Context& g) {
             g.setStrokeColor(Color::redColor());
             g.setLineWidth(2.5f);
             g.moveToPoint(30.3f, 200), g.addLineToPoint(200, 200), g.addLineToPoint(200, 60.7f);
             g.strokePath();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectCairoBytes(s, c.draw);
    }
}

// A reused buffer still holding the road leaves the pixels that stay the same as they are; whatever touched them
// since (a drawing over them, a reset, the marks drawn first) must make it paint them again.
TEST_F(GuideFastPathTest, TheRoadOnAReusedBufferKeepsCairosBytes) {
    const Screen s{320, 480};
    const Drawing road = guide(s.width, s.height, 160, 0, Color::greenColor());
    auto roadAt = [](float foot) {
        return [foot](Context& g) {
            const graphics::Gradient gradient(graphics::ColorSpace::deviceRGB(), kColors, nullptr, 2);
            g.saveGState();
            g.moveToPoint(foot - 100, 480), g.addLineToPoint(150, 253), g.addLineToPoint(170, 253);
            g.addLineToPoint(foot + 100, 480);
            g.clip();
            g.drawLinearGradient(gradient, Point{160, 0}, Point{160, 480}, 0);
            g.restoreGState();
        };
    };
    const Drawing roadOnly = roadAt(160);
    const Drawing overRoad = [&](Context& g) {
        roadOnly(g), g.fillRect(graphics::Rect(100, 300, 120, 40), Color::redColor());
    };
    const Drawing besideFirst = [&](Context& g) {
        g.fillRect(graphics::Rect(0, 0, 40, 40), Color::redColor()), roadOnly(g);
    };
    const Drawing marksFirst = [&](Context& g) {
        g.setStrokeColor(Color::yellowColor());
        g.setLineDash(2.5f, kDashes, 2);
        g.moveToPoint(10, 300.5f), g.addLineToPoint(55, 300.5f);  // on the road's rows, left of it
        g.strokePath();
        roadOnly(g);
    };
    const Drawing nothing = [](Context&) {};
    const Drawing across = [](Context& g) {  // a kept stroke over every pixel of some of the road's rows
        g.setStrokeColor(Color::redColor());
        g.setLineWidth(3);
        g.moveToPoint(0, 400.5f), g.addLineToPoint(320, 400.5f);
        g.strokePath();
    };
    const struct {
        std::string name;
        std::vector<Drawing> pictures;
    } sequences[] = {
        {"the road again and again", {roadOnly, roadOnly, roadOnly, roadOnly}},
        {"the road drawn over, then again", {overRoad, overRoad, roadOnly, roadOnly}},
        {"something else first", {roadOnly, roadOnly, besideFirst, besideFirst}},
        {"an empty picture between", {roadOnly, roadOnly, nothing, nothing, roadOnly, roadOnly}},
        {"marks on its rows first", {roadOnly, roadOnly, marksFirst, marksFirst, marksFirst}},
        {"a stroke across its rows alone between", {roadOnly, roadOnly, across, roadOnly, roadOnly}},
        {"the whole guide", {road, road, road, road}},
        {"the road swinging",
         {roadAt(160), roadAt(160), roadAt(160.3f), roadAt(161.1f), roadAt(158.7f), roadAt(150), roadAt(171.25f),
          roadAt(40), roadAt(-80), roadAt(41.5f), roadAt(40)}},
        {"the road swinging, drawn over between",
         {roadAt(160), roadAt(160), roadAt(160.3f), [&](Context& g) { roadAt(161.1f)(g), overRoad(g); }, roadAt(160),
          roadAt(161.5f)}},
    };
    for (const auto& sequence : sequences) {
        graphics::surface_pool::purge();
        for (std::size_t i = 0; i < sequence.pictures.size(); ++i) {
            const Drawing& draw = sequence.pictures[i];
            ASSERT_TRUE(same_bytes::same(same_bytes::drawnInImageContext(s.width, s.height, false, draw),
                                         same_bytes::drawnByCairo(s.width, s.height, false, draw)))
                << sequence.name << ", picture " << i;
        }
    }
}

// Tick after tick, as the display tick draws: the picture shown stays alive while the next is drawn, so two
// buffers alternate, each holding the guide of two ticks before: the marks' dashes moved on, the road swung, the
// band changing now and then, and something drawn between the marks first once, over them once. Every picture Cairo's
// (at a screen's scale too).
TEST_F(GuideFastPathTest, TickAfterTickOnAlternatingBuffersKeepsCairosBytes) {
    const Color bands[] = {Color::greenColor(), Color::yellowColor(), Color::redColor()};
    for (const int scale : {1, 2, 3}) {
        const Screen s{320, 480};
        const int w = s.width * scale, h = s.height * scale;
        graphics::surface_pool::purge();
        std::shared_ptr<graphics::Image> shown;
        for (int tick = 0; tick < 48; ++tick) {
            const float foot = 160 + 30 * std::sin(tick * 0.4f), phase = std::fmod(tick * 0.5f, 15.0f);
            const Color band = bands[tick % 17 < 12 ? 0 : tick % 17 < 15 ? 1 : 2];
            const Drawing draw = [&](Context& g) {
                g.scale(static_cast<float>(scale), static_cast<float>(scale));
                // Between the upward marks, then over them.
                if (tick == 20) g.fillRect(graphics::Rect(150, 100, 20, 30), Color::blueColor());
                guide(s.width, s.height, foot, phase, band)(g);
                if (tick == 30) g.fillRect(graphics::Rect(140, 100, 40, 30), Color::blueColor());
            };
            graphics::ImageContext context(graphics::Size{static_cast<float>(w), static_cast<float>(h)}, false, 1.0);
            draw(context.context());
            shown = context.image();
            ASSERT_TRUE(same_bytes::same(same_bytes::pictureOf(shown->cairoSurface()),
                                         same_bytes::drawnByCairo(w, h, false, draw)))
                << "scale " << scale << ", tick " << tick;
        }
    }
}

}  // namespace
