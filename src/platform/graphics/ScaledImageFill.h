#pragma once
// Filling a box with a scaled picture without going through pixman, to the same bytes Cairo gives.
//
// Covered: the current path is one box on whole device pixels; the source is a padded ARGB32 image pattern with
// the bilinear filter whose mapping from device pixels to picture pixels, as pixman holds it, scales along the
// axes (either sign) or turns by a quarter; the operator is SOURCE or OVER; the clip is whole-pixel rectangles
// (or none); the target is an ARGB32 image surface without a device transform, drawn directly (no group).
// The sample positions, 7-bit weights and rounding are pixman's, the fixed-point mapping Cairo's own
// conversion of the pattern matrix (including its correction at the centre of the drawn area).
#include <cairo.h>

#include "platform/graphics/BilinearKernel.h"

namespace graphics {

// Fills and clears the current path as cairo_fill would, when covered; otherwise returns false having changed
// nothing (the caller then fills through Cairo).
bool fillWithScaledImage(cairo_t* cr);

// Paints the source at `alpha` through the current path, one axis-aligned box with edges anywhere, as cairo_clip
// and then cairo_paint_with_alpha would, and clears the path; returns false having changed nothing where not
// covered. Covered: OVER of the source above, an alpha between 0 and 1, no other clip within the box's pixels, and
// a picture that is clear wherever the pixels the box's edges cut into sample it (as a word's picture is at its
// margins), so that only the wholly covered pixels draw.
bool paintBoxWithAlpha(cairo_t* cr, double alpha);

// The source of `cr` as the pictures above take it (a padded ARGB32 image pattern, bilinear, drawn onto an ARGB32
// image target without a device transform or group) and pixman's transform for device pixels, as Cairo makes it
// for a composite centred on (xc, yc) under the current transform, turned or not; false for any other source.
bool pictureSource(cairo_t* cr, double xc, double yc, bilinear::Picture& picture, bilinear::Transform& transform);

// cairo_fill, through fillWithScaledImage where it covers the fill.
void fillScaledImage(cairo_t* cr);

}  // namespace graphics
