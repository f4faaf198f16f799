#include "devices/sim/SimCamera.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The doubling and the shading in AVX2 where the processor has it, chosen when running: the build itself assumes no
// more than SSE2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRELVO_CAMERA_AVX2 1
#include <immintrin.h>
#endif

namespace sim {
namespace {

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scaled(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// x rounded to the nearest whole number, halves away from zero, as std::lround does, for 0 <= x <= 255 (and
// without its library call: the picture makes a million of these).
[[maybe_unused]] std::uint32_t rounded(float x) {
    const auto whole = static_cast<std::uint32_t>(x);  // x >= 0: the truncation is the floor, and x - whole is exact
    return whole + (x - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

// A colour as an opaque pixel (shadeRow does the same four at a time where the machine has SSE2).
[[maybe_unused]] std::uint32_t opaquePixel(Rgb c) {
    auto channel = [](float v) { return rounded(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return 0xff000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// 0 well below `edge`, 1 well above, a linear ramp 1 / perSoft wide across it: an edge seen out of focus.
float above(float edge, float x, float perSoft) { return std::clamp((x - edge) * perSoft + 0.5f, 0.0f, 1.0f); }

// How much of a line `halfWidth` either side of 0 a blur `soft` wide, centred `d` away, covers: thin lines in
// the distance fade instead of flickering.
float lineInk(float d, float halfWidth, float soft, float perSoft) {
    const float overlap = std::min(d + soft / 2, halfWidth) - std::max(d - soft / 2, -halfWidth);
    return std::clamp(overlap * perSoft, 0.0f, 1.0f);
}

// Distance from x to the nearest multiple of `period`.
float distanceToGrid(float x, float period) {
    const float r = x - period * std::floor(x / period);
    return std::min(r, period - r);
}

std::uint32_t hash(std::int64_t a, std::int64_t b) {
    auto h =
        static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(h >> 32);
}

// The scene, in the coordinates of the full picture: a viewer whose eyes (the phone) are 1.5 m above a
// pavement walks along it at 1.25 m/s.
constexpr int kWidth = SimCamera::kWidth, kHeight = SimCamera::kHeight;
constexpr float kFocal = 520;      // pixels
constexpr float kEyeHeight = 1.5;  // metres
constexpr float kHorizon = 200;    // picture row of the horizon at rest
constexpr float kCentreX = kWidth / 2.0f;
constexpr float kBlurPixels = 2.5;  // the soft focus of a small camera
constexpr float kStep = 0.05f;      // metres walked per frame (1.25 m/s at 25 frames a second)
constexpr int kLoopFrames = 180;    // the walk repeats after 9 m: a whole number of slabs and road dashes
constexpr int kBobFrames = 12;      // the phone bobs once per stride
constexpr float kSlab = 0.6f, kJointHalf = 0.012f;
constexpr float kPavementLeft = -1.3f, kKerbLeft = 1.1f, kRoadLeft = 1.25f, kLaneLine = 3.2f;
constexpr float kDash = 1.5f, kDashPeriod = 4.5f, kLineHalf = 0.06f;

constexpr Rgb kSkyTop{0.52f, 0.68f, 0.86f}, kHaze{0.86f, 0.88f, 0.90f}, kBuildings{0.64f, 0.67f, 0.72f};
constexpr Rgb kPaving{0.66f, 0.63f, 0.58f}, kJoint{0.44f, 0.42f, 0.39f}, kKerb{0.79f, 0.78f, 0.74f};
constexpr Rgb kRoad{0.33f, 0.34f, 0.36f}, kLine{0.90f, 0.90f, 0.86f}, kVerge{0.40f, 0.52f, 0.32f};

// The scene is worked out at half size and doubled: a quarter of the work, and the doubling adds to the blur.
constexpr int kSceneWidth = kWidth / 2, kSceneHeight = kHeight / 2;
static_assert(kSceneWidth % 2 == 0, "the doubling takes the scene's columns two at a time");

// Rooftops of the far buildings above the horizon, in rows, for each scene column: blocks of varied width and
// height, their edges softened by a small box blur. Made once; the buildings are too far away to move.
const std::array<float, kSceneWidth>& skyline() {
    static const auto heights = [] {
        std::array<float, kWidth> raw{};
        int x = 0;
        for (std::int64_t block = 0; x < kWidth; ++block) {
            const auto h = hash(block, 7);
            const int width = 18 + static_cast<int>(h % 44);
            const float height = 8.0f + static_cast<float>((h >> 8) % 44);
            for (int i = 0; i < width && x < kWidth; ++i, ++x) raw[x] = height;
        }
        std::array<float, kSceneWidth> soft{};
        constexpr int kReach = 3;
        for (int i = 0; i < kSceneWidth; ++i) {
            float sum = 0;
            for (int d = -kReach; d <= kReach; ++d) sum += raw[std::clamp(2 * i + d, 0, kWidth - 1)];
            soft[i] = sum / (2 * kReach + 1);
        }
        return soft;
    }();
    return heights;
}

// What stays the same along one row of the ground: its distance and everything that depends on it alone.
struct GroundRow {
    float metresPerPixel, soft, perSoft, haze;
    float acrossJoint;     // ink of a joint between slab rows
    std::int64_t slabRow;  // which row of slabs the picture row shows
    float dash;            // whether the lane line is drawn at this distance
    Rgb verge, road;       // the plain colours left and right of the pavement, hazed
};

GroundRow groundRow(float dy, float walked) {
    GroundRow row{};
    const float Z = kEyeHeight * kFocal / dy;  // distance ahead on the ground, metres
    const float Zw = Z + walked;               // the same in ground coordinates, which move towards the viewer
    row.metresPerPixel = Z / kFocal;
    row.soft = row.metresPerPixel * kBlurPixels;
    row.perSoft = 1 / row.soft;
    row.haze = 1 - std::exp(-Z / 45.0f);
    row.acrossJoint = lineInk(distanceToGrid(Zw, kSlab), kJointHalf, row.soft, row.perSoft);
    row.slabRow = static_cast<std::int64_t>(std::floor(Zw / kSlab));
    const float dashPos = Zw - kDashPeriod * std::floor(Zw / kDashPeriod);
    row.dash = above(0, dashPos, row.perSoft) * (1 - above(kDash, dashPos, row.perSoft));
    row.verge = mix(kVerge, kHaze, row.haze);
    row.road = mix(kRoad, kHaze, row.haze);
    return row;
}

// The tint of one paving slab: a touch lighter or darker. Neighbouring pixels mostly share a slab, so the last
// one is kept.
class SlabTints {
public:
    float at(std::int64_t column, std::int64_t row) {
        if (column != column_ || row != row_) {
            column_ = column, row_ = row;
            tint_ = static_cast<float>(hash(column, row) % 9) * 0.01f;
        }
        return tint_;
    }

private:
    std::int64_t column_ = INT64_MIN, row_ = INT64_MIN;
    float tint_ = 0;
};

// The ground at X metres to the side, where it needs more than the row's plain colours.
[[maybe_unused]] Rgb groundDetail(const GroundRow& row, float X, SlabTints& tints) {
    const float soft = row.soft, perSoft = row.perSoft;
    // Paving slabs, each a touch lighter or darker, with dark joints across and along.
    const auto slabColumn = static_cast<std::int64_t>(std::floor(X / kSlab));
    Rgb c = scaled(kPaving, 0.96f + tints.at(slabColumn, row.slabRow));
    c = mix(c, kJoint, std::max(lineInk(distanceToGrid(X, kSlab), kJointHalf, soft, perSoft), row.acrossJoint));
    // Verge on the left, kerb and road with its dashed lane line on the right (short of the road, mixing it in
    // by 0 leaves the colour as it is: it is not worked out).
    c = mix(kVerge, c, above(kPavementLeft, X, perSoft));
    c = mix(c, kKerb, above(kKerbLeft, X, perSoft));
    const float onRoad = above(kRoadLeft, X, perSoft);
    if (onRoad > 0) {
        const Rgb road = mix(kRoad, kLine, row.dash * lineInk(std::abs(X - kLaneLine), kLineHalf, soft, perSoft));
        c = mix(c, road, onRoad);
    }
    return mix(c, kHaze, row.haze);
}

// One row's colours, channel by channel.
struct RowColours {
    std::array<float, kSceneWidth> r, g, b;
    void set(int sx, Rgb c) { r[sx] = c.r, g[sx] = c.g, b[sx] = c.b; }
};

#if defined(TRELVO_CAMERA_AVX2)
// shadeRow eight at a time.
__attribute__((target("avx2"))) void shadeRowAvx2(const RowColours& colours,
                                                  const std::array<float, kSceneWidth>& columnShade, float rowShade,
                                                  std::uint32_t* row) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), full = _mm256_set1_ps(255),
                 half = _mm256_set1_ps(0.5f), along = _mm256_set1_ps(rowShade);
    static_assert(kSceneWidth % 8 == 0, "the row is shaded eight columns at a time");
    for (int sx = 0; sx < kSceneWidth; sx += 8) {
        const __m256 shade = _mm256_mul_ps(_mm256_loadu_ps(columnShade.data() + sx), along);
        __m256i channels[3];
        const float* values[3] = {colours.r.data() + sx, colours.g.data() + sx, colours.b.data() + sx};
        for (int c = 0; c < 3; ++c) {
            const __m256 x = _mm256_mul_ps(
                _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(values[c]), shade), zero), one), full);
            const __m256i whole = _mm256_cvttps_epi32(x);  // x >= 0: the floor
            const __m256 rest = _mm256_sub_ps(x, _mm256_cvtepi32_ps(whole));
            channels[c] = _mm256_sub_epi32(whole, _mm256_castps_si256(_mm256_cmp_ps(rest, half, _CMP_GE_OQ)));
        }
        const __m256i pixels = _mm256_or_si256(_mm256_or_si256(opaque, _mm256_slli_epi32(channels[0], 16)),
                                               _mm256_or_si256(_mm256_slli_epi32(channels[1], 8), channels[2]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + sx), pixels);
    }
}
#endif

// The row's colours shaded by `shade` (the vignette) as opaque pixels, as opaquePixel(scaled(colour, shade)) makes
// them: four at a time where the machine has SSE2 (eight with AVX2), with the same arithmetic.
void shadeRow(const RowColours& colours, const std::array<float, kSceneWidth>& columnShade, float rowShade,
              std::uint32_t* row) {
#if defined(TRELVO_CAMERA_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return shadeRowAvx2(colours, columnShade, rowShade, row);
#endif
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), full = _mm_set1_ps(255), half = _mm_set1_ps(0.5f);
    const __m128 along = _mm_set1_ps(rowShade);
    const auto channel = [&](const float* values, __m128 shade) {
        const __m128 x = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(values), shade), zero), one), full);
        const __m128i whole = _mm_cvttps_epi32(x);  // x >= 0: the floor
        // Halves away from zero: one more where the fraction is at least a half (the mask is -1 there).
        return _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(whole)), half)));
    };
    for (int sx = 0; sx < kSceneWidth; sx += 4) {
        const __m128 shade = _mm_mul_ps(_mm_loadu_ps(columnShade.data() + sx), along);
        const __m128i pixels =
            _mm_or_si128(_mm_or_si128(opaque, _mm_slli_epi32(channel(colours.r.data() + sx, shade), 16)),
                         _mm_or_si128(_mm_slli_epi32(channel(colours.g.data() + sx, shade), 8),
                                      channel(colours.b.data() + sx, shade)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + sx), pixels);
    }
