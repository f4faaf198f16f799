#pragma once
// Bounding boxes of the pieces of a Cairo path, for knowing which pixels a fill or a stroke can touch.
#include <cairo.h>

#include <vector>

namespace graphics {

struct BoundsBox {
    double x0, y0, x1, y1;
};

struct PathBounds {
    std::vector<BoundsBox> subpaths;  // one box per sub-path, curve control points included
    bool rectilinear = true;          // every segment horizontal or vertical, no curves
};

// In the path's own coordinates. A fill touches nothing outside the boxes; a stroke nothing outside them grown
// by its pen.
PathBounds boundsOf(const cairo_path_t& path);

}  // namespace graphics
