// Any bytes are read as a CAF or WAV file's layout or refused; a layout read keeps its frames inside the file,
// and decoding them gives one sample per frame without reading past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/audio/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    const audio::ByteReader read = [bytes, size](std::uint64_t offset, std::span<std::byte> out) {
        if (offset > size || out.size() > size - offset) return false;
        std::memcpy(out.data(), bytes + offset, out.size());
        return true;
    };
    const auto layout = audio::readPcmLayout(read, size);
    if (!layout) return 0;
    const std::uint64_t dataBytes = layout->frames * layout->bytesPerFrame();
    if (layout->frames == 0 || layout->dataOffset > size || dataBytes > size - layout->dataOffset) std::abort();
    const auto mono = audio::decodeMono(*layout, std::span(bytes + layout->dataOffset, dataBytes));
    if (mono.size() != layout->frames) std::abort();
    return 0;
}
