#include "cli/GifWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The test of which pixels keep what they show in AVX2 where the processor has it, chosen when running: the build
// itself assumes no more than SSE2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRELVO_GIF_AVX2 1
// GCC's AVX-512 intrinsics start some results from an undefined value, which its warnings take for a variable read
// before it is set.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

#include "cli/LzwEncoder.h"

namespace cli {
namespace {

// A 6 x 6 x 6 colour cube, then a ramp of 41 greys (the cube's six among them, 35 more in between):
// interfaces are full of greys, and a grey dithered between cube entries would show coloured specks.
constexpr int kLevels = 6, kStep = 255 / (kLevels - 1);  // 51
constexpr int kCubeSize = kLevels * kLevels * kLevels;   // indices 0 to 215
constexpr int kGreyLevels = 41;                          // k = 0 to 40; every 8th is a cube grey
constexpr int kGreyEnd = kCubeSize + 35;                 // the 35 greys in between: indices 216 to 250
constexpr int kGreyTint = 6;  // a colour whose channels lie this close together is taken as a grey
constexpr int kMinCodeSize = LzwEncoder::kMinCodeSize;
constexpr int kMaxDelay = 65535;  // hundredths of a second in one frame

// 4 x 4 ordered dither thresholds, centred on 0, in 32nds of a palette step: smooth gradients without
// bands, and a pattern fixed to the screen, so a pixel that does not change keeps its index.
constexpr int kBayer[4][4] = {{-15, 1, -11, 5}, {9, -7, 13, -3}, {-9, 7, -13, 3}, {15, -1, 11, -5}};

// A pixel whose colour moved no further than this in any channel since it was last drawn is left alone:
// the picture stays within this of the truth, and slowly shifting shades cost nothing.
constexpr int kStillTolerance = 12;

bool closeColours(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kStillTolerance)
            return false;
    return true;
}

int cubeIndex(int r, int g, int b) { return (r * kLevels + g) * kLevels + b; }

// The palette index of grey level k of the ramp.
int greyIndex(int k) { return k % 8 == 0 ? cubeIndex(k / 8, k / 8, k / 8) : kCubeSize + (k - 1) - (k - 1) / 8; }

// Dithered along the grey ramp: k = round(v / step + threshold / 32), step = 255 / 40.
std::uint8_t ditheredGrey(int v, int threshold) {
    const int k = (v * (kGreyLevels - 1) * 32 + threshold * 255 + 16 * 255) / (255 * 32);
    return static_cast<std::uint8_t>(greyIndex(std::clamp(k, 0, kGreyLevels - 1)));
}

// A channel rounded to the nearest cube level after the dither: never more than one step off.
int cubeLevel(int value, int threshold) {
    return std::clamp((value * 32 + threshold * kStep + 16 * kStep) / (32 * kStep), 0, kLevels - 1);
}

int levelValue(int l, int levels) { return (l * 255 + (levels - 1) / 2) / (levels - 1); }

}  // namespace

std::uint8_t GifWriter::paletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ditheredIndex(r, g, b, 0);
}

std::uint32_t GifWriter::paletteColor(std::uint8_t index) {
    if (index < kCubeSize) {
        const int r = index / (kLevels * kLevels), g = index / kLevels % kLevels, b = index % kLevels;
        return static_cast<std::uint32_t>(levelValue(r, kLevels) << 16 | levelValue(g, kLevels) << 8 |
                                          levelValue(b, kLevels));
    }
    if (index < kGreyEnd) {
        const int j = index - kCubeSize, k = j + 1 + j / 7;  // skipping every 8th level, a cube grey
        const auto v = static_cast<std::uint32_t>((k * 255 + (kGreyLevels - 1) / 2) / (kGreyLevels - 1));
        return v << 16 | v << 8 | v;
    }
    return 0;  // unused entries and the transparent one
}

