// The coverage of a two-edge shape against Cairo's antialiased fill of the same polygon into an 8-bit mask, for
// edges of every slope, from upright to nearly level, at every fraction of a pixel, with tops and bottoms between
// rows; shapes whose edges meet are refused, so that the caller draws them with Cairo.
#include "platform/graphics/TwoEdgeCoverage.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

using graphics::CoverageRows;
using graphics::FixedLine;

namespace {

constexpr int kW = 96, kH = 64;

// Cairo's fill of the quadrilateral (left top, right top, right bottom, left bottom), as an 8-bit mask.
std::vector<std::uint8_t> cairoCoverage(const FixedLine& l, const FixedLine& r) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
    cairo_t* cr = cairo_create(mask);
    auto at = [](std::int32_t fixed) { return fixed / 256.0; };
    cairo_move_to(cr, at(l.x1), at(l.y1));
    cairo_line_to(cr, at(r.x1), at(r.y1));
    cairo_line_to(cr, at(r.x2), at(r.y2));
    cairo_line_to(cr, at(l.x2), at(l.y2));
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kW * kH));
    const unsigned char* data = cairo_image_surface_get_data(mask);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            out[static_cast<std::size_t>(y * kW + x)] = data[y * cairo_image_surface_get_stride(mask) + x];
    cairo_surface_destroy(mask);
    return out;
}

// The rows laid out as a mask of the same size.
std::vector<std::uint8_t> maskOf(const CoverageRows& rows) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kW * kH));
    for (const auto& r : rows.rows) {
        std::uint8_t* row = out.data() + r.y * kW;
        auto put = [row](int x, std::uint8_t a) {
            if (x >= 0 && x < kW) row[x] = a;
        };
        for (std::size_t i = 0; i < r.leftCount; ++i) put(r.leftX + static_cast<int>(i), rows.left(r)[i]);
        for (int x = r.leftX + r.leftCount; x < r.rightX; ++x) put(x, r.inside);
        for (std::size_t i = 0; i < r.rightCount; ++i) put(r.rightX + static_cast<int>(i), rows.right(r)[i]);
    }
    return out;
}

// The rows of a run laid into a mask as a painter works them out, each pixel written once (a pixel written twice
// or a row of the run also in the buffer shows as 0xff in `twice`).
void putRun(const graphics::CommonRun& run, std::vector<std::uint8_t>& mask, std::vector<std::uint8_t>& twice) {
    graphics::fullrow::SteppedEdge left = run.left, right = run.right;
    for (int y = run.y0; y < run.y1; ++y) {
        std::uint8_t a[4];
        int lc, rc;
        const int lx = left.row(true, a, lc), rx = right.row(false, a + 2, rc);
        auto put = [&](int x, std::uint8_t v) {
            const auto i = static_cast<std::size_t>(y * kW + x);
            twice[i] = twice[i] || mask[i] ? 0xff : 0;
            mask[i] = v;
        };
        // A pair from the left edge's first pixel and one ending at the right edge's last: a one-pixel edge's
        // pair holds the inside pixel beside it, fully covered.
        ASSERT_TRUE(lc == 2 || a[1] == 255);
        ASSERT_TRUE(rc == 2 || a[2] == 255);
        for (int i = 0; i < lc; ++i) put(lx + i, a[i]);
        for (int x = lx + lc; x < rx; ++x) put(x, 255);
        for (int i = 0; i < rc; ++i) put(rx + i, a[2 + 2 - rc + i]);
    }
}

// Every pixel within `tolerance` of Cairo's.
::testing::AssertionResult sameCoverage(const FixedLine& l, const FixedLine& r, int tolerance = 0) {
    CoverageRows rows;
    if (!graphics::twoEdgeCoverage(l, r, rows)) return ::testing::AssertionFailure() << "refused";
    const auto got = maskOf(rows), want = cairoCoverage(l, r);
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i] - want[i]) <= tolerance) continue;
        std::ostringstream m;
        m << "edges (" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ") and (" << r.x1 << "," << r.y1
          << ")-(" << r.x2 << "," << r.y2 << "): pixel (" << i % kW << ", " << i / kW << ") is " << int{got[i]}
          << ", want " << int{want[i]};
        return ::testing::AssertionFailure() << m.str();
    }
    return ::testing::AssertionSuccess();
}

TEST(TwoEdgeCoverageTest, WithinOneStepOfCairosFillForEdgesOfEverySlopeAndFraction) {
    std::mt19937 random(12);
    // Positions on the 1/256 grid; slopes from none to many pixels a row; the edges at least two pixels apart
    // at the top and at the bottom, the shape well inside the mask.
    auto coordinate = [&](int lo, int hi) {
        return std::uniform_int_distribution<std::int32_t>(lo * 256, hi * 256)(random);
    };
    int refused = 0;
    constexpr int kShapes = 3000;
    for (int i = 0; i < kShapes; ++i) {
        const std::int32_t top = coordinate(0, 50), bottom = std::min(top + coordinate(0, 40) + 1, kH * 256);
        const int reach = i % 3 == 0 ? 4 : i % 3 == 1 ? 30 : 70;  // how far an edge may lean
        const std::int32_t lt = coordinate(4, 70), rt = lt + 512 + coordinate(0, 12);
        const std::int32_t lb = std::clamp(lt + coordinate(-reach, reach), 0, 70 * 256);
        const std::int32_t rb = lb + 512 + coordinate(0, 20);
        CoverageRows rows;
        if (!graphics::twoEdgeCoverage({lt, top, lb, bottom}, {rt, top, rb, bottom}, rows)) {
            ++refused;  // edges that lean towards each other may still meet within a row
            continue;
        }
        SCOPED_TRACE(i);
        ASSERT_TRUE(sameCoverage({lt, top, lb, bottom}, {rt, top, rb, bottom}, 1));
    }
    EXPECT_LT(refused, kShapes / 10);
}

