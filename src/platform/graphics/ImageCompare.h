#pragma once
// Comparing pictures pixel for pixel, for caches that keep derived pictures (blurred shadows) while the
// picture they came from stays the same.
#include "platform/graphics/Image.h"

namespace graphics {

// True when both images have the same pixel size and scale and the same premultiplied pixels.
bool samePixels(const Image& a, const Image& b);

}  // namespace graphics
