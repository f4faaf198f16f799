// Filling a run of pixels: short runs are stored without a loop and longer ones four at a time with a last
// store that overlaps the one before, so every length must set exactly its own pixels.
#include "platform/graphics/PixelFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PixelFill, EveryLengthSetsExactlyItsOwnPixels) {
    constexpr std::uint32_t kGuard = 0xdeadbeefu;
    for (const std::uint32_t value : {0u, 0x80402010u}) {
        for (int count = -1; count <= 80; ++count) {
            for (int offset = 0; offset < 4; ++offset) {  // unaligned starts too
                std::vector<std::uint32_t> pixels(100, kGuard);
                graphics::fillPixels(pixels.data() + 8 + offset, count, value);
                for (int i = 0; i < static_cast<int>(pixels.size()); ++i) {
                    const bool inside = i >= 8 + offset && i < 8 + offset + count;
                    ASSERT_EQ(pixels[static_cast<std::size_t>(i)], inside ? value : kGuard)
                        << "value " << value << ", count " << count << ", offset " << offset << ", pixel " << i;
                }
            }
        }
    }
}

}  // namespace
