#include "platform/audio/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/foundation/FileDescriptor.h"

namespace audio {
namespace {

constexpr int kMaxChannels = 64;
constexpr double kMaxSampleRate = 1'000'000;

std::uint64_t bigEndian(std::span<const std::byte> bytes) {
    std::uint64_t value = 0;
    for (std::byte b : bytes) value = value << 8 | std::to_integer<std::uint64_t>(b);
    return value;
}

std::uint64_t littleEndian(std::span<const std::byte> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | std::to_integer<std::uint64_t>(bytes[i]);
    return value;
}

// The float whose bits these are (std::bit_cast, which the browser build's library lacks).
template <class Float, class Bits>
Float withBits(Bits bits) {
    static_assert(sizeof(Float) == sizeof(Bits));
    Float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool sameTag(std::span<const std::byte> bytes, const char (&tag)[5]) { return std::memcmp(bytes.data(), tag, 4) == 0; }

// The frames that fit in `dataSize` bytes from `offset`, cut at the file's end; false when not one does.
bool placeFrames(PcmLayout& layout, std::uint64_t offset, std::uint64_t dataSize, std::uint64_t fileSize) {
    if (offset > fileSize) return false;
    dataSize = std::min(dataSize, fileSize - offset);
    layout.dataOffset = offset;
    layout.frames = dataSize / layout.bytesPerFrame();
    return layout.frames > 0;
}

bool validRate(double rate) {
    return std::isfinite(rate) && rate >= 1 && rate <= kMaxSampleRate && rate == std::floor(rate);
}

// CAF: "caff", version 1, then chunks of a four-letter type and a 64-bit size, all big-endian. "desc" describes
// the coding; "data" holds a 32-bit edit count and the frames, its size -1 when it runs to the end of the file.
std::optional<PcmLayout> readCaf(const ByteReader& read, std::uint64_t size) {
    constexpr std::uint32_t kLinearPcm = 0x6C70636D;  // 'lpcm'
    constexpr std::uint32_t kIsFloat = 1, kIsLittleEndian = 2;
    std::optional<PcmLayout> layout;
    for (std::uint64_t at = 8; at + 12 <= size;) {
        std::array<std::byte, 12> header;
        if (!read(at, header)) return std::nullopt;
        const std::uint64_t chunkSize = bigEndian(std::span(header).subspan(4, 8));
        const std::uint64_t body = at + 12;
        if (sameTag(header, "desc")) {
            std::array<std::byte, 32> desc;
            if (chunkSize < desc.size() || !read(body, desc)) return std::nullopt;
            const double rate = withBits<double>(bigEndian(std::span(desc).first(8)));
            const auto field = [&desc](int i) {
                return static_cast<std::uint32_t>(bigEndian(std::span(desc).subspan(8 + 4 * i, 4)));
            };
            const std::uint32_t format = field(0), flags = field(1), bytesPerPacket = field(2),
                                framesPerPacket = field(3);
            const std::uint32_t channels = field(4), bits = field(5);
            if (format != kLinearPcm || !validRate(rate) || framesPerPacket != 1 || channels < 1 ||
                channels > kMaxChannels)
                return std::nullopt;
            const bool isFloat = flags & kIsFloat;
            if (isFloat ? bits != 32 && bits != 64 : bits < 8 || bits > 32 || bits % 8 != 0) return std::nullopt;
            PcmLayout l;
            l.sampleRate = static_cast<int>(rate);
            l.channels = static_cast<int>(channels);
            l.bytesPerSample = static_cast<int>(bits / 8);
            l.coding = isFloat ? PcmLayout::Coding::Float : PcmLayout::Coding::SignedInteger;
            l.bigEndian = !(flags & kIsLittleEndian);
            if (bytesPerPacket != l.bytesPerFrame()) return std::nullopt;
            layout = l;
        } else if (sameTag(header, "data")) {
            // The frames follow the description; the edit count is of no use here.
            constexpr std::uint64_t kEditCount = 4, kToTheEnd = ~std::uint64_t{0};
            if (!layout || (chunkSize != kToTheEnd && chunkSize < kEditCount)) return std::nullopt;
            const std::uint64_t dataSize = chunkSize == kToTheEnd ? size : chunkSize - kEditCount;
            if (!placeFrames(*layout, body + kEditCount, dataSize, size)) return std::nullopt;
            return layout;
        }
        if (chunkSize > size - body) return std::nullopt;
        at = body + chunkSize;
    }
    return std::nullopt;
}

// WAV: "RIFF", a size, "WAVE", then chunks of a four-letter type and a 32-bit size (padded to even), all
// little-endian. "fmt " gives the coding (PCM, IEEE float, or either inside the extensible form); "data" the frames.
std::optional<PcmLayout> readWav(const ByteReader& read, std::uint64_t size) {
    constexpr std::uint64_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
    std::optional<PcmLayout> layout;
    for (std::uint64_t at = 12; at + 8 <= size;) {
        std::array<std::byte, 8> header;
        if (!read(at, header)) return std::nullopt;
        const std::uint64_t chunkSize = littleEndian(std::span(header).subspan(4, 4));
        const std::uint64_t body = at + 8;
        if (sameTag(header, "fmt ")) {
            std::array<std::byte, 26> fmt{};
            if (chunkSize < 16 || !read(body, std::span(fmt).first(chunkSize >= fmt.size() ? fmt.size() : 16)))
                return std::nullopt;
            const auto field = [&fmt](int offset, int bytes) {
                return littleEndian(std::span(fmt).subspan(offset, bytes));
            };
            std::uint64_t tag = field(0, 2);
            const std::uint64_t channels = field(2, 2), rate = field(4, 4), blockAlign = field(12, 2);
            const std::uint64_t bits = field(14, 2);
            if (tag == kExtensible) {
                // The sub-format's GUID begins with the plain format's tag.
                if (chunkSize < fmt.size()) return std::nullopt;
                tag = field(24, 2);
            }
            if ((tag != kPcm && tag != kFloat) || channels < 1 || channels > kMaxChannels ||
                !validRate(static_cast<double>(rate)))
                return std::nullopt;
            // The container's width counts, whatever the valid bits within it.
            const std::uint64_t bytes = blockAlign / channels;
            if (bytes * channels != blockAlign || bits < 1 || bits > bytes * 8) return std::nullopt;
            if (tag == kFloat ? bytes != 4 && bytes != 8 : bytes < 1 || bytes > 4) return std::nullopt;
            PcmLayout l;
            l.sampleRate = static_cast<int>(rate);
            l.channels = static_cast<int>(channels);
            l.bytesPerSample = static_cast<int>(bytes);
            l.coding = tag == kFloat ? PcmLayout::Coding::Float
                       : bytes == 1  ? PcmLayout::Coding::UnsignedInteger
                                     : PcmLayout::Coding::SignedInteger;
            layout = l;
        } else if (sameTag(header, "data")) {
            if (!layout || !placeFrames(*layout, body, chunkSize, size)) return std::nullopt;
            return layout;
        }
        const std::uint64_t padded = chunkSize + (chunkSize & 1);
        if (padded > size - body) return std::nullopt;
        at = body + padded;
    }
    return std::nullopt;
}

float sampleAt(const PcmLayout& layout, const std::byte* p) {
    const auto bytes = std::span(p, static_cast<std::size_t>(layout.bytesPerSample));
    const std::uint64_t raw = layout.bigEndian ? bigEndian(bytes) : littleEndian(bytes);
    const int bits = layout.bytesPerSample * 8;
    switch (layout.coding) {
        case PcmLayout::Coding::Float:
            return bits == 32 ? withBits<float>(static_cast<std::uint32_t>(raw))
                              : static_cast<float>(withBits<double>(raw));
        case PcmLayout::Coding::UnsignedInteger:
            return static_cast<float>(static_cast<std::int64_t>(raw) - (std::int64_t{1} << (bits - 1))) *
                   (1.0f / static_cast<float>(std::int64_t{1} << (bits - 1)));
        case PcmLayout::Coding::SignedInteger: break;
    }
    // Sign-extend from the sample's width.
    const std::int64_t value = static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits);
    return static_cast<float>(value) * (1.0f / static_cast<float>(std::int64_t{1} << (bits - 1)));
}

}  // namespace

std::optional<PcmLayout> readPcmLayout(const ByteReader& read, std::uint64_t size) {
    std::array<std::byte, 12> magic;
    if (size < magic.size() || !read(0, magic)) return std::nullopt;
    if (sameTag(magic, "caff") && bigEndian(std::span(magic).subspan(4, 2)) == 1) return readCaf(read, size);
    if (sameTag(magic, "RIFF") && sameTag(std::span(magic).subspan(8, 4), "WAVE")) return readWav(read, size);
    return std::nullopt;
}

std::vector<float> decodeMono(const PcmLayout& layout, std::span<const std::byte> data) {
    const std::uint64_t frameBytes = layout.bytesPerFrame();
    if (frameBytes == 0) return {};
    std::vector<float> samples(data.size() / frameBytes);
    const auto channels = static_cast<std::size_t>(layout.channels);
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        const std::byte* p = data.data() + frame * frameBytes;
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += sampleAt(layout, p + c * static_cast<std::size_t>(layout.bytesPerSample));
        samples[frame] = sum / static_cast<float>(channels);
    }
    return samples;
}

