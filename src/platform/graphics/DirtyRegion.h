#pragma once
// Where a pixel buffer has been drawn on since it was last cleared: for each row, one span of columns that
// covers every touched pixel of that row. Conservative by design: a span may hold untouched pixels, never miss
// a touched one. A reused buffer is cleared through it, and a drawing that needs untouched pixels asks it.
#include <cairo.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/graphics/PixelFill.h"

namespace graphics {

// A rectangle of whole pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

class DirtyRegion {
public:
    DirtyRegion() = default;
    DirtyRegion(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return firstRow_ >= endRow_; }

    void add(PixelBox box);  // clipped to the buffer
    inline void addRowSpan(int y, int x0, int x1);
    // addRowSpan for each of `spans` (each with y, x0 and x1), listed top to bottom: the rows' range is
    // widened once, not row by row.
    template <typename Spans>
    void addRowSpans(const Spans& spans);
    // addRowSpans for spans already within the buffer (each row in [0, height), x0 and x1 in [0, width]), as a
    // painter that wrote those pixels has them: only empty spans are passed over.
    template <typename Spans>
    void addInsideRowSpans(const Spans& spans);
    void add(const DirtyRegion& other);  // of the same size
    void addAll();
    // Empties the region without touching any pixels.
    void forget();
    // Whether any pixel of `box` may have been drawn on.
    bool touches(PixelBox box) const;
    // Whether every pixel of [x0, x1) in row y lies within the row's span (an empty range does).
    bool holdsRowSpan(int y, int x0, int x1) const {
        if (x0 >= x1) return true;
        if (y < firstRow_ || y >= endRow_) return false;
        const Span& s = rows_[static_cast<std::size_t>(y)];
        return s.x0 <= x0 && x1 <= s.x1;
    }
    class RowTaker;
    // The rows, for a loop that reads each row's span and takes rows out as it sets their pixels itself. Valid
    // while the region is not changed otherwise.
    inline RowTaker rowTaker();
    // Whether any pixel of [x0, x1) in row y may have been drawn on.
    bool touchesRow(int y, int x0, int x1) const {
        if (y < firstRow_ || y >= endRow_) return false;
        const Span& s = rows_[static_cast<std::size_t>(y)];
        return s.x0 < x1 && x0 < s.x1 && x0 < x1;
    }
    // The region as boxes, each covering the spans of up to `rows` consecutive rows (still conservative).
    std::vector<PixelBox> bands(int rows) const;

    // Sets every pixel of the region in `surface` (ARGB32, the region's size) to `pixel` and empties the region.
    void clear(cairo_surface_t* surface, std::uint32_t pixel);
    // Sets the region's pixels of row `y` outside [keepX0, keepX1) to `pixel`, for a caller about to write that
    // span itself, and takes the row out of the region. `row` is the row's pixels; the caller flushes and marks.
    inline void clearRowExcept(int y, int keepX0, int keepX1, std::uint32_t* row, std::uint32_t pixel);

private:
    struct Span {
        int x0, x1;  // empty when x0 >= x1
    };
    PixelBox clipped(PixelBox box) const;
    // The least x0 and the greatest x1 of `n` spans. An untouched span ({INT_MAX, INT_MIN}) moves neither end,
    // so it needs no test of its own.
    static std::pair<int, int> reachOf(const Span* spans, int n);

