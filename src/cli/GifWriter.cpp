#include "cli/GifWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cli {
namespace {

constexpr int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;
constexpr int kCubeSize = kRedLevels * kGreenLevels * kBlueLevels;  // 252
constexpr std::uint8_t kGreys[] = {64, 128, 192};                     // indices 252 to 254
constexpr int kMinCodeSize = 8;
constexpr int kMaxDelay = 65535;  // hundredths of a second in one frame

// 4 x 4 ordered dither thresholds, centred on 0, in sixteenths; scaled by a channel's palette step.
constexpr int kBayer[4][4] = {{-15, 1, -11, 5}, {9, -7, 13, -3}, {-9, 7, -13, 3}, {15, -1, 11, -5}};
constexpr int kDitherRed = 255 / (kRedLevels - 1), kDitherGreen = 255 / (kGreenLevels - 1), kDitherBlue = 255 / (kBlueLevels - 1);

std::uint8_t dithered(int value, int offsetTimes32) {
    return static_cast<std::uint8_t>(std::clamp(value + offsetTimes32 / 32, 0, 255));
}

int levelValue(int l, int levels) { return (l * 255 + (levels - 1) / 2) / (levels - 1); }

// Nearest palette entry for every colour with 5 bits a channel, built once.
const std::array<std::uint8_t, 32 * 32 * 32>& quantizeTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 32 * 32 * 32> t{};
        for (int r5 = 0; r5 < 32; ++r5)
            for (int g5 = 0; g5 < 32; ++g5)
                for (int b5 = 0; b5 < 32; ++b5) {
                    const int r = r5 * 255 / 31, g = g5 * 255 / 31, b = b5 * 255 / 31;
                    int best = 0;
                    long bestError = -1;
                    for (int i = 0; i < GifWriter::kTransparent; ++i) {
                        const auto c = GifWriter::paletteColor(static_cast<std::uint8_t>(i));
                        const long dr = r - static_cast<int>(c >> 16), dg = g - static_cast<int>((c >> 8) & 0xFF),
                                   db = b - static_cast<int>(c & 0xFF);
                        // Weighted by the eye's sensitivity to each primary.
                        const long error = 3 * dr * dr + 6 * dg * dg + db * db;
                        if (bestError < 0 || error < bestError) {
                            bestError = error;
                            best = i;
                        }
                    }
                    t[static_cast<std::size_t>((r5 << 10) | (g5 << 5) | b5)] = static_cast<std::uint8_t>(best);
                }
        return t;
    }();
    return table;
}

}  // namespace

// GIF's variable-length LZW: codes packed least significant bit first.
class LzwEncoder {
public:
    std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& symbols) {
        out_.clear();
        bits_ = 0;
        bitCount_ = 0;
        const int clear = 1 << kMinCodeSize;
        reset();
        write(clear);
        int current = -1;
        for (std::uint8_t symbol : symbols) {
            if (current < 0) {
                current = symbol;
                continue;
            }
            const auto key = static_cast<std::size_t>(current) << 8 | symbol;
            if (stamp_[key] == generation_) {
                current = code_[key];
                continue;
            }
            write(current);
            ++maxCode_;
            stamp_[key] = generation_;
            code_[key] = static_cast<std::uint16_t>(maxCode_);
            if (maxCode_ >= (1 << codeSize_)) ++codeSize_;
            if (maxCode_ == 4095) {
                write(clear);
                reset();
            }
            current = symbol;
        }
        if (current >= 0) write(current);
        write(clear + 1);  // end of information
        if (bitCount_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
        return out_;
    }

private:
    void reset() {
        codeSize_ = kMinCodeSize + 1;
        maxCode_ = (1 << kMinCodeSize) + 1;
        if (++generation_ == 0) {  // stamps wrapped: forget them for real
            std::fill(stamp_.begin(), stamp_.end(), 0);
            generation_ = 1;
        }
    }
    void write(int code) {
        bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
        bitCount_ += codeSize_;
        while (bitCount_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    // The dictionary as (prefix code, symbol) -> code; an entry counts only with the current stamp,
    // so a reset costs nothing.
    std::vector<std::uint16_t> code_ = std::vector<std::uint16_t>(4096 * 256);
    std::vector<std::uint16_t> stamp_ = std::vector<std::uint16_t>(4096 * 256);
    std::uint16_t generation_ = 0;
    int codeSize_ = 0, maxCode_ = 0;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> out_;
};

std::uint8_t GifWriter::paletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return quantizeTable()[static_cast<std::size_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))];
}