namespace {

// A sound file opened for reading, with its layout when it is a regular file (never blocking on a FIFO or a
// device) that this reader takes, whose samples are no more than any system sound's.
class OpenSound {
public:
    explicit OpenSound(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        constexpr std::uint64_t kMaxDataBytes = 64 << 20;
        struct stat status {};
        if (fd_.get() < 0 || ::fstat(fd_.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
        layout_ = readPcmLayout(reader(), static_cast<std::uint64_t>(status.st_size));
        if (layout_ && layout_->frames * layout_->bytesPerFrame() > kMaxDataBytes) layout_.reset();
    }

    const std::optional<PcmLayout>& layout() const { return layout_; }

    ByteReader reader() const {
        return [fd = fd_.get()](std::uint64_t offset, std::span<std::byte> out) {
            for (std::size_t done = 0; done < out.size();) {
                const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                done += static_cast<std::size_t>(n);
            }
            return true;
        };
    }

private:
    foundation::FileDescriptor fd_;
    std::optional<PcmLayout> layout_;
};

}  // namespace

std::optional<PcmLayout> readPcmLayout(const std::filesystem::path& file) { return OpenSound(file).layout(); }

std::optional<MonoSound> readMonoSound(const std::filesystem::path& file) {
    const OpenSound sound(file);
    const auto& layout = sound.layout();
    if (!layout) return std::nullopt;
    std::vector<std::byte> data(static_cast<std::size_t>(layout->frames * layout->bytesPerFrame()));
    if (!sound.reader()(layout->dataOffset, data)) return std::nullopt;
    return MonoSound{decodeMono(*layout, data), layout->sampleRate};
}

}  // namespace audio
