#include "platform/graphics/DirtyRegion.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graphics/PixelFill.h"

namespace graphics {

DirtyRegion::DirtyRegion(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      rows_(static_cast<std::size_t>(height_), Span{INT_MAX, INT_MIN}),
      firstRow_(height_),
      endRow_(0) {}

PixelBox DirtyRegion::clipped(PixelBox b) const {
    return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, width_), std::min(b.y1, height_)};
}

void DirtyRegion::add(PixelBox box) {
    const PixelBox b = clipped(box);
    if (b.empty()) return;
    for (int y = b.y0; y < b.y1; ++y) {
        Span& s = rows_[static_cast<std::size_t>(y)];
        s.x0 = std::min(s.x0, b.x0);
        s.x1 = std::max(s.x1, b.x1);
    }
    firstRow_ = std::min(firstRow_, b.y0);
    endRow_ = std::max(endRow_, b.y1);
}

void DirtyRegion::add(const DirtyRegion& other) {
    if (other.width_ != width_ || other.height_ != height_) {
        addAll();
        return;
    }
    for (int y = other.firstRow_; y < other.endRow_; ++y) {
        const Span& s = other.rows_[static_cast<std::size_t>(y)];
        if (s.x0 < s.x1) addRowSpan(y, s.x0, s.x1);
    }
}

void DirtyRegion::addAll() { add({0, 0, width_, height_}); }

void DirtyRegion::forget() {
    for (int y = firstRow_; y < endRow_; ++y) rows_[static_cast<std::size_t>(y)] = {INT_MAX, INT_MIN};
    firstRow_ = height_;
    endRow_ = 0;
}

bool DirtyRegion::touches(PixelBox box) const {
    const PixelBox b = clipped(box);
    for (int y = std::max(b.y0, firstRow_); y < std::min(b.y1, endRow_); ++y) {
        const Span& s = rows_[static_cast<std::size_t>(y)];
        if (s.x0 < b.x1 && b.x0 < s.x1) return true;
    }
    return false;
}

std::vector<PixelBox> DirtyRegion::bands(int rows) const {
    std::vector<PixelBox> out;
    rows = std::max(rows, 1);
    for (int y0 = firstRow_; y0 < endRow_; y0 += rows) {
        // An untouched row's span ({INT_MAX, INT_MIN}) changes neither end: no test for it.
        int x0 = INT_MAX, x1 = INT_MIN;
        const int y1 = std::min(y0 + rows, endRow_);
        for (int y = y0; y < y1; ++y) {
            const Span& s = rows_[static_cast<std::size_t>(y)];
            x0 = std::min(x0, s.x0), x1 = std::max(x1, s.x1);
        }
        const PixelBox band{std::max(x0, 0), y0, std::min(x1, width_), y1};
        if (!band.empty()) out.push_back(band);
    }
    return out;
}

void DirtyRegion::clear(cairo_surface_t* surface, std::uint32_t pixel) {
    if (empty()) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    PixelBox touched{width_, firstRow_, 0, endRow_};
    const int end = endRow_;
    for (int y = firstRow_; y < end; ++y) {
#if defined(__SSE2__)
        // Most rows in the range were taken out already (the fast paths set those they overwrite themselves):
        // two untouched rows are passed over at once.
        if (y + 1 < end) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows_.data() + y));
            const __m128i untouched = _mm_set_epi32(INT_MIN, INT_MAX, INT_MIN, INT_MAX);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(two, untouched)) == 0xffff) {
                ++y;
                continue;
            }
        }
#endif
        Span& s = rows_[static_cast<std::size_t>(y)];
        if (s.x0 >= s.x1) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        if (pixel == 0)
            std::memset(row + s.x0, 0, static_cast<std::size_t>(s.x1 - s.x0) * 4);
        else
            std::fill(row + s.x0, row + s.x1, pixel);
        touched.x0 = std::min(touched.x0, s.x0);
        touched.x1 = std::max(touched.x1, s.x1);
        s = {INT_MAX, INT_MIN};
    }
    cairo_surface_mark_dirty_rectangle(surface, touched.x0, touched.y0, touched.x1 - touched.x0,
                                       touched.y1 - touched.y0);
    firstRow_ = height_;
    endRow_ = 0;
}

}  // namespace graphics
