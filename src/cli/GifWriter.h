#pragma once
// An animated GIF89a written frame by frame, with a fixed palette (a 6 x 6 x 6 colour cube and a ramp
// of greys, ordered-dithered) so no frame needs a palette of its own. Only what changed since the
// previous frame is written, with the unchanged pixels transparent; a pixel whose colour moved only a
// little keeps what it shows until it holds still (then it is drawn for its own colour, so a still picture
// converges to the true one), and a frame equal to the one before only lengthens that one's display
// time: a phone screen that mostly stands still costs little. The animation loops for ever.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace cli {

class LzwEncoder;

class GifWriter {
public:
    // Opens `path` for writing; throws std::runtime_error when it cannot.
    GifWriter(const std::filesystem::path& path, int width, int height);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // One frame of premultiplied native-endian ARGB32 pixels (Cairo's layout; `stride` in bytes), shown
    // for `delay` hundredths of a second. Transparent parts show as black.
    void addFrame(const std::uint32_t* pixels, int stride, int delay);
    // Writes the last frame and the trailer, and closes the file; throws when writing failed.
    void finish();

    // The widest loops used where the processor has them (for tests: each must write the bytes that the portable
    // ones, SSE2 and one by one, write).
    enum class Loops { Portable, Avx2, Avx512 };
    void useLoopsUpTo(Loops widest) { widest_ = widest; }

    int width() const { return width_; }
    int height() const { return height_; }

    // The palette index nearest a colour, the index a pixel gets with the dither threshold (-15 to 15) of
    // its place, and the colour of an index (0xRRGGBB); index 255 is transparent.
    static std::uint8_t paletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static std::uint8_t ditheredIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b, int threshold);
    static std::uint32_t paletteColor(std::uint8_t index);
    static constexpr std::uint8_t kTransparent = 255;

private:
    struct FileClose {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void writeFrame(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>* previous, int delay);
    void writeImage(int left, int top, int w, int h, const std::vector<std::uint8_t>& indices, int delay);
    void put(const void* data, std::size_t size);
    void put16(int value);

    std::unique_ptr<std::FILE, FileClose> file_;
    std::unique_ptr<LzwEncoder> encoder_;
    int width_, height_;
    std::vector<std::uint8_t> shown_;       // the picture as the frames written so far leave it
    std::vector<std::uint8_t> pending_;     // the latest frame, written once a different one arrives
    std::vector<std::uint8_t> spare_;       // storage for the next frame
    std::vector<std::uint8_t> indices_;     // the changed rectangle as written
    std::vector<std::uint32_t> reference_;  // each pixel's colour when its index in pending_ was chosen
    std::vector<std::uint32_t> last_;       // each pixel's colour in the latest frame
    int pendingDelay_ = 0;
    bool anyShown_ = false, anyPending_ = false, failed_ = false;
    Loops widest_ = Loops::Avx512;
};

}  // namespace cli