std::uint8_t GifWriter::ditheredIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b, int threshold) {
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    if (hi - lo <= kGreyTint) return ditheredGrey((r + g + b) / 3, threshold);
    return static_cast<std::uint8_t>(
        cubeIndex(cubeLevel(r, threshold), cubeLevel(g, threshold), cubeLevel(b, threshold)));
}

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height)
    : file_(std::fopen(path.c_str(), "wb")),
      width_(width),
      height_(height),
      reference_(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0))),
      last_(reference_.size()) {
    if (!file_) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) throw std::runtime_error("bad GIF size");
    put("GIF89a", 6);
    put16(width);
    put16(height);
    const std::uint8_t screen[] = {0xF7, 0, 0};  // global palette of 256 entries, background 0, square pixels
    put(screen, sizeof screen);
    for (int i = 0; i < 256; ++i) {
        const auto c = paletteColor(static_cast<std::uint8_t>(i));
        const std::uint8_t rgb[] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                    static_cast<std::uint8_t>(c)};
        put(rgb, 3);
    }
    const std::uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    put(loop, sizeof loop);
}

GifWriter::~GifWriter() = default;

void GifWriter::put(const void* data, std::size_t size) {
    if (file_ && std::fwrite(data, 1, size, file_.get()) != size) failed_ = true;
}

void GifWriter::put16(int value) {
    const std::uint8_t b[] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
    put(b, 2);
}

namespace {

// ditheredIndex's per-channel arithmetic as tables over (place in the dither pattern, value): a look-up each
// instead of divisions, with the same result.
struct DitherTables {
    std::uint8_t level[16][256];  // a channel's cube level
    std::uint8_t grey[16][256];   // the palette index of a grey of that value
    // For the vector loop, by row of the pattern (y & 3): for each level from 1, the first value of it at each
    // lane's place in the three colour bytes of eight pixels (x & 3 repeats twice), 255 in the top byte; and
    // each lane's 51 (t + 16) / 32 for the grey ramp.
    alignas(32) std::uint8_t levelFrom[4][kLevels - 1][32];
    alignas(32) std::int32_t greyOffset[4][8];
};

const DitherTables& ditherTables() {
    static const DitherTables tables = [] {
        DitherTables t{};
        for (int place = 0; place < 16; ++place)
            for (int v = 0; v < 256; ++v) {
                const int threshold = kBayer[place / 4][place % 4];
                t.grey[place][v] = ditheredGrey(v, threshold);
                t.level[place][v] = static_cast<std::uint8_t>(cubeLevel(v, threshold));
            }
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 32; ++i) {
                const auto* level = t.level[row * 4 + i / 4 % 4];
                for (int l = 1; l < kLevels; ++l)  // a level only grows with the value
                    t.levelFrom[row][l - 1][i] =
                        i % 4 == 3
                            ? 255
                            : static_cast<std::uint8_t>(
                                  std::find_if(level, level + 256, [l](std::uint8_t v) { return v >= l; }) - level);
                if (i < 8) t.greyOffset[row][i] = kStep * (kBayer[row][i % 4] + 16) / 32;
            }
        return t;
    }();
    return tables;
}

// The first place where two rows of `n` indices differ (n when none does), sixteen at a time where the machine
// has SSE2.
int firstDifference(const std::uint8_t* a, const std::uint8_t* b, int n) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
        const auto same = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)))));
        if (same != 0xFFFFu) return x + __builtin_ctz(~same);
    }
#endif
    while (x < n && a[x] == b[x]) ++x;
    return x;
}

// The last place where they differ, for rows known to differ somewhere.
int lastDifference(const std::uint8_t* a, const std::uint8_t* b, int n) {
    int x = n;
#if defined(__SSE2__)
    for (; x >= 16; x -= 16) {
        const auto same = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x - 16)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x - 16)))));
        if (same != 0xFFFFu) return x - 16 + 31 - __builtin_clz(~same & 0xFFFFu);
    }
#endif
    while (a[x - 1] == b[x - 1]) --x;
    return x - 1;
}

