#include "platform/graphics/BilinearKernel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 where the processor has it, chosen when running: the build itself assumes no more than SSE2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRELVO_BILINEAR_AVX2 1
#include <immintrin.h>
#endif

namespace graphics::bilinear {
namespace {

constexpr int kWeightRange = 128;  // pixman's 7-bit weights

// Two neighbouring picture indices along one axis (clamped to the picture: padding) and the second's weight.
struct Tap {
    int first, second;
    std::uint32_t weight;
};

// The sample position of device pixel `c` along one axis: (c + offset + 0.5) through one row of the transform
// whose other coefficient is zero, rounded half up as pixman rounds. From one pixel to the next it steps by exactly
// `coefficient` (the product moves by whole units of 16.16 before the rounding), so a row's positions are added up.
std::int64_t positionAt(Fixed coefficient, Fixed constant, int c, int offset) {
    const std::int64_t v = (std::int64_t{c} + offset) * 65536 + 32768;
    return ((std::int64_t{coefficient} * v + std::int64_t{constant} * 65536 + 0x8000) >> 16) - 0x8000;
}

// The two pixels around a position and the second's weight. Where padding makes both pixels the same edge pixel, the
// pair becomes the edge pixel and its neighbour with the whole weight on the edge pixel: the same sums, and the
// second pixel always next to the first. Inlined: called on its own, the pair came back through the stack as two
// stores read as one, which stalls every call.
[[gnu::always_inline]] inline Tap tapOf(std::int64_t at, int size) {
    const std::int64_t index = at >> 16;
    const auto weight = static_cast<std::uint32_t>((at >> 9) & (kWeightRange - 1));
    if (size < 2) return {0, 0, weight};
    if (index < 0) return {0, 1, 0};
    if (index >= size - 1) return {size - 2, size - 1, kWeightRange};
    return {static_cast<int>(index), static_cast<int>(index) + 1, weight};
}

// One picture line interpolated along a device row: per device pixel the sums of its two pixels' channels
// weighted by the row's taps (at most 255 * 128), as 16-bit lanes in memory order: blue, green, red, alpha.
// `weights` holds each pixel's pair (128 - w) | w << 16.
void interpolateLinePortable(const std::uint8_t* line, const std::int32_t* firstOffset,
                             const std::int32_t* secondOffset, const std::uint32_t* weights, std::size_t n,
                             std::uint16_t* out) {
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto one = [&](std::size_t i) {
        std::uint32_t p, q;
        std::memcpy(&p, line + firstOffset[i], 4);
        std::memcpy(&q, line + secondOffset[i], 4);
        const __m128i pixels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero),
                                                  _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(q)), zero));
        return _mm_madd_epi16(pixels, _mm_set1_epi32(static_cast<int>(weights[i])));
    };
    for (; x + 2 <= n; x += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(one(x), one(x + 1)));
#endif
    for (; x < n; ++x) {
        const std::uint8_t* p = line + firstOffset[x];
        const std::uint8_t* q = line + secondOffset[x];
        const std::uint32_t w = weights[x] >> 16, iw = weights[x] & 0xffffU;
        for (int c = 0; c < 4; ++c) out[4 * x + c] = static_cast<std::uint16_t>(p[c] * iw + q[c] * w);
    }
}

// Device pixels from two interpolated lines and the weight of the second: the whole sums cut by 14 bits.
void combineLinesPortable(const std::uint16_t* first, const std::uint16_t* second, std::uint32_t weight, std::size_t n,
                          std::uint8_t* out) {
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i weights = _mm_set1_epi32(static_cast<int>((weight << 16) | (kWeightRange - weight)));
    auto two = [&](std::size_t i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 4 * i));
        const __m128i low = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), 14);
        const __m128i high = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), 14);
        return _mm_packs_epi32(low, high);
    };
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(two(x), two(x + 2)));
#endif
    const std::uint32_t iw = kWeightRange - weight;
    for (std::size_t i = 4 * x; i < 4 * n; ++i)
        out[i] = static_cast<std::uint8_t>((first[i] * iw + second[i] * weight) >> 14);
}

#if defined(TRELVO_BILINEAR_AVX2)
// Each AVX2 loop clears the upper halves of the vector registers when it is done (the compiler does not for these
// functions): SSE code that runs after it with them dirty, pixman's and the compiler's own, runs several times slower.

