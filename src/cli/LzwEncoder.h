#pragma once
// GIF's variable-length LZW with 8-bit symbols: codes packed least significant bit first, a clear code first
// and whenever the 12-bit code table is full, an end code last.
//
// A run of one symbol is matched without the dictionary's look-ups: the dictionary holds that symbol's runs of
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
    void reset(int maxCode);
    std::size_t slotOf(std::uint32_t key) const;

    static constexpr int kCodeBits = 12;
    // The dictionary as (prefix code, symbol) -> code. Most strings in it have one extension at most: each code's
    // first extension is kept at the code itself, as (code << 8 | symbol), 0 for none, so most look-ups are one
    // read by the code in hand; the further extensions are in an open-addressed table, each slot the key and its
    // code in one word. Both stay in the nearest cache between frames; a reset empties only what was taken.
    std::array<std::uint32_t, std::size_t{1} << kCodeBits> first_{};
    static constexpr int kSlotBits = 13;
    // A key of prefix 4095 is never looked up (the table resets as that code is made): all ones marks a free slot.
    static constexpr std::uint32_t kFree = ~std::uint32_t{0};
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(std::size_t{1} << kSlotBits, kFree);
    std::vector<std::uint16_t> taken_;
    // For each symbol, the codes of its runs of 2, 3, ... symbols in the dictionary (a run of one is the symbol's
    // own code), and the symbols that have any since the last reset.
    std::array<std::vector<std::uint16_t>, 256> runs_;
    std::vector<std::uint8_t> runSymbols_;
    int maxCode_ = (1 << kCodeBits) - 1;  // the last code made since the last reset
    std::vector<std::uint8_t> out_;
};

}  // namespace cli
