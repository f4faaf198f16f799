#pragma once
// A small GIF89a reader for the tests: the logical screen, the global palette and every frame composed
// onto the canvas as a viewer shows it (frames that keep the picture beneath, transparency), with the
// delays. Independent of the writer, so a round trip checks the writer's LZW and framing.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

struct DecodedGif {
    int width = 0, height = 0;
    int loopCount = -1;                  // from the NETSCAPE2.0 extension; -1 when absent
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    struct Frame {
        std::vector<std::uint32_t> canvas;  // 0xRRGGBB per pixel after this frame
        int delay = 0;                      // hundredths of a second
        int left = 0, top = 0, width = 0, height = 0;
    };
    std::vector<Frame> frames;
};

inline std::vector<std::uint8_t> lzwDecode(const std::vector<std::uint8_t>& data, int minCodeSize,
                                           std::size_t expected) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<std::vector<std::uint8_t>> table;
    auto resetTable = [&] {
        table.assign(static_cast<std::size_t>(clear + 2), {});
        for (int i = 0; i < clear; ++i) table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i)};
    };
    resetTable();
    int codeSize = minCodeSize + 1;
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t at = 0;
    int previous = -1;
    for (;;) {
        while (bitCount < codeSize) {
            if (at >= data.size()) throw std::runtime_error("LZW data ends without an end code");
            bits |= static_cast<std::uint32_t>(data[at++]) << bitCount;
            bitCount += 8;
        }
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            resetTable();
            codeSize = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end) break;
        std::vector<std::uint8_t> entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[static_cast<std::size_t>(code)];
            if (previous >= 0 && table.size() < 4096) {
                auto added = table[static_cast<std::size_t>(previous)];
                added.push_back(entry[0]);
                table.push_back(std::move(added));
            }
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            entry = table[static_cast<std::size_t>(previous)];
            entry.push_back(entry[0]);
            table.push_back(entry);
        } else {
            throw std::runtime_error("LZW code out of range");
        }
        out.insert(out.end(), entry.begin(), entry.end());
        previous = code;
        if (static_cast<int>(table.size()) == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    if (out.size() != expected)
        throw std::runtime_error("LZW data gives " + std::to_string(out.size()) + " pixels, not " +
                                 std::to_string(expected));
    return out;
}

inline DecodedGif decodeGif(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    auto need = [&](std::size_t n) {
        if (at + n > b.size()) throw std::runtime_error("GIF ends early");
    };
    auto byte = [&] {
        need(1);
        return b[at++];
    };
    auto word = [&] {
        need(2);
        const int v = b[at] | b[at + 1] << 8;
        at += 2;
        return v;
    };
    auto subBlocks = [&] {
        std::vector<std::uint8_t> data;
        for (int n = byte(); n != 0; n = byte()) {
            need(static_cast<std::size_t>(n));
            data.insert(data.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(at) + n);
            at += static_cast<std::size_t>(n);
        }
        return data;
    };

    need(6);
    if (std::string(b.begin(), b.begin() + 6) != "GIF89a") throw std::runtime_error("not a GIF89a file");
    at = 6;
    DecodedGif gif;
    gif.width = word();
    gif.height = word();
    const auto flags = byte();
    byte();  // background
    byte();  // aspect
    if (flags & 0x80) {
        const int entries = 2 << (flags & 7);
        for (int i = 0; i < entries; ++i) {
            const std::uint32_t r = byte(), g = byte(), bl = byte();
            gif.palette.push_back(r << 16 | g << 8 | bl);
        }
    }
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(gif.width * gif.height), 0);
    int delay = 0, transparent = -1;
    for (;;) {
        const auto kind = byte();
        if (kind == 0x3B) break;
        if (kind == 0x21) {
            const auto label = byte();
            auto data = subBlocks();
            if (label == 0xF9 && data.size() == 4) {
                delay = data[1] | data[2] << 8;
                transparent = (data[0] & 1) ? data[3] : -1;
            } else if (label == 0xFF && data.size() == 14 &&
                       std::string(data.begin(), data.begin() + 11) == "NETSCAPE2.0") {
                gif.loopCount = data[12] | data[13] << 8;
            }
            continue;
        }
        if (kind != 0x2C) throw std::runtime_error("unknown block in GIF");
        DecodedGif::Frame frame;
        frame.left = word();
        frame.top = word();
        frame.width = word();
        frame.height = word();
        if (byte() & 0x80) throw std::runtime_error("local palettes are not expected");
        const int minCodeSize = byte();
        const auto indices = lzwDecode(subBlocks(), minCodeSize, static_cast<std::size_t>(frame.width * frame.height));
        if (frame.left + frame.width > gif.width || frame.top + frame.height > gif.height)
            throw std::runtime_error("frame outside the logical screen");
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const int index = indices[static_cast<std::size_t>(y * frame.width + x)];
                if (index == transparent) continue;
                canvas[static_cast<std::size_t>((frame.top + y) * gif.width + frame.left + x)] =
                    gif.palette.at(static_cast<std::size_t>(index));
            }
        frame.canvas = canvas;
        frame.delay = delay;
        gif.frames.push_back(std::move(frame));
    }
    return gif;
}

}  // namespace testing_support
