#include "platform/graphics/TurnedImageDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/graphics/ScaledImageFill.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace graphics {
namespace {

// A device coordinate in Cairo's 24.8 fixed point, rounded as Cairo rounds it (to nearest, ties to even).
std::int64_t fixedOf(double v) { return static_cast<std::int64_t>(std::nearbyint(v * 256)); }
int floorPixel(std::int64_t f) { return static_cast<int>(f >= 0 ? f / 256 : -((-f + 255) / 256)); }
int ceilPixel(std::int64_t f) { return static_cast<int>(f >= 0 ? (f + 255) / 256 : -(-f / 256)); }

struct PixelRect {
    int x0, y0, x1, y1;
};

// The device box of the rectangle's path as Cairo builds it (cairo_rectangle: a move, then three relative lines
// whose device distances are rounded to fixed point one by one) and rounds its extents out to whole pixels.
PixelRect deviceBox(const cairo_matrix_t& ctm, Rect r) {
    double px = r.minX(), py = r.minY();
    cairo_matrix_transform_point(&ctm, &px, &py);
    std::int64_t x = fixedOf(px), y = fixedOf(py);
    std::int64_t x0 = x, x1 = x, y0 = y, y1 = y;
    const double steps[3][2] = {{r.width(), 0}, {0, r.height()}, {-static_cast<double>(r.width()), 0}};
    for (const auto& step : steps) {
        double dx = step[0], dy = step[1];
        cairo_matrix_transform_distance(&ctm, &dx, &dy);
        x += fixedOf(dx), y += fixedOf(dy);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return {floorPixel(x0), floorPixel(y0), ceilPixel(x1), ceilPixel(y1)};
}

// Whether the clip, in device pixels, leaves the whole box drawn by holding it in one of its rectangles (no clip
// counts as the target's extents).
bool clipHolds(cairo_t* cr, const PixelRect& box) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    std::unique_ptr<cairo_rectangle_list_t, decltype(&cairo_rectangle_list_destroy)> list(
        cairo_copy_clip_rectangle_list(cr), &cairo_rectangle_list_destroy);
    cairo_restore(cr);
    if (!list || list->status != CAIRO_STATUS_SUCCESS) return false;
    return std::any_of(list->rectangles, list->rectangles + list->num_rectangles, [&](const cairo_rectangle_t& c) {
        return c.x <= box.x0 && c.y <= box.y0 && c.x + c.width >= box.x1 && c.y + c.height >= box.y1;
    });
}

// pixman's bilinear sample of a padded picture at a 16.16 position already moved back by half a pixel: the four
// pixels around it with 7-bit weights, each channel's products summed whole and cut by 16 bits (the weights doubled).
std::uint32_t sampleAt(const bilinear::Picture& from, std::int64_t x, std::int64_t y) {
    const auto distx = static_cast<std::uint64_t>((x >> 9) & 0x7F) << 1,
               disty = static_cast<std::uint64_t>((y >> 9) & 0x7F) << 1;
    const auto pad = [](std::int64_t v, int n) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, n - 1)); };
    const int x1 = pad(x >> 16, from.width), x2 = pad((x >> 16) + 1, from.width);
    const int y1 = pad(y >> 16, from.height), y2 = pad((y >> 16) + 1, from.height);
    const auto* row1 =
        reinterpret_cast<const std::uint32_t*>(from.pixels + static_cast<std::ptrdiff_t>(y1) * from.stride);
    const auto* row2 =
        reinterpret_cast<const std::uint32_t*>(from.pixels + static_cast<std::ptrdiff_t>(y2) * from.stride);
    const std::uint64_t tl = row1[x1], tr = row1[x2], bl = row2[x1], br = row2[x2];
    const std::uint64_t wxy = distx * disty, wxiy = distx * (256 - disty), wixy = (256 - distx) * disty,
                        wixiy = (256 - distx) * (256 - disty);
    // Alpha and blue, then red and green moved apart so no product reaches the next.
    std::uint64_t f =
        (tl & 0xFF0000FF) * wixiy + (tr & 0xFF0000FF) * wxiy + (bl & 0xFF0000FF) * wixy + (br & 0xFF0000FF) * wxy;
    std::uint64_t r = f & 0x0000FF0000FF0000ull;
    const auto spread = [](std::uint64_t p) { return ((p << 16) & 0x000000FF00000000ull) | (p & 0x0000FF00ull); };
    f = spread(tl) * wixiy + spread(tr) * wxiy + spread(bl) * wixy + spread(br) * wxy;
    r |= ((f >> 16) & 0x000000FF00000000ull) | (f & 0xFF000000ull);
    return static_cast<std::uint32_t>(r >> 16);
}