#else
    for (int sx = 0; sx < kSceneWidth; ++sx)
        row[sx] = opaquePixel(scaled({colours.r[sx], colours.g[sx], colours.b[sx]}, columnShade[sx] * rowShade));
#endif
}

#if defined(__SSE2__)
// The scene's arithmetic on four columns at once: the same operations in the same order as the functions above,
// so the same floats (a zero may come out with the other sign where those give one, and every use of it gives
// the same colour either way).
struct Rgb4 {
    __m128 r, g, b;
};

Rgb4 splat(Rgb c) { return {_mm_set1_ps(c.r), _mm_set1_ps(c.g), _mm_set1_ps(c.b)}; }
__m128 mix1(__m128 a, __m128 b, __m128 t) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t)); }
Rgb4 mix4(const Rgb4& a, const Rgb4& b, __m128 t) { return {mix1(a.r, b.r, t), mix1(a.g, b.g, t), mix1(a.b, b.b, t)}; }
// Per lane: where `mask` is set, `b`, else `a`.
__m128 choose1(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, b), _mm_andnot_ps(mask, a)); }
Rgb4 choose4(__m128 mask, const Rgb4& a, const Rgb4& b) {
    return {choose1(mask, a.r, b.r), choose1(mask, a.g, b.g), choose1(mask, a.b, b.b)};
}
__m128 clamp01(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1)); }
__m128 above4(__m128 edge, __m128 x, __m128 perSoft) {
    return clamp01(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, edge), perSoft), _mm_set1_ps(0.5f)));
}
// `halfSoft`: soft / 2.
__m128 lineInk4(__m128 d, __m128 halfWidth, __m128 halfSoft, __m128 perSoft) {
    const __m128 overlap = _mm_sub_ps(_mm_min_ps(_mm_add_ps(d, halfSoft), halfWidth),
                                      _mm_max_ps(_mm_sub_ps(d, halfSoft), _mm_sub_ps(_mm_setzero_ps(), halfWidth)));
    return clamp01(_mm_mul_ps(overlap, perSoft));
}
// The floor of values well within the range of a 32-bit integer.
__m128 floor4(__m128 x) {
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    return _mm_sub_ps(whole, _mm_and_ps(_mm_cmpgt_ps(whole, x), _mm_set1_ps(1)));
}
__m128 abs4(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }

