#pragma once
// Drawing pictures known to be opaque (camera frames): their pixels replace what lies beneath instead of
// being blended over it. For opaque pixels the result is the same; pixman's SOURCE path for a bilinear-scaled
// ARGB32 picture is much faster than its OVER path (about 0.42 against 0.68 ms for a 640 x 480 frame filling
// 390 x 844 points).
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

namespace graphics {

// True when every pixel of `image` is opaque. Reads every pixel: for checks, not for every frame.
bool isOpaque(const Image& image);

// As Context::drawImageAspectFill. `image` must be opaque: a transparent pixel would punch through.
void drawOpaqueImageAspectFill(Context& context, const Image& image, Rect dest);

}  // namespace graphics
