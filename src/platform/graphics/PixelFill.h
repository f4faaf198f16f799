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
    if (count < 4) {
        // One to three pixels without a loop (a short loop of stores compiles to a call of memset): the first,
        // the middle and the last, some of them the same.
        pixels[0] = value;
        pixels[count / 2] = value;
        pixels[count - 1] = value;
        return;
    }
    if (value == 0 && count >= 64) {  // shorter runs are quicker without the call
        std::memset(pixels, 0, static_cast<std::size_t>(count) * sizeof *pixels);
        return;
    }
#if defined(__SSE2__)
    // Four at a time from the start, and a last four ending at the run's end, over the pixels before it.
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    for (int i = 0; i + 4 < count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + count - 4), four);
#else
    std::fill(pixels, pixels + count, value);
#endif
}

}  // namespace graphics