// groundDetail at four places X.
Rgb4 groundDetail4(const GroundRow& row, __m128 X, SlabTints& tints) {
    const __m128 halfSoft = _mm_set1_ps(row.soft / 2), perSoft = _mm_set1_ps(row.perSoft), slab = _mm_set1_ps(kSlab);
    const __m128 slabs = floor4(_mm_div_ps(X, slab));
    alignas(16) std::int32_t columns[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(columns), _mm_cvttps_epi32(slabs));
    // Put together in registers: four stores read back as one would wait for the stores to land.
    const __m128 lift = _mm_add_ps(_mm_set1_ps(0.96f),
                                   _mm_setr_ps(tints.at(columns[0], row.slabRow), tints.at(columns[1], row.slabRow),
                                               tints.at(columns[2], row.slabRow), tints.at(columns[3], row.slabRow)));
    Rgb4 c{_mm_mul_ps(_mm_set1_ps(kPaving.r), lift), _mm_mul_ps(_mm_set1_ps(kPaving.g), lift),
           _mm_mul_ps(_mm_set1_ps(kPaving.b), lift)};
    const __m128 r = _mm_sub_ps(X, _mm_mul_ps(slab, slabs));
    const __m128 toJoint = _mm_min_ps(r, _mm_sub_ps(slab, r));
    const __m128 joint =
        _mm_max_ps(lineInk4(toJoint, _mm_set1_ps(kJointHalf), halfSoft, perSoft), _mm_set1_ps(row.acrossJoint));
    c = mix4(c, splat(kJoint), joint);
    c = mix4(splat(kVerge), c, above4(_mm_set1_ps(kPavementLeft), X, perSoft));
    c = mix4(c, splat(kKerb), above4(_mm_set1_ps(kKerbLeft), X, perSoft));
    const __m128 onRoad = above4(_mm_set1_ps(kRoadLeft), X, perSoft);
    const __m128 line = _mm_mul_ps(_mm_set1_ps(row.dash), lineInk4(abs4(_mm_sub_ps(X, _mm_set1_ps(kLaneLine))),
                                                                   _mm_set1_ps(kLineHalf), halfSoft, perSoft));
    const Rgb4 road = mix4(splat(kRoad), splat(kLine), line);
    c = choose4(_mm_cmpgt_ps(onRoad, _mm_setzero_ps()), c, mix4(c, road, onRoad));
    return mix4(c, splat(kHaze), _mm_set1_ps(row.haze));
}