// The same sums as above, four pixels at a time, for taps whose second pixel follows the first in memory.
__attribute__((target("avx2"))) void interpolateAdjacentAvx2(const std::uint8_t* line, const std::int32_t* firstOffset,
                                                             const std::uint32_t* weights, std::size_t n,
                                                             std::uint16_t* out) {
    const __m128i channels = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i firstTwo = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i lastTwo = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    auto pair = [line](std::int32_t offset) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + offset));
    };
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const std::int32_t* f = firstOffset + x;
        // Each pixel's two neighbours channel by channel: pixels 0 | 1, then 2 | 3.
        const __m256i a = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_unpacklo_epi64(pair(f[0]), pair(f[1])), channels));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_unpacklo_epi64(pair(f[2]), pair(f[3])), channels));
        const __m256i w = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x)));
        const __m256i sums = _mm256_packs_epi32(_mm256_madd_epi16(a, _mm256_permutevar8x32_epi32(w, firstTwo)),
                                                _mm256_madd_epi16(b, _mm256_permutevar8x32_epi32(w, lastTwo)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permute4x64_epi64(sums, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    _mm256_zeroupper();
    for (; x < n; ++x) {
        const std::uint8_t* p = line + firstOffset[x];
        const std::uint32_t w = weights[x] >> 16, iw = weights[x] & 0xffffU;
        for (int c = 0; c < 4; ++c) out[4 * x + c] = static_cast<std::uint16_t>(p[c] * iw + p[c + 4] * w);
    }
}

__attribute__((target("avx2"))) inline __m256i combineFour(const std::uint16_t* first, const std::uint16_t* second,
                                                           __m256i weights) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second));
    const __m256i low = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), 14);
    const __m256i high = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), 14);
    return _mm256_packs_epi32(low, high);  // pixels 0 1 | 2 3
}

__attribute__((target("avx2"))) void combineLinesAvx2(const std::uint16_t* first, const std::uint16_t* second,
                                                      std::uint32_t weight, std::size_t n, std::uint8_t* out) {
    const __m256i weights = _mm256_set1_epi32(static_cast<int>((weight << 16) | (kWeightRange - weight)));
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i bytes = _mm256_packus_epi16(combineFour(first + 4 * x, second + 4 * x, weights),
                                                  combineFour(first + 4 * x + 16, second + 4 * x + 16, weights));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    _mm256_zeroupper();
    combineLinesPortable(first + 4 * x, second + 4 * x, weight, n - x, out + 4 * x);
}

bool useAvx2 = __builtin_cpu_supports("avx2");
#endif

// `adjacent`: every tap's second pixel follows its first in memory.
void interpolateLine(const std::uint8_t* line, const std::int32_t* firstOffset, const std::int32_t* secondOffset,
                     const std::uint32_t* weights, std::size_t n, bool adjacent, std::uint16_t* out) {
#if defined(TRELVO_BILINEAR_AVX2)
    if (useAvx2 && adjacent) return interpolateAdjacentAvx2(line, firstOffset, weights, n, out);
#else
    (void)adjacent;
#endif
    interpolateLinePortable(line, firstOffset, secondOffset, weights, n, out);
}

void combineLines(const std::uint16_t* first, const std::uint16_t* second, std::uint32_t weight, std::size_t n,
                  std::uint8_t* out) {
#if defined(TRELVO_BILINEAR_AVX2)
    if (useAvx2) return combineLinesAvx2(first, second, weight, n, out);
#endif
    combineLinesPortable(first, second, weight, n, out);
}

// pixman's OVER of premultiplied pixels: destination times (255 - source alpha) / 255 rounded, plus the source,
// saturated.
void overPortable(const std::uint32_t* source, std::size_t n, std::uint8_t* out) {
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80), scale = _mm_set1_epi16(0x101), full = _mm_set1_epi16(0xff);
    auto scaled = [&](__m128i d, __m128i s) {  // d * (255 - alpha of s) / 255, four 16-bit lanes per pixel
        __m128i alpha = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(d, _mm_sub_epi16(full, alpha)), half), scale);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;
        auto* at = reinterpret_cast<__m128i*>(out + 4 * x);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i low = scaled(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i high = scaled(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        _mm_storeu_si128(at, _mm_adds_epu8(s, _mm_packus_epi16(low, high)));
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t s = source[x];
        if (s == 0) continue;
        std::uint32_t d;
        std::memcpy(&d, out + 4 * x, 4);
        const std::uint32_t inverse = 255 - (s >> 24);
        auto scaledLanes = [inverse](std::uint32_t lanes) {
            const std::uint32_t t = (lanes & 0xff00ffU) * inverse + 0x800080U;
            return ((t + ((t >> 8) & 0xff00ffU)) >> 8) & 0xff00ffU;
        };
        auto add = [](std::uint32_t a, std::uint32_t b) {
            std::uint32_t t = a + b;
            t |= 0x10000100U - ((t >> 8) & 0xff00ffU);
            return t & 0xff00ffU;
        };
        const std::uint32_t rb = add(scaledLanes(d), s & 0xff00ffU);
        const std::uint32_t ag = add(scaledLanes(d >> 8), (s >> 8) & 0xff00ffU);
        const std::uint32_t result = rb | (ag << 8);
        std::memcpy(out + 4 * x, &result, 4);
    }
}

