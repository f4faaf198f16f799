#pragma once
// A faster way to paint a vertical linear gradient through a clip path onto transparent pixels, giving the
// same bytes as Cairo's clip and paint.
//
// Onto transparent pixels, Cairo's result at a pixel depends only on the gradient's colour for the pixel's row
// and on the path's coverage of the pixel. So the coverage is rasterised by Cairo (into an A8 mask, the same
// rasteriser the clip uses), and the result for every (row, coverage) pair is looked up in a table that Cairo
// itself composited once: the gradient through a mask holding every coverage 0..255 on every row. What costs
// Cairo a compositing call per row (in pixman's floating-point path) becomes one table look-up per pixel.
//
// The table is built the second time the same gradient is painted on a buffer of the same height, so a
// picture drawn once costs no more than before. Tables are kept per thread.
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/TwoEdgeCoverage.h"

namespace graphics {

// A clip path as Cairo's clip would take it: the path in user space of `ctm`, and the rasterising settings.
struct ClipPath {
    const cairo_path_t* path = nullptr;
    cairo_matrix_t ctm{};
    double tolerance = 0.1;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
};

// What the last two-edge paint wrote into a buffer, kept with the buffer. The same shape in the same gradient
// painted into it again (a display tick redrawing an unchanged road), while those pixels are still as it left
// them, rewrites none of them; a shape moved a little (the road swinging) rewrites only the edges and what the
// inside gained. The drawing context forgets it whenever it draws into the buffer any other way;
// pixels reset since (no longer stale) are noticed at the next paint. It describes the buffer's last picture
// only: a picture that does not paint the shape again ends it (the stale pixels it hands on are that picture's).
struct PaintedShape {
    struct Span {
        int y, x0, x1;           // the pixels written
        int insideX0, insideX1;  // those of them in the row's inside colour
        std::uint8_t inside;     // its coverage
    };
    bool valid = false;
    bool thisPicture = false;  // painted (or found still painted) by the picture being drawn
    FixedLine left{}, right{};
    std::uint64_t table = 0;  // whose colours
    std::vector<Span> rows;
    void forget() { valid = false; }
    void endPicture() {
        valid = valid && thisPicture;
        thisPicture = false;
    }
};

// Paints `gradient` (a linear gradient set as source under `gradientCtm`, with the OVER operator) onto
// `target` (ARGB32) through `clip`, as cairo_clip then cairo_paint would, when every pixel the clip may cover
// is still transparent: nowhere `drawn` has been drawn on. Adds the pixels it sets to `drawn`. Returns false,
// having drawn nothing, when the picture is not one this path reproduces exactly (a gradient that is not
// vertical in device space, a transform that rotates or shears, pixels already drawn on, or a
// gradient seen for the first time); the caller then paints with Cairo.
// `stale`, when given, holds pixels an earlier picture left (logically transparent): they are reset before any
// is read or kept, and simply overwritten where the gradient's rows are written. `painted`, when given, is the
// buffer's record of its last two-edge paint.
bool paintVerticalGradientThroughClip(cairo_surface_t* target, const ClipPath& clip, cairo_pattern_t* gradient,
                                      const cairo_matrix_t& gradientCtm, DirtyRegion& drawn,
                                      DirtyRegion* stale = nullptr, PaintedShape* painted = nullptr);

// A transform that only moves by whole pixels: under it kept coverage moves with the picture unchanged.
bool isWholePixelTranslation(const cairo_matrix_t& m);
// A transform that scales along the axes, by positive factors, and moves (an image context at a screen's scale):
// under it a vertical gradient stays vertical, and a path's device coordinates come back from its user ones.
bool isAxisAlignedScaling(const cairo_matrix_t& m);
// An ARGB32 image surface with no device offset or scale: the fast paths write its pixels directly.
bool plainImageTarget(cairo_surface_t* target);

// Forgets the tables and the coverage buffer of this thread.
void purgeVerticalGradientTables();

}  // namespace graphics
