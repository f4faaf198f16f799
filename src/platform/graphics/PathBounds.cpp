#include "platform/graphics/PathBounds.h"

#include <algorithm>

namespace graphics {

PathBounds boundsOf(const cairo_path_t& path) {
    PathBounds bounds;
    bool open = false;  // a box for the current sub-path exists
    double lastX = 0, lastY = 0, startX = 0, startY = 0;
    auto include = [&](double x, double y) {
        if (!open) {
            bounds.subpaths.push_back({x, y, x, y});
            open = true;
            return;
        }
        BoundsBox& b = bounds.subpaths.back();
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    };
    auto segmentTo = [&](double x, double y) {
        if (x != lastX && y != lastY) bounds.rectilinear = false;
        include(x, y);
        lastX = x, lastY = y;
    };
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t* d = &path.data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                open = false;
                include(d[1].point.x, d[1].point.y);
                lastX = startX = d[1].point.x, lastY = startY = d[1].point.y;
                break;
            case CAIRO_PATH_LINE_TO: segmentTo(d[1].point.x, d[1].point.y); break;
            case CAIRO_PATH_CURVE_TO:
                bounds.rectilinear = false;
                include(d[1].point.x, d[1].point.y);
                include(d[2].point.x, d[2].point.y);
                segmentTo(d[3].point.x, d[3].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH: segmentTo(startX, startY); break;
        }
    }
    return bounds;
}

}  // namespace graphics
