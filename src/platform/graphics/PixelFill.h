#pragma once
// Filling a run of 32-bit pixels with one value, by vector stores where the machine has them.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graphics {

inline void fillPixels(std::uint32_t* pixels, int count, std::uint32_t value) {
    if (count <= 0) return;
    if (value == 0 && count >= 64) {  // shorter runs are quicker without the call
        std::memset(pixels, 0, static_cast<std::size_t>(count) * sizeof *pixels);
        return;
    }
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i + 4), four);
    }
    if (i + 4 <= count) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), four), i += 4;
    for (; i < count; ++i) pixels[i] = value;
#else
    std::fill(pixels, pixels + count, value);
#endif
}

}  // namespace graphics