#if defined(TRELVO_GIF_AVX2)
// A row's pixels from the left, eight at a time, as addFrame's loops below do them one by one: those that keep
// what they show take the index before, the others are dithered and become the reference; `last` takes the row's
// colours. Returns how many pixels it did. The tables' look-ups are done by arithmetic with the same results: a
// channel's cube level counts the levels whose first value (at the lane's place) it reaches, all three channels
// at once; the grey ramp's level k = (40 v * 32 + 255 (t + 16)) / (255 * 32) is, the terms divided by 5 and
// then by 32 (8 v is whole), (8 v + 51 (t + 16) / 32) / 51.
__attribute__((target("avx2"))) int drawRowAvx2(const std::uint32_t* row, std::uint32_t* reference, std::uint32_t* last,
                                                const std::uint8_t* before, std::uint8_t* out, int width, int y,
                                                const DitherTables& tables) {
    const __m256i colour = _mm256_set1_epi32(0xFFFFFF), tolerance = _mm256_set1_epi8(kStillTolerance);
    const __m256i byte = _mm256_set1_epi32(0xFF), tint = _mm256_set1_epi32(kGreyTint + 1);
    // Each level's first values at the lanes' places (the top byte, 0 in every pixel, never reaches 255).
    __m256i levelFrom[kLevels - 1];
    for (int l = 0; l < kLevels - 1; ++l)
        levelFrom[l] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.levelFrom[y & 3][l]));
    const __m256i offset = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.greyOffset[y & 3]));
    // Cube index 36 r + 6 g + b from the levels in bytes b, g, r, and (r + g + b) from the colour.
    const __m256i cubeWeights = _mm256_set1_epi32(36 << 16 | 6 << 8 | 1), sumWeights = _mm256_set1_epi32(0x00010101);
    const __m256i ones16 = _mm256_set1_epi16(1);
    // The low byte of each 32-bit lane, gathered into the low four bytes of each half.
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), colour);
        const __m256i was = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reference + x));
        const __m256i same = _mm256_cmpeq_epi32(p, was);
        const __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(last + x), p);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(same)) == 0xFF) {  // all as drawn: the common still block
            std::memcpy(out + x, before + x, 8);
            continue;
        }
        const __m256i settled = _mm256_cmpeq_epi32(p, previous);
        const __m256i moved = _mm256_or_si256(_mm256_subs_epu8(p, was), _mm256_subs_epu8(was, p));
        const __m256i close = _mm256_cmpeq_epi32(_mm256_subs_epu8(moved, tolerance), _mm256_setzero_si256());
        const __m256i keep = _mm256_or_si256(same, _mm256_andnot_si256(settled, close));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(keep)) == 0xFF) {
            std::memcpy(out + x, before + x, 8);
            continue;
        }
        const __m256i r = _mm256_srli_epi32(p, 16), g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte),
                      b = _mm256_and_si256(p, byte);
        const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(r, g), b),
                      hi = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
        const __m256i isGrey = _mm256_cmpgt_epi32(tint, _mm256_sub_epi32(hi, lo));  // hi - lo <= kGreyTint
        // The grey: mean = (r + g + b) / 3 (exact below 2^15), k = (8 mean + offset) / 51 (exact below 2675),
        // both in the low 16 bits of each lane; its index is 43 (k / 8) for every 8th (a cube grey), else
        // 215 + k - k / 8.
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(p, sumWeights), ones16);
        const __m256i mean = _mm256_mulhi_epu16(sum, _mm256_set1_epi32(21846));
        const __m256i k = _mm256_srli_epi32(
            _mm256_mulhi_epu16(_mm256_add_epi32(_mm256_slli_epi32(mean, 3), offset), _mm256_set1_epi32(2571)), 1);
        const __m256i k8 = _mm256_srli_epi32(k, 3);
        const __m256i onRamp = _mm256_sub_epi32(_mm256_add_epi32(k, _mm256_set1_epi32(kCubeSize - 1)), k8);
        const __m256i inCube = _mm256_mullo_epi16(k8, _mm256_set1_epi32(43));
        const __m256i greyIndex = _mm256_blendv_epi8(
            onRamp, inCube, _mm256_cmpeq_epi32(_mm256_and_si256(k, _mm256_set1_epi32(7)), _mm256_setzero_si256()));
        // The cube: each channel's level as the count of its levels' first values it reaches.
        __m256i levels = _mm256_setzero_si256();
        for (const __m256i& from : levelFrom)
            levels = _mm256_sub_epi8(levels, _mm256_cmpeq_epi8(_mm256_max_epu8(p, from), p));
        const __m256i cube = _mm256_madd_epi16(_mm256_maddubs_epi16(levels, cubeWeights), ones16);
        const __m256i shown = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(before + x)));
        const __m256i index = _mm256_blendv_epi8(_mm256_blendv_epi8(cube, greyIndex, isGrey), shown, keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(reference + x), _mm256_blendv_epi8(p, was, keep));
        const __m256i packed = _mm256_shuffle_epi8(index, lowBytes);
        const __m128i indices = _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), indices);
    }
    _mm256_zeroupper();
    return x;
}

