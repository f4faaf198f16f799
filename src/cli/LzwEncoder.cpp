#include "cli/LzwEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// Codes packed least significant bit first into `out`: each code joins the bits in a register, and eight bytes
// of them are stored at once, the whole bytes among them kept (no branch on whether a byte is full). The writer
// lives in the encoding loop's registers, its bytes where nothing else is.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {
        out_.resize(std::max<std::size_t>(out_.capacity(), 256));
        data_ = out_.data();
    }
    void put(int code, int size) {
        if (at_ + 8 > out_.size()) {
            out_.resize(out_.size() * 2);
            data_ = out_.data();
        }
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += size;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(data_ + at_, &bits_, 8);
        } else {
            for (int k = 0; k < 8; ++k)
                data_[at_ + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits_ >> 8 * k);
        }
        const int whole = count_ >> 3;
        at_ += static_cast<std::size_t>(whole);
        bits_ >>= 8 * whole;
        count_ &= 7;
    }
    // The last bits, the final byte padded with zeros.
    void finish() { out_.resize(at_ + (count_ > 0 ? 1 : 0)); }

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
        // A new code, for the string matched so far and `symbol`: the former written, the next string begun.
        auto made = [&](std::uint8_t symbol) {
            out.put(static_cast<int>(current), codeSize);
            if (++maxCode >= (1 << codeSize)) ++codeSize;
            if (maxCode == 4095) {
                out.put(clear, codeSize);
                reset(maxCode);
                codeSize = firstCodeSize, maxCode = clear + 1;
            }
            current = symbol;
            runSymbol = symbol;
            runLength = 1;
        };
        for (std::size_t i = 1; i < n;) {
            const std::uint8_t symbol = s[i];
            if (runLength > 0 && symbol == runSymbol) {
                // The run goes on: as far as the dictionary knows it, then one longer (its own code, kept only
                // among the runs: nothing else looks it up).
                auto& known = runs_[runSymbol];
                const std::size_t longest = known.size() + 1;
                if (runLength < longest) {
                    const std::size_t end = runEnd(s, i + 1, std::min(n, i + (longest - runLength)), runSymbol);
                    runLength += end - i;
                    current = known[runLength - 2];
                    i = end;
                    continue;
                }
                ++i;
                if (known.empty()) runSymbols_.push_back(symbol);
                known.push_back(static_cast<std::uint16_t>(maxCode + 1));
                made(symbol);
                continue;
            }
            ++i;
            const std::uint32_t extension = first[current];
            if (extension > 0xFF && (extension & 0xFF) == symbol) {
                current = extension >> 8;
                runLength = 0;
                continue;
            }
            const auto key = current << 8 | symbol;
            const auto code = static_cast<std::uint32_t>(maxCode + 1);
            if (extension > 0xFF) {
                const auto slot = slotOf(key);
                if (slots[slot] != kFree) {
                    current = slots[slot] & codeMask;
                    runLength = 0;
                    continue;
                }
                slots[slot] = key << kCodeBits | code;
                taken_.push_back(static_cast<std::uint16_t>(slot));
            } else {
                first[current] = code << 8 | symbol;
            }
            made(symbol);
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