// Each of the four channels of `x` times a / 255, rounded, pixman's way (two channels to a word at a time).
std::uint32_t timesPortable(std::uint32_t x, std::uint32_t a) {
    std::uint32_t lo = (x & 0xFF00FF) * a + 0x800080, hi = (x >> 8 & 0xFF00FF) * a + 0x800080;
    lo = ((lo + (lo >> 8 & 0xFF00FF)) >> 8) & 0xFF00FF;
    hi = (hi + (hi >> 8 & 0xFF00FF)) & 0xFF00FF00;
    return lo | hi;
}

// Each channel of a + b, saturated at 255 (two channels to a word at a time).
std::uint32_t saturatedSum(std::uint32_t a, std::uint32_t b) {
    std::uint32_t lo = (a & 0xFF00FF) + (b & 0xFF00FF), hi = (a >> 8 & 0xFF00FF) + (b >> 8 & 0xFF00FF);
    lo |= 0x1000100 - (lo >> 8 & 0x10001);
    hi |= 0x1000100 - (hi >> 8 & 0x10001);
    return (lo & 0xFF00FF) | (hi & 0xFF00FF) << 8;
}

// The picture's position, in 16.16 fixed point less half a pixel, that device pixel (x, y)'s centre samples.
std::pair<std::int64_t, std::int64_t> firstSample(const bilinear::Transform& t, int x, int y) {
    const std::int64_t vx = (std::int64_t{x} + t.ix) * 65536 + 0x8000, vy = (std::int64_t{y} + t.iy) * 65536 + 0x8000;
    return {((t.m[0][0] * vx + t.m[0][1] * vy + t.m[0][2] * std::int64_t{65536} + 0x8000) >> 16) - 0x8000,
            ((t.m[1][0] * vx + t.m[1][1] * vy + t.m[1][2] * std::int64_t{65536} + 0x8000) >> 16) - 0x8000};
}

// overThroughMask below, a pixel at a time in plain integers, for processors without SSE2.
[[maybe_unused]] void overThroughMaskPortable(const bilinear::Picture& from, const bilinear::Transform& t,
                                              std::uint8_t* target, int stride, const PixelRect& box,
                                              const std::uint8_t* mask, int maskStride) {
    const std::int64_t ux = t.m[0][0], uy = t.m[1][0];
    for (int y = box.y0; y < box.y1; ++y) {
        auto [px, py] = firstSample(t, box.x0, y);
        const std::uint8_t* coverage = mask + static_cast<std::ptrdiff_t>(y - box.y0) * maskStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride) + box.x0;
        for (int i = 0; i < box.x1 - box.x0; ++i, px += ux, py += uy) {
            const std::uint32_t m = coverage[i];
            if (m == 0) continue;
            std::uint32_t s = sampleAt(from, px, py);
            if (m != 255) s = timesPortable(s, m);
            if (s == 0) continue;
            out[i] = saturatedSum(s, timesPortable(out[i], 255 - (s >> 24)));
        }
    }
}

#if defined(__SSE2__)
// Each 16-bit lane of `x` times the lane of `a` / 255, rounded, as pixman's SSE2 code does it.
__m128i times(__m128i x, __m128i a) {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRELVO_TURNED_AVX2 1
bool avx2Allowed = true;

// Each 16-bit lane of `x` times the lane of `a` / 255, rounded, as pixman's SSE2 code does it.
__attribute__((target("avx2"))) __m256i times8(__m256i x, __m256i a) {
    return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}

__attribute__((target("avx2"))) __m256i pad8(__m256i v, __m256i last) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), last);
}