// The same sixteen pixels at a time where the processor has AVX-512 (its byte and word instructions): the lanes'
// results as bit masks.
__attribute__((target("avx512f,avx512bw"))) int drawRowAvx512(const std::uint32_t* row, std::uint32_t* reference,
                                                              std::uint32_t* last, const std::uint8_t* before,
                                                              std::uint8_t* out, int width, int y,
                                                              const DitherTables& tables) {
    const __m512i colour = _mm512_set1_epi32(0xFFFFFF), tolerance = _mm512_set1_epi8(kStillTolerance);
    const __m512i byte = _mm512_set1_epi32(0xFF), ones8 = _mm512_set1_epi8(1), ones16 = _mm512_set1_epi16(1);
    // Each level's first values at the lanes' places: the eight pixels' pattern, twice.
    __m512i levelFrom[kLevels - 1];
    for (int l = 0; l < kLevels - 1; ++l)
        levelFrom[l] =
            _mm512_broadcast_i64x4(_mm256_load_si256(reinterpret_cast<const __m256i*>(tables.levelFrom[y & 3][l])));
    const __m512i offset =
        _mm512_broadcast_i64x4(_mm256_load_si256(reinterpret_cast<const __m256i*>(tables.greyOffset[y & 3])));
    const __m512i cubeWeights = _mm512_set1_epi32(36 << 16 | 6 << 8 | 1), sumWeights = _mm512_set1_epi32(0x00010101);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m512i p = _mm512_and_si512(_mm512_loadu_si512(row + x), colour);
        const __m512i was = _mm512_loadu_si512(reference + x);
        const __mmask16 same = _mm512_cmpeq_epi32_mask(p, was);
        const __m512i previous = _mm512_loadu_si512(last + x);
        _mm512_storeu_si512(last + x, p);
        if (same == 0xFFFF) {  // all as drawn: the common still block
            std::memcpy(out + x, before + x, 16);
            continue;
        }
        const __mmask16 settled = _mm512_cmpeq_epi32_mask(p, previous);
        const __m512i moved = _mm512_or_si512(_mm512_subs_epu8(p, was), _mm512_subs_epu8(was, p));
        const __mmask16 close =
            _mm512_testn_epi32_mask(_mm512_subs_epu8(moved, tolerance), _mm512_subs_epu8(moved, tolerance));
        const __mmask16 keep = same | (~settled & close);
        if (keep == 0xFFFF) {
            std::memcpy(out + x, before + x, 16);
            continue;
        }
        const __m512i r = _mm512_srli_epi32(p, 16), g = _mm512_and_si512(_mm512_srli_epi32(p, 8), byte),
                      b = _mm512_and_si512(p, byte);
        const __m512i lo = _mm512_min_epi32(_mm512_min_epi32(r, g), b),
                      hi = _mm512_max_epi32(_mm512_max_epi32(r, g), b);
        const __mmask16 isGrey = _mm512_cmple_epi32_mask(_mm512_sub_epi32(hi, lo), _mm512_set1_epi32(kGreyTint));
        // The grey as in the AVX2 loop: mean = sum / 3, k = (8 mean + offset) / 51, its palette index.
        const __m512i sum = _mm512_madd_epi16(_mm512_maddubs_epi16(p, sumWeights), ones16);
        const __m512i mean = _mm512_mulhi_epu16(sum, _mm512_set1_epi32(21846));
        const __m512i k = _mm512_srli_epi32(
            _mm512_mulhi_epu16(_mm512_add_epi32(_mm512_slli_epi32(mean, 3), offset), _mm512_set1_epi32(2571)), 1);
        const __m512i k8 = _mm512_srli_epi32(k, 3);
        const __m512i onRamp = _mm512_sub_epi32(_mm512_add_epi32(k, _mm512_set1_epi32(kCubeSize - 1)), k8);
        const __m512i inCube = _mm512_mullo_epi16(k8, _mm512_set1_epi32(43));
        const __m512i greyIndex =
            _mm512_mask_blend_epi32(_mm512_testn_epi32_mask(k, _mm512_set1_epi32(7)), onRamp, inCube);
        // The cube: each channel's level as the count of its levels' first values it reaches.
        __m512i levels = _mm512_setzero_si512();
        for (const __m512i& from : levelFrom)
            levels = _mm512_mask_add_epi8(levels, _mm512_cmpge_epu8_mask(p, from), levels, ones8);
        const __m512i cube = _mm512_madd_epi16(_mm512_maddubs_epi16(levels, cubeWeights), ones16);
        const __m512i shown = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(before + x)));
        const __m512i index = _mm512_mask_blend_epi32(keep, _mm512_mask_blend_epi32(isGrey, cube, greyIndex), shown);
        _mm512_mask_storeu_epi32(reference + x, static_cast<__mmask16>(~keep), p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm512_cvtepi32_epi8(index));
    }
    return x;
}
#endif

}  // namespace