void store4(RowColours& colours, int sx, const Rgb4& c) {
    _mm_storeu_ps(colours.r.data() + sx, c.r);
    _mm_storeu_ps(colours.g.data() + sx, c.g);
    _mm_storeu_ps(colours.b.data() + sx, c.b);
}
#endif

#if defined(TRELVO_CAMERA_AVX2)
// The same on eight columns with AVX2.
#define TRELVO_AVX2 __attribute__((target("avx2"))) inline
struct Rgb8 {
    __m256 r, g, b;
};

TRELVO_AVX2 Rgb8 splat8(Rgb c) { return {_mm256_set1_ps(c.r), _mm256_set1_ps(c.g), _mm256_set1_ps(c.b)}; }
TRELVO_AVX2 __m256 mix8(__m256 a, __m256 b, __m256 t) {
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}
TRELVO_AVX2 Rgb8 mix8(const Rgb8& a, const Rgb8& b, __m256 t) {
    return {mix8(a.r, b.r, t), mix8(a.g, b.g, t), mix8(a.b, b.b, t)};
}
TRELVO_AVX2 __m256 choose8(__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps(a, b, mask); }
TRELVO_AVX2 Rgb8 choose8(__m256 mask, const Rgb8& a, const Rgb8& b) {
    return {choose8(mask, a.r, b.r), choose8(mask, a.g, b.g), choose8(mask, a.b, b.b)};
}
TRELVO_AVX2 __m256 clamp01(__m256 v) { return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1)); }
TRELVO_AVX2 __m256 above8(__m256 edge, __m256 x, __m256 perSoft) {
    return clamp01(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(x, edge), perSoft), _mm256_set1_ps(0.5f)));
}
TRELVO_AVX2 __m256 lineInk8(__m256 d, __m256 halfWidth, __m256 halfSoft, __m256 perSoft) {
    const __m256 overlap =
        _mm256_sub_ps(_mm256_min_ps(_mm256_add_ps(d, halfSoft), halfWidth),
                      _mm256_max_ps(_mm256_sub_ps(d, halfSoft), _mm256_sub_ps(_mm256_setzero_ps(), halfWidth)));
    return clamp01(_mm256_mul_ps(overlap, perSoft));
}
TRELVO_AVX2 __m256 abs8(__m256 x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }

