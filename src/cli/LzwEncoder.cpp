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

// Codes packed least significant bit first into `out`, four bytes at a time: the bits wait in a register (the
// writer lives in the encoding loop's registers, its bytes where nothing else is).
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {
        out_.resize(std::max<std::size_t>(out_.capacity(), 256));
        data_ = out_.data();
    }
    void put(int code, int size) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += size;
        if (count_ < 32) return;
        if (at_ + 4 > out_.size()) {
            out_.resize(out_.size() * 2);
            data_ = out_.data();
        }
        for (int k = 0; k < 4; ++k)
            data_[at_ + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits_ >> 8 * k);
        at_ += 4;
        bits_ >>= 32;
        count_ -= 32;
    }
    // The last bits, the final byte padded with zeros.
    void finish() {
        out_.resize(at_);
        for (; count_ > 0; count_ -= 8, bits_ >>= 8) out_.push_back(static_cast<std::uint8_t>(bits_));
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint8_t* data_;
    std::size_t at_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

}  // namespace

const std::vector<std::uint8_t>& LzwEncoder::encode(const std::vector<std::uint8_t>& symbols) {
    constexpr int clear = 1 << kMinCodeSize, firstCodeSize = kMinCodeSize + 1;
    constexpr std::uint32_t codeMask = (1u << kCodeBits) - 1;
    CodeWriter out(out_);
    reset(maxCode_);
    int codeSize = firstCodeSize, maxCode = clear + 1;
    out.put(clear, codeSize);
    const std::size_t n = symbols.size();
    const std::uint8_t* s = symbols.data();
    std::uint32_t* const first = first_.data();  // held here, not reread after every byte written
    std::uint32_t* const slots = slots_.data();
    if (n > 0) {
        // The string matched so far, as its code; while it is a run of one symbol, that symbol and the run's length.
        std::uint32_t current = s[0];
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
            // The run's own continuation was taken above: a string found here has another symbol in it.
            const std::uint32_t extension = first[current];
            if (extension > 0xFF && (extension & 0xFF) == symbol) {
                current = extension >> 8;
                runLength = 0;
                continue;
            }
            const auto key = current << 8 | symbol;
            std::size_t slot = 0;
            if (extension > 0xFF) {
                slot = slotOf(key);
                if (slots[slot] != kFree) {
                    current = slots[slot] & codeMask;
                    runLength = 0;
                    continue;
                }
            }
            out.put(static_cast<int>(current), codeSize);
            ++maxCode;
            if (extension > 0xFF) {
                slots[slot] = key << kCodeBits | static_cast<std::uint32_t>(maxCode);
                taken_.push_back(static_cast<std::uint16_t>(slot));
            } else {
                first[current] = static_cast<std::uint32_t>(maxCode) << 8 | symbol;
            }
            if (runLength > 0 && symbol == runSymbol) {  // the run one longer than any the dictionary had
                if (runs_[symbol].empty()) runSymbols_.push_back(symbol);
                runs_[symbol].push_back(static_cast<std::uint16_t>(maxCode));
            }
            if (maxCode >= (1 << codeSize)) ++codeSize;
            if (maxCode == 4095) {
                out.put(clear, codeSize);
                reset(maxCode);
                codeSize = firstCodeSize, maxCode = clear + 1;
            }
            current = symbol;
            runSymbol = symbol;
            runLength = 1;
        }
        out.put(static_cast<int>(current), codeSize);
    }
    out.put(clear + 1, codeSize);  // end of information
    out.finish();
    maxCode_ = maxCode;
    return out_;
}

// Empties the dictionary, whose codes so far go up to `maxCode`.
void LzwEncoder::reset(int maxCode) {
    std::fill_n(first_.begin(), maxCode + 1, 0u);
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

}  // namespace cli