__attribute__((target("avx2"))) __m256i bytesOf(__m256i v, bool high) {
    return high ? _mm256_unpackhi_epi8(v, _mm256_setzero_si256()) : _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) __m256i pairsOf(__m256i v, bool high) {
    return high ? _mm256_unpackhi_epi32(v, v) : _mm256_unpacklo_epi32(v, v);
}

struct Half {
    __m256i sample, kept;
};

// Four of the eight pixels, two to each 128-bit lane (pixels 0, 1, 4, 5 for the low half, 2, 3, 6, 7 for the high
// half, as unpacking keeps them): the taps weighted across the rows, then along the row in one multiply-add, IN
// the coverage; the sample and the part of the target pixel that OVER keeps, as 16-bit channels.
__attribute__((target("avx2"))) Half halfAvx2(bool high, __m256i tl, __m256i tr, __m256i bl, __m256i br, __m256i above,
                                              __m256i below, __m256i across, __m256i m16, __m256i d) {
    const __m256i a = pairsOf(above, high), b = pairsOf(below, high);
    const __m256i left =
        _mm256_add_epi16(_mm256_mullo_epi16(bytesOf(tl, high), a), _mm256_mullo_epi16(bytesOf(bl, high), b));
    const __m256i right =
        _mm256_add_epi16(_mm256_mullo_epi16(bytesOf(tr, high), a), _mm256_mullo_epi16(bytesOf(br, high), b));
    const __m256i first = high ? _mm256_shuffle_epi32(across, 0xAA) : _mm256_shuffle_epi32(across, 0x00);
    const __m256i second = high ? _mm256_shuffle_epi32(across, 0xFF) : _mm256_shuffle_epi32(across, 0x55);
    const __m256i s0 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(left, right), first), 14);
    const __m256i s1 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(left, right), second), 14);
    const __m256i s = times8(_mm256_packs_epi32(s0, s1), pairsOf(m16, high));
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    return {s, times8(bytesOf(d, high), _mm256_sub_epi16(_mm256_set1_epi16(255), alpha))};
}

// overThroughMask's pixels from the start of a row, eight at a time (the taps gathered): the same arithmetic, the
// weights spread to each pixel's channels. `px` and `py` are the first pixel's position; returns how many it did.
__attribute__((target("avx2"))) int eightAtATimeAvx2(const bilinear::Picture& from, std::int64_t px, std::int64_t py,
                                                     std::int64_t ux, std::int64_t uy, const std::uint8_t* coverage,
                                                     std::uint32_t* out, int n) {
    constexpr std::int64_t kRange = std::int64_t{1} << 30;
    const std::int64_t lastX = px + ux * n, lastY = py + uy * n;
    if (from.stride % 4 != 0 || std::int64_t{from.height} * (from.stride / 4) >= kRange ||
        std::max({std::abs(px), std::abs(py), std::abs(lastX), std::abs(lastY), std::abs(ux) * 8, std::abs(uy) * 8}) >=
            kRange)
        return 0;
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepX = _mm256_mullo_epi32(step, _mm256_set1_epi32(static_cast<int>(ux)));
    const __m256i stepY = _mm256_mullo_epi32(step, _mm256_set1_epi32(static_cast<int>(uy)));
    const __m256i lastColumn = _mm256_set1_epi32(from.width - 1), lastRow = _mm256_set1_epi32(from.height - 1);
    const __m256i rowPixels = _mm256_set1_epi32(from.stride / 4);
    const __m256i fraction = _mm256_set1_epi32(0x7F), whole = _mm256_set1_epi32(128), one = _mm256_set1_epi32(1);
    const auto* pixels = reinterpret_cast<const int*>(from.pixels);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m8;
        std::memcpy(&m8, coverage + i, 8);
        if (m8 == 0) continue;
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(px + ux * i)), stepX);
        const __m256i y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(py + uy * i)), stepY);
        const __m256i wx = _mm256_and_si256(_mm256_srai_epi32(x, 9), fraction);
        const __m256i wy = _mm256_and_si256(_mm256_srai_epi32(y, 9), fraction);
        const __m256i xi = _mm256_srai_epi32(x, 16), yi = _mm256_srai_epi32(y, 16);
        const __m256i x1 = pad8(xi, lastColumn), x2 = pad8(_mm256_add_epi32(xi, one), lastColumn);
        const __m256i row1 = _mm256_mullo_epi32(pad8(yi, lastRow), rowPixels);
        const __m256i row2 = _mm256_mullo_epi32(pad8(_mm256_add_epi32(yi, one), lastRow), rowPixels);
        const __m256i tl = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(row1, x1), 4);
        const __m256i tr = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(row1, x2), 4);
        const __m256i bl = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(row2, x1), 4);
        const __m256i br = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(row2, x2), 4);
        // Per pixel: the row weights as two 16-bit halves, the column weights as (128 - wx, wx), the coverage twice.
        const __m256i below = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        const __m256i above = _mm256_sub_epi16(_mm256_set1_epi16(128), below);
        const __m256i across = _mm256_or_si256(_mm256_slli_epi32(wx, 16), _mm256_sub_epi32(whole, wx));
        const __m256i m32 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i)));
        const __m256i m16 = _mm256_or_si256(m32, _mm256_slli_epi32(m32, 16));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const auto lo = halfAvx2(false, tl, tr, bl, br, above, below, across, m16, d);
        const auto hi = halfAvx2(true, tl, tr, bl, br, above, below, across, m16, d);
        const __m256i result =
            _mm256_adds_epu8(_mm256_packus_epi16(lo.sample, hi.sample), _mm256_packus_epi16(lo.kept, hi.kept));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    _mm256_zeroupper();
    return i;
}
#endif