TRELVO_AVX2 void store8(RowColours& colours, int sx, const Rgb8& c) {
    _mm256_storeu_ps(colours.r.data() + sx, c.r);
    _mm256_storeu_ps(colours.g.data() + sx, c.g);
    _mm256_storeu_ps(colours.b.data() + sx, c.b);
}

TRELVO_AVX2 Rgb8 groundDetail8(const GroundRow& row, __m256 X, SlabTints& tints) {
    const __m256 halfSoft = _mm256_set1_ps(row.soft / 2), perSoft = _mm256_set1_ps(row.perSoft),
                 slab = _mm256_set1_ps(kSlab);
    const __m256 slabs = _mm256_floor_ps(_mm256_div_ps(X, slab));
    alignas(32) std::int32_t columns[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(columns), _mm256_cvttps_epi32(slabs));
    auto tint = [&](int k) { return tints.at(columns[k], row.slabRow); };
    const __m256 lift = _mm256_add_ps(
        _mm256_set1_ps(0.96f), _mm256_setr_ps(tint(0), tint(1), tint(2), tint(3), tint(4), tint(5), tint(6), tint(7)));
    Rgb8 c{_mm256_mul_ps(_mm256_set1_ps(kPaving.r), lift), _mm256_mul_ps(_mm256_set1_ps(kPaving.g), lift),
           _mm256_mul_ps(_mm256_set1_ps(kPaving.b), lift)};
    const __m256 r = _mm256_sub_ps(X, _mm256_mul_ps(slab, slabs));
    const __m256 toJoint = _mm256_min_ps(r, _mm256_sub_ps(slab, r));
    const __m256 joint = _mm256_max_ps(lineInk8(toJoint, _mm256_set1_ps(kJointHalf), halfSoft, perSoft),
                                       _mm256_set1_ps(row.acrossJoint));
    c = mix8(c, splat8(kJoint), joint);
    c = mix8(splat8(kVerge), c, above8(_mm256_set1_ps(kPavementLeft), X, perSoft));
    c = mix8(c, splat8(kKerb), above8(_mm256_set1_ps(kKerbLeft), X, perSoft));
    const __m256 onRoad = above8(_mm256_set1_ps(kRoadLeft), X, perSoft);
    const __m256 line = _mm256_mul_ps(
        _mm256_set1_ps(row.dash),
        lineInk8(abs8(_mm256_sub_ps(X, _mm256_set1_ps(kLaneLine))), _mm256_set1_ps(kLineHalf), halfSoft, perSoft));
    const Rgb8 road = mix8(splat8(kRoad), splat8(kLine), line);
    c = choose8(_mm256_cmp_ps(onRoad, _mm256_setzero_ps(), _CMP_GT_OQ), c, mix8(c, road, onRoad));
    return mix8(c, splat8(kHaze), _mm256_set1_ps(row.haze));
}

// A sky row's colours, as drawScene makes them.
__attribute__((target("avx2"))) void skyRowAvx2(RowColours& colours, const std::array<float, kSceneWidth>& eaves,
                                                Rgb sky, Rgb buildings, float dy, float perBlur) {
    const Rgb8 sky8 = splat8(sky), buildings8 = splat8(buildings);
    const __m256 dy8 = _mm256_set1_ps(dy), per8 = _mm256_set1_ps(perBlur);
    static_assert(kSceneWidth % 8 == 0, "rows are worked out eight columns at a time");
    for (int sx = 0; sx < kSceneWidth; sx += 8)
        store8(colours, sx, mix8(sky8, buildings8, above8(_mm256_loadu_ps(eaves.data() + sx), dy8, per8)));
}

// A ground row's colours, as drawScene makes them.
__attribute__((target("avx2"))) void groundRowAvx2(RowColours& colours, const std::array<float, kSceneWidth>& columnX,
                                                   const GroundRow& ground, SlabTints& tints) {
    const __m256 metres = _mm256_set1_ps(ground.metresPerPixel);
    const __m256 vergeEnd = _mm256_set1_ps(kPavementLeft - ground.soft),
                 roadStart = _mm256_set1_ps(kRoadLeft + ground.soft);
    const __m256 lineReach = _mm256_set1_ps(kLineHalf + ground.soft), lane = _mm256_set1_ps(kLaneLine);
    const Rgb8 verge = splat8(ground.verge), road = splat8(ground.road);
    for (int sx = 0; sx < kSceneWidth; sx += 8) {
        const __m256 X = _mm256_mul_ps(_mm256_loadu_ps(columnX.data() + sx), metres);
        const __m256 onVerge = _mm256_cmp_ps(X, vergeEnd, _CMP_LT_OQ);
        const __m256 onRoad = _mm256_andnot_ps(
            onVerge, _mm256_and_ps(_mm256_cmp_ps(X, roadStart, _CMP_GT_OQ),
                                   _mm256_cmp_ps(abs8(_mm256_sub_ps(X, lane)), lineReach, _CMP_GT_OQ)));
        const __m256 plain = _mm256_or_ps(onVerge, onRoad);
        Rgb8 c = choose8(onVerge, road, verge);
        if (_mm256_movemask_ps(plain) != 0xFF) c = choose8(plain, groundDetail8(ground, X, tints), c);
        store8(colours, sx, c);
    }
}
#undef TRELVO_AVX2
#endif