std::uint32_t GifWriter::paletteColor(std::uint8_t index) {
    if (index < kCubeSize) {
        const int r = index / (kGreenLevels * kBlueLevels), g = index / kBlueLevels % kGreenLevels, b = index % kBlueLevels;
        return static_cast<std::uint32_t>(levelValue(r, kRedLevels) << 16 | levelValue(g, kGreenLevels) << 8 |
                                          levelValue(b, kBlueLevels));
    }
    if (index < kTransparent) {
        const std::uint32_t v = kGreys[index - kCubeSize];
        return v << 16 | v << 8 | v;
    }
    return 0;
}

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height)
    : file_(std::fopen(path.c_str(), "wb")), width_(width), height_(height) {
    if (!file_) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) throw std::runtime_error("bad GIF size");
    put("GIF89a", 6);
    put16(width);
    put16(height);
    const std::uint8_t screen[] = {0xF7, 0, 0};  // global palette of 256 entries, background 0, square pixels
    put(screen, sizeof screen);
    for (int i = 0; i < 256; ++i) {
        const auto c = paletteColor(static_cast<std::uint8_t>(i));
        const std::uint8_t rgb[] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
        put(rgb, 3);
    }
    const std::uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    put(loop, sizeof loop);
}

GifWriter::~GifWriter() = default;

void GifWriter::put(const void* data, std::size_t size) {
    if (file_ && std::fwrite(data, 1, size, file_.get()) != size) failed_ = true;
}

void GifWriter::put16(int value) {
    const std::uint8_t b[] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
    put(b, 2);
}

void GifWriter::addFrame(const std::uint32_t* pixels, int stride, int delay) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * stride);
        auto* out = frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        const int* bayer = kBayer[y & 3];
        for (int x = 0; x < width_; ++x) {
            const auto p = row[x];  // premultiplied: the colour as it shows over black
            // An ordered dither of about one palette step: smooth gradients without bands, and a pattern fixed
            // to the screen, so a pixel that does not change keeps its index from frame to frame.
            const int d = bayer[x & 3];
            out[x] = paletteIndex(dithered(static_cast<int>((p >> 16) & 0xFF), d * kDitherRed),
                                  dithered(static_cast<int>((p >> 8) & 0xFF), d * kDitherGreen),
                                  dithered(static_cast<int>(p & 0xFF), d * kDitherBlue));
        }
    }
    if (anyPending_ && frame == pending_) {
        pendingDelay_ += delay;
        return;
    }
    if (anyPending_) {
        writeFrame(pending_, anyShown_ ? &shown_ : nullptr, pendingDelay_);
        shown_.swap(pending_);
        anyShown_ = true;
    }
    pending_ = std::move(frame);
    pendingDelay_ = delay;
    anyPending_ = true;
}

void GifWriter::writeFrame(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>* previous, int delay) {
    int left = 0, top = 0, right = width_, bottom = height_;  // the changed rectangle [left, right) x [top, bottom)
    if (previous) {
        left = width_, top = height_, right = 0, bottom = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
                if (frame[i] == (*previous)[i]) continue;
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
        if (right == 0) left = top = 0, right = bottom = 1;  // nothing changed: a one-pixel transparent frame
    }
    const int w = right - left, h = bottom - top;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto i = static_cast<std::size_t>(y + top) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x + left);
            const bool same = previous && frame[i] == (*previous)[i];
            indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = same ? kTransparent : frame[i];
        }
    // A display time beyond one frame's limit goes on in transparent one-pixel frames.
    writeImage(left, top, w, h, indices, std::min(delay, kMaxDelay));
    for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay) writeImage(0, 0, 1, 1, {kTransparent}, std::min(delay, kMaxDelay));
}

void GifWriter::writeImage(int left, int top, int w, int h, const std::vector<std::uint8_t>& indices, int delay) {
    // Graphic control: keep the picture beneath (disposal 1), index 255 transparent.
    const std::uint8_t control[] = {0x21, 0xF9, 4, 0x05, static_cast<std::uint8_t>(delay & 0xFF),
                                    static_cast<std::uint8_t>(delay >> 8), kTransparent, 0};
    put(control, sizeof control);
    const std::uint8_t separator = 0x2C;
    put(&separator, 1);
    put16(left);
    put16(top);
    put16(w);
    put16(h);
    const std::uint8_t flags = 0, minCodeSize = kMinCodeSize;  // the global palette, not interlaced
    put(&flags, 1);
    put(&minCodeSize, 1);
    if (!encoder_) encoder_ = std::make_unique<LzwEncoder>();  // its 4 MiB dictionary serves every frame
    const auto data = encoder_->encode(indices);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const auto n = static_cast<std::uint8_t>(std::min<std::size_t>(255, data.size() - at));
        put(&n, 1);
        put(data.data() + at, n);
    }
    const std::uint8_t end = 0;
    put(&end, 1);
}

void GifWriter::finish() {
    if (!file_) return;
    if (anyPending_) writeFrame(pending_, anyShown_ ? &shown_ : nullptr, pendingDelay_);
    anyPending_ = false;
    const std::uint8_t trailer = 0x3B;
    put(&trailer, 1);
    const bool closedOk = std::fclose(file_.release()) == 0;
    if (failed_ || !closedOk) throw std::runtime_error("writing the animation failed");
}

}  // namespace cli