#if defined(TRELVO_BILINEAR_AVX2)
// The same OVER, eight pixels at a time.
__attribute__((target("avx2"))) void overAvx2(const std::uint32_t* source, std::size_t n, std::uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(0x80), scale = _mm256_set1_epi16(0x101), full = _mm256_set1_epi16(0xff);
    const __m256i alphaLanes = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        if (_mm256_testz_si256(s, s)) continue;
        auto* at = reinterpret_cast<__m256i*>(out + 4 * x);
        const __m256i d = _mm256_loadu_si256(at);
        const __m256i lowInverse =
            _mm256_sub_epi16(full, _mm256_shuffle_epi8(_mm256_unpacklo_epi8(s, zero), alphaLanes));
        const __m256i highInverse =
            _mm256_sub_epi16(full, _mm256_shuffle_epi8(_mm256_unpackhi_epi8(s, zero), alphaLanes));
        const __m256i low = _mm256_mulhi_epu16(
            _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), lowInverse), half), scale);
        const __m256i high = _mm256_mulhi_epu16(
            _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), highInverse), half), scale);
        _mm256_storeu_si256(at, _mm256_adds_epu8(s, _mm256_packus_epi16(low, high)));
    }
    _mm256_zeroupper();
    overPortable(source + x, n - x, out + 4 * x);
}
#endif

void over(const std::uint32_t* source, std::size_t n, std::uint8_t* out) {
#if defined(TRELVO_BILINEAR_AVX2)
    if (useAvx2) return overAvx2(source, n, out);
#endif
    overPortable(source, n, out);
}

// pixman's IN of premultiplied pixels by a constant alpha: each channel times alpha / 255, rounded.
void scalePortable(std::uint32_t* pixels, std::size_t n, std::uint32_t alpha) {
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80), scale = _mm_set1_epi16(0x101);
    const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
    auto scaled = [&](__m128i p) { return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(p, a), half), scale); };
    for (; x + 4 <= n; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + x);
        const __m128i p = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_packus_epi16(scaled(_mm_unpacklo_epi8(p, zero)), scaled(_mm_unpackhi_epi8(p, zero))));
    }
#endif
    for (; x < n; ++x) {
        auto scaledLanes = [alpha](std::uint32_t lanes) {
            const std::uint32_t t = (lanes & 0xff00ffU) * alpha + 0x800080U;
            return ((t + ((t >> 8) & 0xff00ffU)) >> 8) & 0xff00ffU;
        };
        pixels[x] = scaledLanes(pixels[x]) | (scaledLanes(pixels[x] >> 8) << 8);
    }
}

#if defined(TRELVO_BILINEAR_AVX2)
// Sixteen 16-bit channels times alpha / 255, rounded.
__attribute__((target("avx2"))) inline __m256i scaledLanes(__m256i p, __m256i alpha) {
    return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(p, alpha), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}

// The same IN, eight pixels at a time.
__attribute__((target("avx2"))) void scaleAvx2(std::uint32_t* pixels, std::size_t n, std::uint32_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_set1_epi16(static_cast<short>(alpha));
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + x);
        const __m256i p = _mm256_loadu_si256(at);
        if (_mm256_testz_si256(p, p)) continue;
        _mm256_storeu_si256(at, _mm256_packus_epi16(scaledLanes(_mm256_unpacklo_epi8(p, zero), a),
                                                    scaledLanes(_mm256_unpackhi_epi8(p, zero), a)));
    }
    _mm256_zeroupper();
    scalePortable(pixels + x, n - x, alpha);
}
#endif

void scaleRow(std::uint32_t* pixels, std::size_t n, std::uint32_t alpha) {
#if defined(TRELVO_BILINEAR_AVX2)
    if (useAvx2) return scaleAvx2(pixels, n, alpha);
#endif
    scalePortable(pixels, n, alpha);
}