// The scene at half size: pixel (sx, sy) is centred on (2 sx + 1, 2 sy + 1) of the full picture.
void drawScene(std::int64_t index, std::vector<std::uint32_t>& out) {
    out.resize(static_cast<std::size_t>(kSceneWidth) * kSceneHeight);
    // Phase from the frame number alone, never accumulated: the same frame number gives the same picture.
    const float walked = static_cast<float>(index % kLoopFrames) * kStep;
    const float horizon =
        kHorizon + 2.0f * std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(index % kBobFrames) / kBobFrames);
    const auto& rooftops = skyline();
    std::array<float, kSceneWidth> columnShade{}, columnX{}, eaves{};
    for (int sx = 0; sx < kSceneWidth; ++sx) {
        eaves[sx] = -rooftops[sx];  // the rooftop's edge, in rows from the horizon
        columnX[sx] = static_cast<float>(2 * sx + 1) - kCentreX;
        const float u = columnX[sx] / kCentreX;
        columnShade[sx] = 1 - 0.16f * u * u;  // a soft vignette
    }
    constexpr float perBlur = 1 / kBlurPixels;
#if defined(TRELVO_CAMERA_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif

    RowColours colours{};
    for (int sy = 0; sy < kSceneHeight; ++sy) {
        std::uint32_t* row = out.data() + static_cast<std::ptrdiff_t>(sy) * kSceneWidth;
        const auto y = static_cast<float>(2 * sy + 1);
        const float v = (y - kHeight / 2.0f) / (kHeight / 2.0f);
        const float rowShade = 1 - 0.10f * v * v;
        const float dy = y - horizon;
        if (dy < 1.0f) {
            // Sky, hazier towards the horizon, with the far buildings standing on it.
            const Rgb sky = mix(kSkyTop, kHaze, std::clamp(y / horizon, 0.0f, 1.0f));
            const Rgb buildings = mix(kBuildings, kHaze, 0.3f);
#if defined(TRELVO_CAMERA_AVX2)
            if (avx2) {
                skyRowAvx2(colours, eaves, sky, buildings, dy, perBlur);
                shadeRow(colours, columnShade, rowShade, row);
                continue;
            }
#endif
#if defined(__SSE2__)
            const Rgb4 sky4 = splat(sky), buildings4 = splat(buildings);
            const __m128 dy4 = _mm_set1_ps(dy), per4 = _mm_set1_ps(perBlur);
            for (int sx = 0; sx < kSceneWidth; sx += 4)
                store4(colours, sx, mix4(sky4, buildings4, above4(_mm_loadu_ps(eaves.data() + sx), dy4, per4)));
#else
            for (int sx = 0; sx < kSceneWidth; ++sx) {
                colours.set(sx, mix(sky, buildings, above(eaves[sx], dy, perBlur)));
            }
#endif
            shadeRow(colours, columnShade, rowShade, row);
            continue;
        }
        const GroundRow ground = groundRow(dy, walked);
        SlabTints tints;
#if defined(TRELVO_CAMERA_AVX2)
        if (avx2) {
            groundRowAvx2(colours, columnX, ground, tints);
            shadeRow(colours, columnShade, rowShade, row);
            continue;
        }
#endif
#if defined(__SSE2__)
        {
            const __m128 metres = _mm_set1_ps(ground.metresPerPixel);
            const __m128 vergeEnd = _mm_set1_ps(kPavementLeft - ground.soft),
                         roadStart = _mm_set1_ps(kRoadLeft + ground.soft);
            const __m128 lineReach = _mm_set1_ps(kLineHalf + ground.soft), lane = _mm_set1_ps(kLaneLine);
            const Rgb4 verge = splat(ground.verge), road = splat(ground.road);
            for (int sx = 0; sx < kSceneWidth; sx += 4) {
                const __m128 X = _mm_mul_ps(_mm_loadu_ps(columnX.data() + sx), metres);
                const __m128 onVerge = _mm_cmplt_ps(X, vergeEnd);
                const __m128 onRoad = _mm_andnot_ps(
                    onVerge,
                    _mm_and_ps(_mm_cmpgt_ps(X, roadStart), _mm_cmpgt_ps(abs4(_mm_sub_ps(X, lane)), lineReach)));
                const __m128 plain = _mm_or_ps(onVerge, onRoad);
                Rgb4 c = choose4(onVerge, road, verge);
                if (_mm_movemask_ps(plain) != 0xF) c = choose4(plain, groundDetail4(ground, X, tints), c);
                store4(colours, sx, c);
            }
        }
#else
        for (int sx = 0; sx < kSceneWidth; ++sx) {
            const float X = columnX[sx] * ground.metresPerPixel;
            Rgb c;
            if (X < kPavementLeft - ground.soft) {
                c = ground.verge;
            } else if (X > kRoadLeft + ground.soft && std::abs(X - kLaneLine) > kLineHalf + ground.soft) {
                c = ground.road;
            } else {
                c = groundDetail(ground, X, tints);
            }
            colours.set(sx, c);
        }
#endif
        shadeRow(colours, columnShade, rowShade, row);
    }
}

