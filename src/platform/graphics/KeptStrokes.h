#pragma once
// Strokes drawn again and again with the same path and pen (the display tick's dashed marks come round every 30
// ticks) are composited from coverage kept from Cairo's own stroke, with the same bytes as cairo_stroke.
//
// The first time a stroke is seen, Cairo strokes it into an 8-bit coverage mask, from which the covered runs of
// each row are kept; the colour for each coverage comes from a table Cairo composited once. A few dozen strokes
// are kept per thread, the least recently used going first.
#include <cairo.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/DirtyRegion.h"

namespace graphics {

// Strokes the current path of `cr` in `color` (operator OVER) and empties the path, as cairo_stroke would, when
// the target is a plain ARGB32 image, the transform scales along the axes and moves by whole pixels, no clip is set and
// no pixel under the stroke has been drawn on (per `drawn`, which gets the pixels it sets). Returns false, having
// changed nothing, otherwise; the caller then strokes with Cairo. `stale`, when given, holds pixels an earlier picture
// left (logically transparent); the rows the stroke writes are reset first.
bool strokeFromKeptCoverage(cairo_t* cr, const Color& color, DirtyRegion& drawn, DirtyRegion* stale = nullptr);

// Forgets the kept strokes and colour tables of this thread.
void purgeKeptStrokes();

}  // namespace graphics