// Whether four pixels side by side are all clear.
bool clearFour(const std::uint8_t* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff;
#else
    std::uint32_t q[4];
    std::memcpy(q, p, 16);
    return (q[0] | q[1] | q[2] | q[3]) == 0;
#endif
}

// An interpolated line, kept by the picture line it comes from. Only [from, to) may differ from zero: for OVER
// the rest of the picture line is clear, and neither interpolated nor composited.
struct Line {
    int key = -1;
    std::size_t from = 0, to = 0;
    std::vector<std::uint16_t> lanes;  // zero outside [from, to)
};

}  // namespace

bool compose(const Picture& from, const Transform& t, const Target& to, const std::vector<Box>& boxes, Operator op,
             std::uint8_t alpha) {
    // Along the axes, each device row samples two picture rows; turned a quarter, two picture columns.
    const bool alongAxes = t.m[0][1] == 0 && t.m[1][0] == 0;
    const bool quarterTurn = t.m[0][0] == 0 && t.m[1][1] == 0;
    if (!alongAxes && !quarterTurn) return false;
    // Byte offsets within the picture are kept in 32 bits.
    if (static_cast<std::int64_t>(from.stride) * from.height >= INT32_MAX || from.stride < 4 * from.width) return false;
    // Device rows step through picture lines with `lineStep` bytes between them, device columns through each
    // line's pixels with `pixelStep`.
    const std::ptrdiff_t rowBytes = from.stride;
    const std::ptrdiff_t lineStep = alongAxes ? rowBytes : 4;
    const auto pixelStep = static_cast<std::int32_t>(alongAxes ? 4 : rowBytes);
    const int lines = alongAxes ? from.height : from.width, pixels = alongAxes ? from.width : from.height;
    // The transform row giving the picture coordinate that changes along a device row, and the other.
    const int alongRow = alongAxes ? 0 : 1, acrossRows = 1 - alongRow;
    const Fixed rowCoefficient = alongAxes ? t.m[0][0] : t.m[1][0];
    const Fixed lineCoefficient = alongAxes ? t.m[1][1] : t.m[0][1];

    const bool adjacent = alongAxes && pixels >= 2;
    std::vector<std::int32_t> firstOffset, secondOffset;
    std::vector<std::uint32_t> weight, blended;
    for (const Box& box : boxes) {
        const auto width = static_cast<std::size_t>(box.x1 - box.x0);
        firstOffset.resize(width);
        secondOffset.resize(width);
        weight.resize(width);
        int lowest = pixels, highest = -1;  // the line's pixels the taps reach
        std::int64_t at = positionAt(rowCoefficient, t.m[alongRow][2], box.x0, t.ix);
        for (std::size_t i = 0; i < width; ++i, at += rowCoefficient) {
            const Tap tap = tapOf(at, pixels);
            firstOffset[i] = tap.first * pixelStep;
            secondOffset[i] = tap.second * pixelStep;
            weight[i] = (tap.weight << 16) | (kWeightRange - tap.weight);
            lowest = std::min(lowest, tap.first);
            highest = std::max(highest, tap.second);
        }
        // Whether the taps' offsets never fall along the row (a picture that is not mirrored).
        bool increasing = true;
        for (std::size_t i = 1; i < width && increasing; ++i)
            increasing = firstOffset[i] >= firstOffset[i - 1] && secondOffset[i] >= secondOffset[i - 1];
        if (op == Operator::over) blended.resize(width);
        std::array<Line, 2> cache;
        for (auto& l : cache) l.lanes.assign(4 * width, 0);
        // Interpolates picture line `key` into the slot not holding `keep`.
        auto interpolated = [&](int key, int keep) -> const Line& {
            for (const auto& l : cache)
                if (l.key == key) return l;
            Line& l = cache[0].key == keep ? cache[1] : cache[0];
            const std::uint8_t* line = from.pixels + key * lineStep;
            std::size_t begin = 0, end = width;
            if (op == Operator::over) {
                // Where the picture line is clear the device pixels keep what they have.
                auto clear = [&](int i) {
                    std::uint32_t p;
                    std::memcpy(&p, line + std::ptrdiff_t{i} * pixelStep, 4);
                    return p == 0;
                };
                int first = lowest, last = highest;
                if (pixelStep == 4) {
                    // Four pixels at a time where they lie side by side.
                    while (first + 3 <= last && clearFour(line + std::ptrdiff_t{first} * 4)) first += 4;
                    while (last - 3 >= first && clearFour(line + std::ptrdiff_t{last - 3} * 4)) last -= 4;
                }
                while (first <= last && clear(first)) ++first;
                while (last >= first && clear(last)) --last;
                auto reaches = [&](std::size_t i) {
                    return secondOffset[i] >= first * pixelStep && firstOffset[i] <= last * pixelStep;
                };
                if (increasing) {
                    // The offsets only grow along the row: the pixels that reach the ink are found by halving.
                    const std::int32_t low = first * pixelStep, high = last * pixelStep;
                    begin = static_cast<std::size_t>(std::partition_point(secondOffset.begin(), secondOffset.end(),
                                                                          [low](std::int32_t o) { return o < low; }) -
                                                     secondOffset.begin());
                    end = static_cast<std::size_t>(std::partition_point(firstOffset.begin(), firstOffset.end(),
                                                                        [high](std::int32_t o) { return o <= high; }) -
                                                   firstOffset.begin());
                    if (first > last || begin > end) begin = end = 0;
                } else {
                    while (begin < end && !reaches(begin)) ++begin;
                    while (end > begin && !reaches(end - 1)) --end;
                }
            }
            // Zero what the previous line left outside the new one's range.
            for (std::size_t i = l.from; i < std::min(l.to, begin); ++i) std::memset(&l.lanes[4 * i], 0, 8);
            for (std::size_t i = std::max(l.from, end); i < l.to; ++i) std::memset(&l.lanes[4 * i], 0, 8);
            if (begin < end)
                interpolateLine(line, firstOffset.data() + begin, secondOffset.data() + begin, weight.data() + begin,
                                end - begin, adjacent, l.lanes.data() + 4 * begin);
            l.key = key;
            l.from = begin < end ? begin : 0;
            l.to = begin < end ? end : 0;
            return l;
        };
        std::int64_t lineAt = positionAt(lineCoefficient, t.m[acrossRows][2], box.y0, t.iy);
        for (int y = box.y0; y < box.y1; ++y, lineAt += lineCoefficient) {
            const Tap tap = tapOf(lineAt, lines);
            const int second = tap.weight == 0 ? tap.first : tap.second;  // a line weighted zero need not be read
            const Line& a = interpolated(tap.first, second);
            const Line& b = interpolated(second, tap.first);
            std::uint8_t* row = to.pixels + static_cast<std::ptrdiff_t>(y) * to.stride + std::ptrdiff_t{box.x0} * 4;
            if (op == Operator::source) {
                combineLines(a.lanes.data(), b.lanes.data(), tap.weight, width, row);
                continue;
            }
            const std::size_t begin = a.from == a.to ? b.from : b.from == b.to ? a.from : std::min(a.from, b.from);
            const std::size_t end = std::max(a.to, b.to);
            if (begin >= end) continue;
            combineLines(a.lanes.data() + 4 * begin, b.lanes.data() + 4 * begin, tap.weight, end - begin,
                         reinterpret_cast<std::uint8_t*>(blended.data()));
            if (alpha != 255) scaleRow(blended.data(), end - begin, alpha);
            over(blended.data(), end - begin, row + 4 * begin);
        }
    }
    return true;
}

