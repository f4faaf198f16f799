#pragma once
// The antialiased coverage Cairo's polygon rasteriser gives a shape bounded by two straight edges (a triangle or
// a trapezoid with horizontal top and bottom, such as the display tick's road), computed row by row to the same
// integer arithmetic, so that each row's inside can be filled with one colour and only the edge pixels need
// their coverage. Cairo samples 15 sub-rows per pixel row on a 1/256 pixel grid; rows where an edge starts or
// ends are supersampled, the others are covered analytically, and the result is mapped to 0..255 as it maps it.
//
// Pure computation; the rows go into a buffer the caller keeps and reuses. Any thread.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/FullRowCoverage.h"

namespace graphics {

// An edge in 24.8 fixed-point device coordinates (Cairo's), from (x1, y1) down to (x2, y2): y1 < y2.
struct FixedLine {
    std::int32_t x1, y1, x2, y2;
};

// One pixel row of coverage: pixels from `leftX` take the left alphas, then every pixel up to `rightX` takes
// `inside`, then pixels from `rightX` take the right alphas (which may be none). Outside, none.
struct CoverageRow {
    int y;
    int leftX, rightX;
    std::uint32_t leftAt, rightAt;  // where the alphas start in CoverageRows::alphas
    std::uint16_t leftCount, rightCount;
    std::uint8_t inside;
};

struct CoverageRows {
    std::vector<CoverageRow> rows;  // top to bottom
    std::vector<std::uint8_t> alphas;

    std::span<const std::uint8_t> left(const CoverageRow& r) const { return {alphas.data() + r.leftAt, r.leftCount}; }
    std::span<const std::uint8_t> right(const CoverageRow& r) const {
        return {alphas.data() + r.rightAt, r.rightCount};
    }
};

// Rows [y0, y1), every one of them full, with each edge within two pixels and the edges apart: what a caller
// works out row by row itself (SteppedEdge::row for each edge, the inside fully covered), left out of the
// buffer. Empty when y0 >= y1.
struct CommonRun {
    int y0 = 0, y1 = 0;
    fullrow::SteppedEdge left, right;
};

// Fills `out` with every pixel row the shape between `left` and `right` touches. The two edges must start on
// the same sub-row and end on the same sub-row, lie more than a pixel apart on every row (left of right), and
// the shape must lie inside the target so that Cairo clips none of it; a rectangle (both edges upright) Cairo
// covers another way. Returns false, with `out` empty, when the edges do not meet these conditions. A shallow edge's
// outermost pixel may get a coverage one step above Cairo's; the rest is Cairo's to the byte.
// With `run`, where neither edge is upright, both are steep (less than a pixel across a row), they lie at least
// four pixels apart and a quarter of a pixel inside [0, width), the full rows are left out of `out` as one run,
// every row of which lies within [0, width); `run` is empty otherwise.
bool twoEdgeCoverage(const FixedLine& left, const FixedLine& right, CoverageRows& out, CommonRun* run = nullptr,
                     int width = 0);

}  // namespace graphics