    int width_ = 0, height_ = 0;
    std::vector<Span> rows_;
    int firstRow_ = 0, endRow_ = 0;  // rows outside [firstRow_, endRow_) are untouched
};

// The range and the rows held by value: the loop's pixel stores could alias the region's members, which would
// then be read again after each of them. One made from no region holds no rows.
class DirtyRegion::RowTaker {
public:
    RowTaker() = default;
    // The span of row y, [first, second): empty (first >= second) where the row is untouched.
    std::pair<int, int> span(int y) const {
        if (y < first_ || y >= end_) return {INT_MAX, INT_MIN};
        const Span& s = rows_[y];
        return {s.x0, s.x1};
    }
    // Takes row y, whose span is not empty, out of the region (the region's rows change, not the view of them).
    void take(int y) const { rows_[y] = {INT_MAX, INT_MIN}; }

private:
    friend class DirtyRegion;
    RowTaker(Span* rows, int first, int end) : rows_(rows), first_(first), end_(end) {}
    Span* rows_ = nullptr;
    int first_ = 0, end_ = 0;
};

// Whether the region may use AVX2 where the processor has it (it does unless told otherwise), for tests of both
// ways.
void allowDirtyRegionAvx2(bool allowed);

DirtyRegion::RowTaker DirtyRegion::rowTaker() { return {rows_.data(), firstRow_, endRow_}; }

// Called for every row a fast path writes: kept inline.
void DirtyRegion::addRowSpan(int y, int x0, int x1) {
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0), x1 = std::min(x1, width_);
    if (x0 >= x1) return;
    Span& s = rows_[static_cast<std::size_t>(y)];
    s.x0 = std::min(s.x0, x0);
    s.x1 = std::max(s.x1, x1);
    firstRow_ = std::min(firstRow_, y);
    endRow_ = std::max(endRow_, y + 1);
}

template <typename Spans>
void DirtyRegion::addRowSpans(const Spans& spans) {
    // The sizes and the rows in locals: the spans' stores (ints) could otherwise alias the members, and each
    // would be read again after every row.
    Span* const rows = rows_.data();
    const int width = width_;
    const auto height = static_cast<unsigned>(height_);
    // A span that adds nothing: off the buffer, or empty once clipped to it.
    auto adds = [width, height](const auto& s) {
        return static_cast<unsigned>(s.y) < height && std::max(s.x0, 0) < std::min(s.x1, width);
    };
    for (const auto& s : spans) {
        if (!adds(s)) continue;
        Span& r = rows[s.y];
        r.x0 = std::min(r.x0, std::max(s.x0, 0));
        r.x1 = std::max(r.x1, std::min(s.x1, width));
    }
    // Listed top to bottom: the range widens to the first and the last span that added.
    auto first = std::begin(spans), last = std::end(spans);
    while (first != last && !adds(*first)) ++first;
    if (first == last) return;
    while (!adds(*std::prev(last))) --last;
    firstRow_ = std::min(firstRow_, first->y);
    endRow_ = std::max(endRow_, std::prev(last)->y + 1);
}

template <typename Spans>
void DirtyRegion::addInsideRowSpans(const Spans& spans) {
    Span* const rows = rows_.data();  // in a local, as in addRowSpans
    for (const auto& s : spans) {
        assert(s.y >= 0 && s.y < height_ && s.x0 >= 0 && s.x1 <= width_);
        if (s.x0 >= s.x1) continue;
        Span& r = rows[s.y];
        r.x0 = std::min(r.x0, s.x0);
        r.x1 = std::max(r.x1, s.x1);
    }
    // Listed top to bottom: the range widens to the first and the last span that is not empty.
    auto first = std::begin(spans), last = std::end(spans);
    while (first != last && first->x0 >= first->x1) ++first;
    if (first == last) return;
    while (std::prev(last)->x0 >= std::prev(last)->x1) --last;
    firstRow_ = std::min(firstRow_, first->y);
    endRow_ = std::max(endRow_, std::prev(last)->y + 1);
}

void DirtyRegion::clearRowExcept(int y, int keepX0, int keepX1, std::uint32_t* row, std::uint32_t pixel) {
    if (y < firstRow_ || y >= endRow_) return;
    Span& s = rows_[static_cast<std::size_t>(y)];
    if (s.x0 >= s.x1) return;
    if (keepX0 >= keepX1) {
        fillPixels(row + s.x0, s.x1 - s.x0, pixel);
    } else {
        fillPixels(row + s.x0, std::min(s.x1, keepX0) - s.x0, pixel);
        fillPixels(row + std::max(s.x0, keepX1), s.x1 - std::max(s.x0, keepX1), pixel);
    }
    s = {INT_MAX, INT_MIN};
}

}  // namespace graphics
