// The GIF LZW encoder against a plain greedy encoder that matches symbol by symbol in a map (same codes, same
// table resets), and read back by the test decoder: runs of one symbol take a shortcut past the hash table, and
// must still give the longest match every time.
#include "cli/LzwEncoder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "cli/GifDecoder.h"

namespace {

std::vector<std::uint8_t> plainLzw(const std::vector<std::uint8_t>& symbols) {
    constexpr int kClear = 256;
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int bitCount = 0, codeSize = 9, maxCode = kClear + 1;
    std::map<std::string, int> table;
    auto write = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << bitCount;
        for (bitCount += codeSize; bitCount >= 8; bitCount -= 8, bits >>= 8)
            out.push_back(static_cast<std::uint8_t>(bits));
    };
    auto codeOf = [&](const std::string& s) {
        return s.size() == 1 ? static_cast<int>(static_cast<std::uint8_t>(s[0])) : table.at(s);
    };
    write(kClear);
    std::string current;
    for (const auto symbol : symbols) {
        const std::string longer = current + static_cast<char>(symbol);
        if (current.empty() || table.count(longer)) {
            current = longer;
            continue;
        }
        write(codeOf(current));
        table[longer] = ++maxCode;
        if (maxCode >= (1 << codeSize)) ++codeSize;
        if (maxCode == 4095) {
            write(kClear);
            table.clear();
            codeSize = 9, maxCode = kClear + 1;
        }
        current = std::string(1, static_cast<char>(symbol));
    }
    if (!current.empty()) write(codeOf(current));
    write(kClear + 1);
    if (bitCount > 0) out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

// Runs of random lengths (up to `longest`) of symbols drawn from the first `kinds`, with single symbols between
// them one time in `singles`.
std::vector<std::uint8_t> runs(std::size_t size, int kinds, int longest, int singles, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        const auto symbol = static_cast<std::uint8_t>(255 - static_cast<int>(random() % static_cast<unsigned>(kinds)));
        out.insert(out.end(), 1 + random() % static_cast<unsigned>(longest), symbol);
        if (random() % static_cast<unsigned>(singles) == 0) out.push_back(static_cast<std::uint8_t>(random() % 256));
    }
    out.resize(size);
    return out;
}

TEST(LzwEncoderTest, GivesTheGreedyCodesAndReadsBack) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> symbols;
    } cases[] = {
        {"nothing", {}},
        {"one symbol", {7}},
        {"one long run, past many table resets", std::vector<std::uint8_t>(3'000'000, 255)},
        {"runs of one symbol with others between", runs(200'000, 1, 3000, 2, 1)},
        {"runs of two symbols", runs(200'000, 2, 400, 5, 2)},
        {"short runs of many symbols", runs(200'000, 40, 6, 3, 3)},
        {"a run that ends at the end", {1, 2, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    cli::LzwEncoder encoder;  // one encoder for all: its dictionary serves every call
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& encoded = encoder.encode(c.symbols);
        EXPECT_EQ(encoded, plainLzw(c.symbols));
        EXPECT_EQ(testing_support::lzwDecode(encoded, cli::LzwEncoder::kMinCodeSize, c.symbols.size()), c.symbols);
    }
}

}  // namespace