// The display tick's road and shapes with upright edges keep Cairo's every byte.
TEST(TwoEdgeCoverageTest, RoadsAndBandsKeepCairosBytes) {
    const struct {
        FixedLine left, right;
    } cases[] = {
        {{10 * 256, 0, 10 * 256, 64 * 256}, {20 * 256, 0, 21 * 256, 64 * 256}},  // from whole pixels
        {{10 * 256 + 128, 3 * 256 + 77, 10 * 256 + 128, 40 * 256 + 3},
         {13 * 256 + 200, 3 * 256 + 77, 12 * 256 + 1, 40 * 256 + 3}},  // an upright edge, between rows
        {{40 * 256, 20 * 256, 2 * 256, 64 * 256}, {60 * 256, 20 * 256, 90 * 256, 64 * 256}},  // a road, foot centred
        {{40 * 256, 20 * 256 + 128, 10 * 256 + 77, 64 * 256}, {60 * 256, 20 * 256 + 128, 94 * 256 + 13, 64 * 256}},
    };
    for (const auto& c : cases) EXPECT_TRUE(sameCoverage(c.left, c.right));
}

// Shapes whose full rows are left to the caller as a run: the run worked out and the rows given make the same
// mask as the rows given without one, and a run is left exactly where the edges qualify.
TEST(TwoEdgeCoverageTest, ARunOfFullRowsLeftToTheCallerCoversAsTheRowsWould) {
    std::mt19937 random(7);
    auto coordinate = [&](int lo, int hi) {
        return std::uniform_int_distribution<std::int32_t>(lo * 256, hi * 256)(random);
    };
    int runs = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t top = coordinate(0, 30), bottom = std::min(top + coordinate(0, 34) + 1, kH * 256);
        const int reach = i % 2 == 0 ? 3 : 40;  // steep enough for a run, or mostly not
        const std::int32_t lt = coordinate(0, 70), rt = lt + coordinate(2, 12);
        const std::int32_t lb = std::clamp(lt + coordinate(-reach, reach), 0, 70 * 256);
        const std::int32_t rb = std::min(lb + coordinate(2, 20), kW * 256);
        const FixedLine l{lt, top, lb, bottom}, r{rt, top, rb, bottom};
        CoverageRows all, rest;
        if (!graphics::twoEdgeCoverage(l, r, all)) continue;
        graphics::CommonRun run;
        ASSERT_TRUE(graphics::twoEdgeCoverage(l, r, rest, &run, kW));
        SCOPED_TRACE(i);
        const int apart = std::min(rt, rb) - std::max(lt, lb);
        const bool inside = std::min(lt, lb) >= 64 && std::max(rt, rb) + 64 <= kW * 256;
        auto steep = [&](std::int32_t a, std::int32_t b) {  // well within a pixel a row, and not upright
            return a != b && std::abs(b - a) * 2 < bottom - top;
        };
        if (apart >= 4 * 256 && inside && steep(lt, lb) && steep(rt, rb) && bottom - top >= 3 * 256) {
            EXPECT_LT(run.y0, run.y1);  // full rows there are, and they qualify
        }
        if (apart < 4 * 256 || !inside) {
            EXPECT_GE(run.y0, run.y1);
        }
        if (run.y0 >= run.y1) {
            EXPECT_EQ(rest.rows.size(), all.rows.size());
            continue;
        }
        ++runs;
        EXPECT_EQ(rest.rows.size() + static_cast<std::size_t>(run.y1 - run.y0), all.rows.size());
        for (const auto& row : rest.rows) EXPECT_TRUE(row.y < run.y0 || row.y >= run.y1) << row.y;
        auto mask = maskOf(rest);
        std::vector<std::uint8_t> twice(mask.size());
        putRun(run, mask, twice);
        ASSERT_EQ(mask, maskOf(all));
        EXPECT_EQ(std::count(twice.begin(), twice.end(), 0xff), 0);
    }
    EXPECT_GT(runs, 500);
}

TEST(TwoEdgeCoverageTest, RefusesEdgesThatMeetCrossOrDoNotShareTheirRows) {
    const struct {
        const char* name;
        FixedLine left, right;
    } cases[] = {
        {"a triangle from a point", {40 * 256, 5 * 256, 10 * 256, 60 * 256}, {40 * 256, 5 * 256, 70 * 256, 60 * 256}},
        {"a triangle down to a point",
         {10 * 256, 5 * 256, 40 * 256, 60 * 256},
         {70 * 256, 5 * 256, 40 * 256, 60 * 256}},
        {"a sliver", {60 * 256, 10 * 256, 59 * 256 + 255, 50 * 256}, {60 * 256, 10 * 256, 60 * 256 + 1, 50 * 256}},
        {"crossing edges", {10 * 256, 0, 40 * 256, 30 * 256}, {40 * 256, 0, 10 * 256, 30 * 256}},
        {"different tops", {10 * 256, 0, 10 * 256, 30 * 256}, {20 * 256, 256, 20 * 256, 30 * 256}},
        {"a rectangle", {10 * 256, 3 * 256 + 77, 10 * 256, 30 * 256}, {20 * 256, 3 * 256 + 77, 20 * 256, 30 * 256}},
        {"no height", {10 * 256, 30 * 256, 10 * 256, 30 * 256}, {20 * 256, 0, 20 * 256, 30 * 256}},
    };
    for (const auto& c : cases) {
        CoverageRows rows;
        EXPECT_FALSE(graphics::twoEdgeCoverage(c.left, c.right, rows)) << c.name;
        EXPECT_TRUE(rows.rows.empty() && rows.alphas.empty()) << c.name;
    }
}

}  // namespace