// The picture through `transform` OVER the target's pixels of `box`, each sample first taken IN the coverage, as
// pixman composites a padded bilinear source through an A8 mask (a pixel the mask leaves out is not sampled). A
// sample is pixman's: the pixel centre through the 16.16 transform (rounded half up; along a row the position steps
// by exactly the first column), the four pixels around it (edges repeated) with 7-bit weights, the products summed
// whole and cut by 14 bits; then IN and OVER with its rounding and saturation.
void overThroughMask(const bilinear::Picture& from, const bilinear::Transform& t, std::uint8_t* target, int stride,
                     const PixelRect& box, const std::uint8_t* mask, int maskStride) {
    const std::int64_t ux = t.m[0][0], uy = t.m[1][0];
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const auto pad = [](std::int64_t v, int n) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, n - 1)); };
    const auto pixel = [&](int x, int y) {
        std::uint32_t p;
        std::memcpy(&p, from.pixels + static_cast<std::ptrdiff_t>(y) * from.stride + std::ptrdiff_t{x} * 4, 4);
        return _mm_cvtsi32_si128(static_cast<int>(p));
    };
    for (int y = box.y0; y < box.y1; ++y) {
        auto [px, py] = firstSample(t, box.x0, y);
        const std::uint8_t* coverage = mask + static_cast<std::ptrdiff_t>(y - box.y0) * maskStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride) + box.x0;
        int i = 0;
#if defined(TRELVO_TURNED_AVX2)
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && avx2Allowed) {
            i = eightAtATimeAvx2(from, px, py, ux, uy, coverage, out, box.x1 - box.x0);
            px += ux * i, py += uy * i;
        }