void GifWriter::addFrame(const std::uint32_t* pixels, int stride, int delay) {
    auto frame = std::move(spare_);  // the storage of a frame written out, reused
    frame.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    const auto& tables = ditherTables();
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * stride);
        auto* out = frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        auto* reference = reference_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        const auto* before =
            anyPending_ ? pending_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) : nullptr;
        auto* last = last_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        // The pixel drawn for its own colour, dithered.
        auto draw = [&](int x, std::uint32_t p) {
            reference[x] = p;
            const int place = (y & 3) * 4 + (x & 3);
            const int r = static_cast<int>(p >> 16), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
            if (hi - lo <= kGreyTint) {
                out[x] = tables.grey[place][(r + g + b) / 3];
            } else {
                const auto* level = tables.level[place];
                out[x] = static_cast<std::uint8_t>(cubeIndex(level[r], level[g], level[b]));
            }
        };
        int x = 0;
#if defined(__SSE2__)
        if (before) {
            // Four pixels at a time: the test below, lane by lane (a channel's move beyond the tolerance survives
            // the saturating subtraction of the tolerance).
            const __m128i colour = _mm_set1_epi32(0xFFFFFF), tolerance = _mm_set1_epi8(kStillTolerance);
            // Which of the four pixels from x keep what they show, one bit each.
            auto keptOf = [&](int at) {
                const __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), colour);
                const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + at));
                const __m128i settled =
                    _mm_cmpeq_epi32(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + at)));
                const __m128i moved = _mm_or_si128(_mm_subs_epu8(p, was), _mm_subs_epu8(was, p));
                const __m128i close = _mm_cmpeq_epi32(_mm_subs_epu8(moved, tolerance), _mm_setzero_si128());
                const __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(p, was), _mm_andnot_si128(settled, close));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(last + at), p);
                return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(keep)));
            };
            // Sixteen at a time: all keep what they show, and those that do not are drawn over, found bit by bit
            // (a branch per pixel would go either way at random across a moving picture).
#if defined(TRELVO_GIF_AVX2)
            static const bool avx2 = __builtin_cpu_supports("avx2");
            static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
            if (avx512 && widest_ >= Loops::Avx512)
                x = drawRowAvx512(row, reference, last, before, out, width_, y, tables);
            if (avx2 && widest_ >= Loops::Avx2)
                x += drawRowAvx2(row + x, reference + x, last + x, before + x, out + x, width_ - x, y, tables);
#endif
            for (; x + 16 <= width_; x += 16) {
                const unsigned kept = keptOf(x) | keptOf(x + 4) << 4 | keptOf(x + 8) << 8 | keptOf(x + 12) << 12;
                std::memcpy(out + x, before + x, 16);
                for (unsigned drawn = ~kept & 0xFFFFu; drawn != 0; drawn &= drawn - 1) {
                    const int k = __builtin_ctz(drawn);
                    draw(x + k, row[x + k] & 0xFFFFFFu);
                }
            }
            for (; x + 4 <= width_; x += 4) {
                const unsigned kept = keptOf(x);
                std::memcpy(out + x, before + x, 4);
                for (unsigned drawn = ~kept & 0xFu; drawn != 0; drawn &= drawn - 1) {
                    const int k = __builtin_ctz(drawn);
                    draw(x + k, row[x + k] & 0xFFFFFFu);
                }
            }
        }