bool samplesClear(const Picture& from, const Transform& t, const Box& box) {
    if (t.m[0][1] != 0 || t.m[1][0] != 0 || box.x0 >= box.x1 || box.y0 >= box.y1) return false;
    // The taps of a box's first and last pixels along each axis bound those of the pixels between.
    auto reach = [](Fixed coefficient, Fixed constant, int c0, int c1, int offset, int size, int& low, int& high) {
        const Tap a = tapOf(positionAt(coefficient, constant, c0, offset), size);
        const Tap b = tapOf(positionAt(coefficient, constant, c1 - 1, offset), size);
        low = std::min({a.first, a.second, b.first, b.second});
        high = std::max({a.first, a.second, b.first, b.second});
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    reach(t.m[0][0], t.m[0][2], box.x0, box.x1, t.ix, from.width, x0, x1);
    reach(t.m[1][1], t.m[1][2], box.y0, box.y1, t.iy, from.height, y0, y1);
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* row = from.pixels + static_cast<std::ptrdiff_t>(y) * from.stride;
        for (int x = x0; x <= x1; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
            if (p != 0) return false;
        }
    }
    return true;
}

void overRow(const std::uint32_t* source, std::size_t n, std::uint8_t* out) { over(source, n, out); }

void allowAvx2(bool allowed) {
#if defined(TRELVO_BILINEAR_AVX2)
    useAvx2 = allowed && __builtin_cpu_supports("avx2");
#else
    (void)allowed;
#endif
}

}  // namespace graphics::bilinear
