#pragma once
// The coverage of a full pixel row (no edge starting or ending within it) where an edge lies within two pixels:
// in closed form from the edge's positions at the row's top and bottom, the bytes Cairo's rasteriser gives. Kept
// inline, for the loops that step an edge down many such rows.
#include <cstdint>

namespace graphics::fullrow {

constexpr int kGridY = 15;     // sub-rows per pixel row
constexpr int kGridXBits = 8;  // 1/256 pixel across, the fixed-point input's own precision
constexpr int kGridX = 1 << kGridXBits;
constexpr int kFullArea = kGridY * kGridX * 2;  // a fully covered cell's area

// A position in grid units: the quotient and the remainder of the edge's dy (0 <= rem < dy once normalised).
struct QuoRem {
    std::int32_t quo = 0;
    std::int64_t rem = 0;
};

inline int pixelOf(int gridX) { return gridX >> kGridXBits; }
inline int fractionOf(int gridX) { return gridX & (kGridX - 1); }

// Cairo maps an area in [0, 2 * 256 * 15] to 0..255 this way.
inline std::uint8_t areaToAlpha(std::int16_t area) {
    const int c = area;
    return static_cast<std::uint8_t>((c + c * 16 + 256) >> 9);
}

// `at` (normalised) moved on by `by`, whose remainder is not negative: the remainder can only run over.
inline void stepOn(QuoRem& at, const QuoRem& by, std::int64_t dy) {
    at.quo += by.quo;
    at.rem += by.rem;
    const bool over = at.rem >= dy;
    at.quo += over;
    at.rem -= over ? dy : 0;
}

// The alphas of an edge within one or two pixels on a full row, from its row origin `a` to `b` a row further
// on: the cells Cairo accumulates for it, swept, in closed form. A left edge's coverage rises to full across
// them, a right edge's falls to none. `span` is how far the edge moves across a full row, in grid units times
// dy (not 0 where the edge crosses a pixel boundary within a row). Returns how many it wrote.
[[gnu::always_inline]] inline int fullRowAlphas(QuoRem a, QuoRem b, std::int64_t dy, std::int64_t span, bool left,
                                                std::uint8_t* out) {
    const int pa = pixelOf(a.quo), pb = pixelOf(b.quo);
    if (pa == pb) {
        const int area = (fractionOf(a.quo) + fractionOf(b.quo)) * kGridY;
        out[0] = areaToAlpha(static_cast<std::int16_t>(left ? kFullArea - area : area));
        return 1;
    }
    // Across one pixel boundary: the sub-rows before it fall in the lower pixel, the rest in the next. The ends
    // are taken by value (a reference to one or the other would keep both in memory).
    const bool aLow = pa < pb;
    const int lowQuo = aLow ? a.quo : b.quo, highQuo = aLow ? b.quo : a.quo;
    const std::int64_t lowRem = aLow ? a.rem : b.rem;
    // From the lower end to the boundary, in grid units times dy: that end lies in the pixel before it.
    const std::int64_t toBoundary = static_cast<std::int64_t>(kGridX - fractionOf(lowQuo)) * dy - lowRem;
    const int rows = static_cast<int>(toBoundary * kGridY / span);
    const int first = rows * (kGridX - fractionOf(lowQuo)), second = (kGridY - rows) * fractionOf(highQuo);
    out[0] = areaToAlpha(static_cast<std::int16_t>(left ? first : kFullArea - first));
    out[1] = areaToAlpha(static_cast<std::int16_t>(left ? kFullArea - second : second));
    return 2;
}

// fullRowAlphas with the row's pixels as a pair, out[0] and out[1], that includes the inside pixel next to a
// one-pixel edge (at coverage 255): from the edge's first pixel for a left edge, ending at its last for a right
// edge, so that a painter writes two pixels without asking how many the edge covers. Returns the edge's first
// pixel; its pixel count (1 or 2) goes into `count`.
[[gnu::always_inline]] inline int fullRowPair(QuoRem a, QuoRem b, std::int64_t dy, std::int64_t span, bool left,
                                              std::uint8_t* out, int& count) {
    std::uint8_t alphas[2];
    count = fullRowAlphas(a, b, dy, span, left, alphas);
    const bool two = count == 2;
    out[0] = two || left ? alphas[0] : 255;
    out[1] = two ? alphas[1] : left ? 255 : alphas[0];
    return pixelOf(a.quo < b.quo ? a.quo : b.quo);
}

// An edge stepped down full rows on which it stays within two pixels: its row origin (where the row's top
// meets it), its step across a full row (remainder not negative), its dy and its span (as fullRowAlphas takes).
struct SteppedEdge {
    QuoRem at, step;
    std::int64_t dy = 1, span = 0;

    // The row from `at`, as fullRowPair gives it; moves on to the next row.
    [[gnu::always_inline]] int row(bool left, std::uint8_t* pair, int& count) {
        QuoRem next = at;
        stepOn(next, step, dy);
        const int x = fullRowPair(at, next, dy, span, left, pair, count);
        at = next;
        return x;
    }
};

}  // namespace graphics::fullrow
