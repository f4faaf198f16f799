#include "platform/graphics/DirtyRegion.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 where the processor has it, chosen when running: the build itself assumes no more than SSE2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRELVO_DIRTY_REGION_AVX2 1
#include <immintrin.h>
#endif

#include "platform/graphics/PixelFill.h"

namespace graphics {

namespace {

#if defined(TRELVO_DIRTY_REGION_AVX2)
bool useAvx2 = __builtin_cpu_supports("avx2");

// The least x0 and the greatest x1 of the first spans (x0, x1 pairs of ints), eight at a time, into x0 and x1;
// returns how many it took (the rest are fewer than eight). Every lane keeps both its least and its greatest: the
// x0 lanes of the one and the x1 lanes of the other are the ends.
__attribute__((target("avx2"))) int reachAvx2(const void* spans, int n, int& x0, int& x1) {
    const auto* ints = static_cast<const int*>(spans);
    __m256i least = _mm256_set1_epi32(INT_MAX), greatest = _mm256_set1_epi32(INT_MIN);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ints + std::ptrdiff_t{2} * i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ints + std::ptrdiff_t{2} * i + 8));
        least = _mm256_min_epi32(least, _mm256_min_epi32(a, b));
        greatest = _mm256_max_epi32(greatest, _mm256_max_epi32(a, b));
    }
    __m128i l = _mm_min_epi32(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
    __m128i g = _mm_max_epi32(_mm256_castsi256_si128(greatest), _mm256_extracti128_si256(greatest, 1));
    l = _mm_min_epi32(l, _mm_unpackhi_epi64(l, l));
    g = _mm_max_epi32(g, _mm_unpackhi_epi64(g, g));
    x0 = std::min(x0, _mm_cvtsi128_si32(l));
    x1 = std::max(x1, _mm_extract_epi32(g, 1));
    _mm256_zeroupper();
    return i;
}
#endif

}  // namespace

void allowDirtyRegionAvx2(bool allowed) {
#if defined(TRELVO_DIRTY_REGION_AVX2)
    useAvx2 = allowed && __builtin_cpu_supports("avx2");
#else
    (void)allowed;
#endif
}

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

std::pair<int, int> DirtyRegion::reachOf(const Span* spans, int n) {
    int x0 = INT_MAX, x1 = INT_MIN, i = 0;
#if defined(TRELVO_DIRTY_REGION_AVX2)
    if (useAvx2 && n >= 8) i = reachAvx2(spans, n, x0, x1);
#endif
#if defined(__SSE2__)
    // Four spans a step, two to a register in lanes x0, x1, x0, x1. SSE2 has no 32-bit min or max: a lane takes
    // the new value where the held one is greater (x0) or not greater (x1), which the flipped compare says.
    const __m128i flipX1 = _mm_set_epi32(-1, 0, -1, 0);
    auto widen = [flipX1](__m128i held, __m128i v) {
        const __m128i take = _mm_xor_si128(_mm_cmpgt_epi32(held, v), flipX1);
        return _mm_or_si128(_mm_and_si128(take, v), _mm_andnot_si128(take, held));
    };
    if (n - i >= 4) {
        __m128i a = _mm_set_epi32(INT_MIN, INT_MAX, INT_MIN, INT_MAX), b = a;
        for (; i + 4 <= n; i += 4) {
            a = widen(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(spans + i)));
            b = widen(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(spans + i + 2)));
        }
        a = widen(a, b);
        a = widen(a, _mm_unpackhi_epi64(a, a));
        x0 = std::min(x0, _mm_cvtsi128_si32(a));
        x1 = std::max(x1, _mm_cvtsi128_si32(_mm_srli_si128(a, 4)));
    }
#endif
    for (; i < n; ++i) x0 = std::min(x0, spans[i].x0), x1 = std::max(x1, spans[i].x1);
    return {x0, x1};
}

std::vector<PixelBox> DirtyRegion::bands(int rows) const {
    std::vector<PixelBox> out;
    rows = std::max(rows, 1);
    // One allocation, not one per doubling.
    if (!empty()) {
        const int bandCount = (endRow_ - firstRow_ - 1) / rows + 1;
        out.reserve(static_cast<std::size_t>(bandCount));
    }
    for (int y0 = firstRow_; y0 < endRow_; y0 += rows) {
        const int y1 = std::min(y0 + rows, endRow_);
        const auto [x0, x1] = reachOf(rows_.data() + y0, y1 - y0);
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
    // The rows in a local: the pixel stores could alias the member, which would be read again after each.
    Span* const rows = rows_.data();
    for (int y = firstRow_; y < end; ++y) {
#if defined(__SSE2__)
        // Most rows in the range were taken out already (the fast paths set those they overwrite themselves):
        // eight untouched rows are passed over at once, else two.
        const __m128i untouched = _mm_set_epi32(INT_MIN, INT_MAX, INT_MIN, INT_MAX);
        const auto* at = reinterpret_cast<const __m128i*>(rows + y);
        auto isUntouched = [untouched](const __m128i* pair) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(pair), untouched);
        };
        if (y + 8 <= end) {
            const __m128i all = _mm_and_si128(_mm_and_si128(isUntouched(at), isUntouched(at + 1)),
                                              _mm_and_si128(isUntouched(at + 2), isUntouched(at + 3)));
            if (_mm_movemask_epi8(all) == 0xffff) {
                y += 7;
                continue;
            }
        }
        if (y + 1 < end && _mm_movemask_epi8(isUntouched(at)) == 0xffff) {
            ++y;
            continue;
        }
#endif
        Span& s = rows[y];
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
