#pragma once
// A rectangle filled with the current source under a transform that turns it (not axis-aligned: a view
// rotated by its transform), drawn in one composite instead of Cairo's composite per span of every row.
//
// The same bytes as cairo_fill of that rectangle: the rectangle's coverage is rasterised by Cairo itself, into a
// mask of the device box it touches (the box Cairo works out for the fill, from the path in its fixed point);
// the source is then composited through the mask over that box. The source's sampling is set up from the same
// box, so every pixel samples the source where the fill would. A padded bilinear picture (the one source drawn
// this way) is composited here with pixman's arithmetic; any other source through Cairo's mask.
#include <cairo.h>

#include "platform/graphics/Geometry.h"

namespace graphics {

// Fills `rect` (user space of `cr`, its current transform) with `cr`'s current source, OVER, as cairo_fill
// would. Returns false, having drawn nothing, where that sameness is not known: an axis-aligned transform
// (Cairo composites such a box in one go already), another operator, a target that is not a plain image surface
// or has a group pushed, a device box not wholly inside the target, or a clip that is not whole pixels holding the
// box in one rectangle.
bool fillTurnedRectangle(cairo_t* cr, Rect rect);

// Whether the composite may take eight pixels at a time with AVX2 where the processor has it (it does unless told
// otherwise): tests turn it off to check the pixel-at-a-time loop on the same cases.
void allowTurnedAvx2(bool allowed);

}  // namespace graphics
