#include "cli/LzwEncoder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {
namespace {

// Where the run of `symbol` from `at` ends, looking no further than `limit`.
std::size_t runEnd(const std::uint8_t* symbols, std::size_t at, std::size_t limit, std::uint8_t symbol) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(symbol));
    for (; at + 16 <= limit; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + at));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        if (same != 0xFFFFu) return at + static_cast<std::size_t>(__builtin_ctz(~same));
    }
#endif
    while (at < limit && symbols[at] == symbol) ++at;
    return at;
}

}  // namespace

const std::vector<std::uint8_t>& LzwEncoder::encode(const std::vector<std::uint8_t>& symbols) {
    out_.clear();
    bits_ = 0;
    bitCount_ = 0;
    const int clear = 1 << kMinCodeSize;
    reset();
    write(clear);
    const std::size_t n = symbols.size();
    const std::uint8_t* s = symbols.data();
    if (n > 0) {
        // The string matched so far, as its code; while it is a run of one symbol, that symbol and the run's length.
        int current = s[0];
        std::uint8_t runSymbol = s[0];
        std::size_t runLength = 1;
        for (std::size_t i = 1; i < n;) {
            if (runLength > 0 && s[i] == runSymbol) {
                const auto& known = runs_[runSymbol];
                const std::size_t longest = known.size() + 1;
                if (runLength < longest) {
                    const std::size_t end = runEnd(s, i + 1, std::min(n, i + (longest - runLength)), runSymbol);
                    runLength += end - i;
                    current = known[runLength - 2];
                    i = end;
                    if (i == n) break;
                }
            }
            const std::uint8_t symbol = s[i++];
            const auto key = static_cast<std::uint32_t>(current) << 8 | symbol;
            const auto slot = slotOf(key);
            if (slots_[slot] != kFree) {
                current = static_cast<int>(slots_[slot] & ((1u << kCodeBits) - 1));
                runLength = 0;  // the run's own continuation was taken above: this string has another symbol in it
                continue;
            }
            write(current);
            ++maxCode_;
            slots_[slot] = key << kCodeBits | static_cast<std::uint32_t>(maxCode_);
            taken_.push_back(static_cast<std::uint16_t>(slot));
            if (runLength > 0 && symbol == runSymbol) {  // the run one longer than any the dictionary had
                if (runs_[symbol].empty()) runSymbols_.push_back(symbol);
                runs_[symbol].push_back(static_cast<std::uint16_t>(maxCode_));
            }
            if (maxCode_ >= (1 << codeSize_)) ++codeSize_;
            if (maxCode_ == 4095) {
                write(clear);
                reset();
            }
            current = symbol;
            runSymbol = symbol;
            runLength = 1;
        }
        write(current);
    }
    write(clear + 1);  // end of information
    if (bitCount_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
    return out_;
}

void LzwEncoder::reset() {
    codeSize_ = kMinCodeSize + 1;
    maxCode_ = (1 << kMinCodeSize) + 1;
    for (const auto slot : taken_) slots_[slot] = kFree;
    taken_.clear();
    taken_.reserve(std::size_t{1} << kCodeBits);
    for (const auto symbol : runSymbols_) runs_[symbol].clear();
    runSymbols_.clear();
}

// Where `key` is in the table, or the free slot where it goes.
std::size_t LzwEncoder::slotOf(std::uint32_t key) const {
    constexpr std::size_t kMask = (std::size_t{1} << kSlotBits) - 1;
    std::size_t i = (key * 2654435761u) >> (32 - kSlotBits);
    while (slots_[i] != kFree && slots_[i] >> kCodeBits != key) i = (i + 1) & kMask;
    return i;
}

void LzwEncoder::write(int code) {
    bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
        out_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
}

}  // namespace cli
