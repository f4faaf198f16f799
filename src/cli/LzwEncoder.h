#pragma once
// GIF's variable-length LZW with 8-bit symbols: codes packed least significant bit first, a clear code first
// and whenever the 12-bit code table is full, an end code last.
//
// A run of one symbol is matched without the dictionary's hash table: the dictionary holds that symbol's runs of
// every length up to the longest it has met, so the longest match in a run is read off its length (the same
// codes as matching symbol by symbol). Frames of a mostly still screen are mostly such runs of the transparent
// index.

#include <array>
#include <cstdint>
#include <vector>

namespace cli {

class LzwEncoder {
public:
    static constexpr int kMinCodeSize = 8;

    // The encoded bytes of `symbols`; the reference stays valid until the next call.
    const std::vector<std::uint8_t>& encode(const std::vector<std::uint8_t>& symbols);

private:
    void reset();
    std::size_t slotOf(std::uint32_t key) const;
    void write(int code);

    // The dictionary as (prefix code, symbol) -> code, in an open-addressed table half full at most, each slot the
    // key and its code in one word: small enough to stay in the nearest cache between frames. A reset empties
    // only the slots taken.
    static constexpr int kSlotBits = 13;
    static constexpr int kCodeBits = 12;
    // A key of prefix 4095 is never looked up (the table resets as that code is made): all ones marks a free slot.
    static constexpr std::uint32_t kFree = ~std::uint32_t{0};
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(std::size_t{1} << kSlotBits, kFree);
    std::vector<std::uint16_t> taken_;
    // For each symbol, the codes of its runs of 2, 3, ... symbols in the dictionary (a run of one is the symbol's
    // own code), and the symbols that have any since the last reset.
    std::array<std::vector<std::uint16_t>, 256> runs_;
    std::vector<std::uint8_t> runSymbols_;
    int codeSize_ = 0, maxCode_ = 0;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> out_;
};

}  // namespace cli
