#pragma once
// Reading sound files of linear PCM: CAF (Core Audio Format) and WAV (RIFF WAVE), integer samples of 8 to 32
// bits or floating-point ones of 32 or 64, either byte order, any number of channels. Compressed codings are
// not read. The header is read on its own, so a file can be checked without its samples being decoded.
//
// Samples become floats the usual way: an integer of n bits is divided by 2^(n-1) (8-bit WAV is unsigned,
// offset by 128), floats are taken as they are.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace audio {

// Where a file's samples lie and how they are coded.
struct PcmLayout {
    enum class Coding { SignedInteger, UnsignedInteger, Float };
    int sampleRate = 0;
    int channels = 0;
    int bytesPerSample = 0;  // 1 to 4 for integers, 4 or 8 for floats
    Coding coding = Coding::SignedInteger;
    bool bigEndian = false;
    std::uint64_t dataOffset = 0;  // the first frame's byte in the file
    std::uint64_t frames = 0;      // whole frames inside the file, at least 1

    std::uint64_t bytesPerFrame() const {
        return static_cast<std::uint64_t>(bytesPerSample) * static_cast<std::uint64_t>(channels);
    }
};

// Fills `out` with the file's bytes from `offset`; false when the file ends first.
using ByteReader = std::function<bool(std::uint64_t offset, std::span<std::byte> out)>;

// The layout of a CAF or WAV file of `size` bytes, or nothing when it is neither, is coded otherwise, or
// holds no whole frame.
std::optional<PcmLayout> readPcmLayout(const ByteReader& read, std::uint64_t size);

// The frames of `data` (whole frames as `layout` codes them), each the mean of its channels.
std::vector<float> decodeMono(const PcmLayout& layout, std::span<const std::byte> data);

// The file's layout, from its header only.
std::optional<PcmLayout> readPcmLayout(const std::filesystem::path& file);

// The file's frames mixed down to mono, with its layout; nothing when it cannot be read.
struct MonoSound {
    std::vector<float> samples;
    int sampleRate = 0;
};
std::optional<MonoSound> readMonoSound(const std::filesystem::path& file);

}  // namespace audio