// Doubles a picture with the bilinear weights of a 2x enlargement (3/4 of the nearer pixel, 1/4 of the other),
// channel by channel on 8-bit values: sixteen channels (four pixels) at a time where the machine has SSE2, else
// four (two pixels) in the spare bits of one 64-bit word.
#if defined(__SSE2__)
// (3 near + far + 2) / 4 in whole numbers, from two rounded-up averages: avg(near, avg(near, far)) is that,
// or one more where near + far and near + avg(near, far) are both odd.
__m128i blend4(__m128i near, __m128i far) {
    const __m128i half = _mm_avg_epu8(near, far), up = _mm_avg_epu8(near, half);
    const __m128i odd =
        _mm_and_si128(_mm_and_si128(_mm_xor_si128(near, far), _mm_xor_si128(near, half)), _mm_set1_epi8(1));
    return _mm_sub_epi8(up, odd);
}
__m128i load4(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store4(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
static_assert(kSceneWidth % 4 == 0, "the doubling takes the scene's columns four at a time");
#else
std::uint64_t blend(std::uint64_t near, std::uint64_t far) {
    constexpr std::uint64_t kEvenChannels = 0x00ff00ff00ff00ffull;  // blue and red; green and alpha once shifted down
    constexpr std::uint64_t kHalf = 0x0002000200020002ull;
    const std::uint64_t a = (3 * (near & kEvenChannels) + (far & kEvenChannels) + kHalf) >> 2 & kEvenChannels;
    const std::uint64_t b = (3 * (near >> 8 & kEvenChannels) + (far >> 8 & kEvenChannels) + kHalf) >> 2 & kEvenChannels;
    return a | b << 8;
}

std::uint64_t pair(std::uint32_t first, std::uint32_t second) {
    return first | static_cast<std::uint64_t>(second) << 32;
}
#endif

#if defined(TRELVO_CAMERA_AVX2)
// blend4 on eight pixels.
__attribute__((target("avx2"))) inline __m256i blend8(__m256i near, __m256i far) {
    const __m256i half = _mm256_avg_epu8(near, far), up = _mm256_avg_epu8(near, half);
    const __m256i odd = _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(near, far), _mm256_xor_si256(near, half)),
                                         _mm256_set1_epi8(1));
    return _mm256_sub_epi8(up, odd);
}

