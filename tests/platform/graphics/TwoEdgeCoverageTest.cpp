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
