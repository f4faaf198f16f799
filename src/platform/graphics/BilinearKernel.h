#pragma once
// pixman's bilinear sampling of a padded premultiplied ARGB32 picture, written to device pixels with the SOURCE
// or OVER operator, for transforms that scale along the axes or turn by a quarter. Every sample is pixman's: the
// position of a pixel's centre through the 16.16 transform (rounded half up), 7-bit weights from the fraction,
// the four products summed whole and cut by 14 bits; OVER with pixman's rounding and saturation.
//
// Each device row samples between two lines of the picture (two rows, or two columns for a quarter turn) with
// one weight, so each line is first interpolated along the row once and kept while the next rows share it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace graphics::bilinear {

using Fixed = std::int32_t;  // 16.16

struct Box {
    int x0, y0, x1, y1;  // device pixels, end exclusive
};

// Device pixel (x, y) samples the picture at m * (x + ix + 0.5, y + iy + 0.5, 1).
struct Transform {
    Fixed m[2][3];
    int ix, iy;
};

struct Picture {
    const std::uint8_t* pixels;
    int width, height, stride;
};

struct Target {
    std::uint8_t* pixels;
    int stride;
};

enum class Operator { source, over };

// Draws every box (disjoint, within the target). False, having drawn nothing, for a transform that neither
// scales along the axes nor turns by a quarter. With OVER, `alpha` below 255 scales each sample first, as pixman's
// constant mask does (each channel times alpha / 255, rounded).
bool compose(const Picture& from, const Transform& transform, const Target& to, const std::vector<Box>& boxes,
             Operator op, std::uint8_t alpha = 255);

// Whether every device pixel of `box` samples only clear picture pixels (it then draws nothing with OVER), for a
// transform along the axes; false for any other.
bool samplesClear(const Picture& from, const Transform& transform, const Box& box);

// pixman's OVER of `n` premultiplied pixels onto the row at `out` (ARGB32 in memory order), with its rounding and
// saturation; clear pixels leave the row as it is.
void overRow(const std::uint32_t* source, std::size_t n, std::uint8_t* out);

// Whether compose may use the AVX2 loops where the processor has them (it does unless told otherwise): tests turn
// them off to check the SSE2 and portable loops on the same cases.
void allowAvx2(bool allowed);

}  // namespace graphics::bilinear