__attribute__((target("avx2"))) inline __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline void store8(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// One output row of doubleSize from its nearer and farther scene row, eight pixels at a time; `column` as there.
__attribute__((target("avx2"))) void doubleRowAvx2(const std::uint32_t* nearRow, const std::uint32_t* farRow,
                                                   std::uint32_t* column, std::uint32_t* out) {
    static_assert(kSceneWidth % 8 == 0, "the doubling takes the scene's columns eight at a time");
    for (int sx = 0; sx < kSceneWidth; sx += 8) store8(column + sx, blend8(load8(nearRow + sx), load8(farRow + sx)));
    column[-1] = column[0], column[kSceneWidth] = column[kSceneWidth - 1];
    for (int sx = 0; sx < kSceneWidth; sx += 8) {
        const __m256i centre = load8(column + sx);
        const __m256i left = blend8(centre, load8(column + sx - 1)), right = blend8(centre, load8(column + sx + 1));
        // Interleaved within each half of the register, then the halves put in order.
        const __m256i low = _mm256_unpacklo_epi32(left, right), high = _mm256_unpackhi_epi32(left, right);
        std::uint32_t* pixels = out + 2 * static_cast<std::ptrdiff_t>(sx);
        store8(pixels, _mm256_permute2x128_si256(low, high, 0x20));
        store8(pixels + 8, _mm256_permute2x128_si256(low, high, 0x31));
    }
}
#endif

void doubleSize(const std::vector<std::uint32_t>& from, std::uint32_t* to) {
    // One output row at scene width, with its first and last pixel repeated beyond its ends.
    std::array<std::uint32_t, kSceneWidth + 2> padded{};
    std::uint32_t* column = padded.data() + 1;
#if defined(TRELVO_CAMERA_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    for (int y = 0; y < kHeight; ++y) {
        // Output row y lies between scene rows y / 2 and its neighbour above (even y) or below (odd y).
        const int near = y / 2, far = std::clamp(y % 2 ? near + 1 : near - 1, 0, kSceneHeight - 1);
        const std::uint32_t* nearRow = from.data() + static_cast<std::ptrdiff_t>(near) * kSceneWidth;
        const std::uint32_t* farRow = from.data() + static_cast<std::ptrdiff_t>(far) * kSceneWidth;
        std::uint32_t* out = to + static_cast<std::ptrdiff_t>(y) * kWidth;
#if defined(TRELVO_CAMERA_AVX2)
        if (avx2) {
            doubleRowAvx2(nearRow, farRow, column, out);
            continue;
        }
#endif
#if defined(__SSE2__)
        for (int sx = 0; sx < kSceneWidth; sx += 4)
            store4(column + sx, blend4(load4(nearRow + sx), load4(farRow + sx)));
        column[-1] = column[0], column[kSceneWidth] = column[kSceneWidth - 1];
        // Output pixels 2 sx and 2 sx + 1 lie between scene pixel sx and its neighbour left and right.
        for (int sx = 0; sx < kSceneWidth; sx += 4) {
            std::uint32_t* pixels = out + 2 * static_cast<std::ptrdiff_t>(sx);
            const __m128i centre = load4(column + sx);
            const __m128i left = blend4(centre, load4(column + sx - 1)), right = blend4(centre, load4(column + sx + 1));
            store4(pixels, _mm_unpacklo_epi32(left, right));
            store4(pixels + 4, _mm_unpackhi_epi32(left, right));
        }
#else
        for (int sx = 0; sx < kSceneWidth; sx += 2) {
            const auto v = blend(pair(nearRow[sx], nearRow[sx + 1]), pair(farRow[sx], farRow[sx + 1]));
            column[sx] = static_cast<std::uint32_t>(v);
            column[sx + 1] = static_cast<std::uint32_t>(v >> 32);
        }
        column[-1] = column[0], column[kSceneWidth] = column[kSceneWidth - 1];
        // Output pixels 2 sx and 2 sx + 1 lie between scene pixel sx and its neighbour left and right.
        for (int sx = 0; sx < kSceneWidth; ++sx) {
            const auto v = blend(pair(column[sx], column[sx]), pair(column[sx - 1], column[sx + 1]));
            out[2 * sx] = static_cast<std::uint32_t>(v);
            out[2 * sx + 1] = static_cast<std::uint32_t>(v >> 32);
        }
#endif
    }
}

}  // namespace

void SimCamera::holdStarts() {
    std::lock_guard lock(startMutex_);
    startsHeld_ = true;
}

void SimCamera::releaseStarts() {
    {
        std::lock_guard lock(startMutex_);
        startsHeld_ = false;
    }
    startReleased_.notify_all();
}

void SimCamera::start() {
    std::unique_lock lock(startMutex_);
    startReleased_.wait(lock, [this] { return !startsHeld_; });
    running_ = true;
}

std::shared_ptr<const device::CameraFrame> SimCamera::frameAt(device::Nanos t) {
    if (!running_) return nullptr;
    const std::int64_t index = std::max<device::Nanos>(t, 0) / kFrameInterval;
    if (index != cachedIndex_ || !cached_) {
        // The frame before the last is drawn over once nobody holds it any more: no new buffer per frame.
        auto frame =
            previous_ && previous_.use_count() == 1 ? std::move(previous_) : std::make_shared<device::CameraFrame>();
        draw(index, *frame, scene_);
        previous_ = std::move(cached_);
        cached_ = std::move(frame);
        cachedIndex_ = index;
    }
    return cached_;
}

std::shared_ptr<const device::CameraFrame> SimCamera::picture(std::int64_t index) {
    auto frame = std::make_shared<device::CameraFrame>();
    std::vector<std::uint32_t> scene;
    draw(index, *frame, scene);
    return frame;
}

void SimCamera::draw(std::int64_t index, device::CameraFrame& frame, std::vector<std::uint32_t>& scene) {
    frame.width = kWidth, frame.height = kHeight, frame.stride = kWidth * 4;
    frame.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    drawScene(index, scene);
    doubleSize(scene, frame.pixels.data());
}

}  // namespace sim
