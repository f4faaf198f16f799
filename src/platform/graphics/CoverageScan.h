#pragma once
// Finding the covered pixels of an A8 coverage row. Most of a mask is uncovered, so empty bytes are
// skipped eight at a time.
#include <cstdint>
#include <cstring>

namespace graphics {

// The first covered column of `c` in [x, end), or `end` when none is.
inline int firstCovered(const unsigned char* c, int x, int end) {
    while (x + 8 <= end) {
        std::uint64_t word;
        std::memcpy(&word, c + x, 8);
        if (word) break;
        x += 8;
    }
    while (x < end && !c[x]) ++x;
    return x;
}

// One past the last covered column of `c` in [first, end), or `first` when none is.
inline int pastLastCovered(const unsigned char* c, int first, int end) {
    while (end - 8 >= first) {
        std::uint64_t word;
        std::memcpy(&word, c + end - 8, 8);
        if (word) break;
        end -= 8;
    }
    while (end > first && !c[end - 1]) --end;
    return end;
}

}  // namespace graphics