#endif
        for (; x < width_; ++x) {
            const auto p = row[x] & 0xFFFFFFu;  // premultiplied: the colour as it shows over black
            // A pixel that moved only a little keeps what it shows while it keeps moving; once it holds still
            // it is drawn for its own colour, so a still picture never keeps the one before it.
            if (before) {
                const bool settled = p == last[x];
                last[x] = p;
                if (p == reference[x] || (!settled && closeColours(p, reference[x]))) {
                    out[x] = before[x];  // hardly changed: the pixel keeps what it shows
                    continue;
                }
            } else {
                last[x] = p;
            }
            draw(x, p);
        }
    }
    if (anyPending_ && frame == pending_) {
        pendingDelay_ += delay;
        spare_ = std::move(frame);
        return;
    }
    if (anyPending_) {
        writeFrame(pending_, anyShown_ ? &shown_ : nullptr, pendingDelay_);
        shown_.swap(pending_);
        anyShown_ = true;
    }
    spare_ = std::move(pending_);
    pending_ = std::move(frame);
    pendingDelay_ = delay;
    anyPending_ = true;
}

void GifWriter::writeFrame(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>* previous,
                           int delay) {
    int left = 0, top = 0, right = width_, bottom = height_;  // the changed rectangle [left, right) x [top, bottom)
    if (previous) {
        // Each row's first and last changed pixel, looked for from both ends.
        left = width_, top = height_, right = 0, bottom = 0;
        for (int y = 0; y < height_; ++y) {
            const auto* now = frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
            const auto* before = previous->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
            const int first = firstDifference(now, before, width_);
            if (first == width_) continue;
            const int last = lastDifference(now, before, width_) + 1;
            left = std::min(left, static_cast<int>(first)), right = std::max(right, last);
            top = std::min(top, y), bottom = y + 1;
        }
        if (right == 0) left = top = 0, right = bottom = 1;  // nothing changed: a one-pixel transparent frame
    }
    const int w = right - left, h = bottom - top;
    indices_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto from =
            static_cast<std::size_t>(y + top) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left);
        const auto* now = frame.data() + from;
        auto* out = indices_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (!previous) {
            std::copy_n(now, w, out);
            continue;
        }
        const auto* before = previous->data() + from;
        int x = 0;
#if defined(__SSE2__)
        static_assert(kTransparent == 0xFF, "an equal byte compares to all ones");
        for (; x + 16 <= w; x += 16) {  // sixteen at a time: where the index is the one shown, transparent
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + x));
            const __m128i same = _mm_cmpeq_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + x)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(same, _mm_andnot_si128(same, a)));
        }
#endif
        for (; x < w; ++x) out[x] = now[x] == before[x] ? kTransparent : now[x];
    }
    // A display time beyond one frame's limit goes on in transparent one-pixel frames.
    writeImage(left, top, w, h, indices_, std::min(delay, kMaxDelay));
    for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay)
        writeImage(0, 0, 1, 1, {kTransparent}, std::min(delay, kMaxDelay));
}

void GifWriter::writeImage(int left, int top, int w, int h, const std::vector<std::uint8_t>& indices, int delay) {
    // Graphic control: keep the picture beneath (disposal 1), index 255 transparent.
    const std::uint8_t control[] = {
        0x21,         0xF9, 4, 0x05, static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>(delay >> 8),
        kTransparent, 0};
    put(control, sizeof control);
    const std::uint8_t separator = 0x2C;
    put(&separator, 1);
    put16(left);
    put16(top);
    put16(w);
    put16(h);
    const std::uint8_t flags = 0, minCodeSize = kMinCodeSize;  // the global palette, not interlaced
    put(&flags, 1);
    put(&minCodeSize, 1);
    if (!encoder_) encoder_ = std::make_unique<LzwEncoder>();  // its dictionary serves every frame
    const auto& data = encoder_->encode(indices);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const auto n = static_cast<std::uint8_t>(std::min<std::size_t>(255, data.size() - at));
        put(&n, 1);
        put(data.data() + at, n);
    }
    const std::uint8_t end = 0;
    put(&end, 1);
}

void GifWriter::finish() {
    if (!file_) return;
    if (anyPending_) writeFrame(pending_, anyShown_ ? &shown_ : nullptr, pendingDelay_);
    anyPending_ = false;
    const std::uint8_t trailer = 0x3B;
    put(&trailer, 1);
    const bool closedOk = std::fclose(file_.release()) == 0;
    if (failed_ || !closedOk) throw std::runtime_error("writing the animation failed");
}

}  // namespace cli