#endif
        for (; i < box.x1 - box.x0; ++i, px += ux, py += uy) {
            const int m = coverage[i];
            if (m == 0) continue;
            const int wx = static_cast<int>((px >> 9) & 0x7F), wy = static_cast<int>((py >> 9) & 0x7F);
            const int x1 = pad(px >> 16, from.width), x2 = pad((px >> 16) + 1, from.width);
            const int y1 = pad(py >> 16, from.height), y2 = pad((py >> 16) + 1, from.height);
            // Top and bottom pairs as 16-bit channels (left pixel, then right), weighted across the rows first.
            const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(x1, y1), pixel(x2, y1)), zero);
            const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(x1, y2), pixel(x2, y2)), zero);
            const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(128 - wy))),
                                               _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy))));
            // Left and right of each channel side by side, then weighted along the row and summed in one step.
            const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
            const __m128i weights = _mm_set1_epi32(wx << 16 | (128 - wx));
            const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 14);
            __m128i s = _mm_packs_epi32(sums, zero);  // four 16-bit channels, each at most 255
            if (m != 255) s = times(s, _mm_set1_epi16(static_cast<short>(m)));
            const auto sourceAlpha = static_cast<std::uint16_t>(_mm_extract_epi16(s, 3));
            if (sourceAlpha == 0 && _mm_cvtsi128_si64(s) == 0) continue;
            const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(out[i])), zero);
            const __m128i kept = times(d, _mm_sub_epi16(full, _mm_set1_epi16(static_cast<short>(sourceAlpha))));
            out[i] = static_cast<std::uint32_t>(
                _mm_cvtsi128_si32(_mm_adds_epu8(_mm_packus_epi16(s, zero), _mm_packus_epi16(kept, zero))));
        }
    }
}

#endif

}  // namespace

void allowTurnedAvx2(bool allowed) {
#if defined(TRELVO_TURNED_AVX2)
    avx2Allowed = allowed;
#else
    (void)allowed;
#endif
}

bool fillTurnedRectangle(cairo_t* cr, Rect rect) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if ((ctm.xy == 0 && ctm.yx == 0) || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    if (!(rect.width() > 0 && rect.height() > 0)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1) return false;
    const PixelRect box = deviceBox(ctm, rect);
    if (box.x0 < 0 || box.y0 < 0 || box.x1 > cairo_image_surface_get_width(target) ||
        box.y1 > cairo_image_surface_get_height(target) || box.x1 <= box.x0 || box.y1 <= box.y0)
        return false;
    if (!clipHolds(cr, box)) return false;

    // The coverage, rasterised by Cairo from the same path: a mask whose device space is the target's.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
        cairo_image_surface_create(CAIRO_FORMAT_A8, box.x1 - box.x0, box.y1 - box.y0), &cairo_surface_destroy);
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_set_device_offset(mask.get(), -box.x0, -box.y0);
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> coverage(cairo_create(mask.get()), &cairo_destroy);
        cairo_t* m = coverage.get();
        cairo_set_matrix(m, &ctm);
        cairo_set_antialias(m, cairo_get_antialias(cr));
        cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
        cairo_set_tolerance(m, cairo_get_tolerance(cr));
        cairo_rectangle(m, rect.minX(), rect.minY(), rect.width(), rect.height());
        cairo_set_source_rgba(m, 1, 1, 1, 1);
        cairo_fill(m);
    }
    cairo_surface_set_device_offset(mask.get(), 0, 0);

    // The composite itself, pixman's arithmetic pixel by pixel, where the source is a picture it knows.
    bilinear::Picture picture{};
    bilinear::Transform transform{};
    const double xc = box.x0 + (box.x1 - box.x0) / 2.0, yc = box.y0 + (box.y1 - box.y0) / 2.0;
    if (pictureSource(cr, xc, yc, picture, transform)) {
        cairo_surface_flush(mask.get());
        cairo_surface_flush(target);
#if defined(__SSE2__)
        overThroughMask(picture, transform, cairo_image_surface_get_data(target),
                        cairo_image_surface_get_stride(target), box, cairo_image_surface_get_data(mask.get()),
                        cairo_image_surface_get_stride(mask.get()));
#else
        overThroughMaskPortable(picture, transform, cairo_image_surface_get_data(target),
                                cairo_image_surface_get_stride(target), box, cairo_image_surface_get_data(mask.get()),
                                cairo_image_surface_get_stride(mask.get()));
#endif
        cairo_surface_mark_dirty_rectangle(target, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        return true;
    }

    cairo_save(cr);
    cairo_identity_matrix(cr);  // the source keeps the pattern matrix it was set with
    cairo_mask_surface(cr, mask.get(), box.x0, box.y0);
    cairo_restore(cr);
    return true;
}

}  // namespace graphics
