#pragma once
// A drawing kept as the pixels it gives on a clear screen, and drawn again over whatever lies beneath by pixman's
// OVER of those pixels alone. For a drawing that reaches each pixel through one OVER of its own (a solid fill or a
// picture through a coverage mask or a clip, a stroke, a picture copied or scaled) that is the same bytes as drawing
// it there again, without rasterising its path, its clip or its text: what a layer that stays the same costs over a
// backdrop that changes every frame (the camera).
//
// Main thread only.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/Geometry.h"

namespace graphics {
class Context;
}

namespace ui::compositing {

class KeptDrawing {
public:
    // Draws `draw` onto a clear picture of the screen (`screen` points at `scale`), through `transforms` applied in
    // turn as the screen applies them, and keeps what lands in `box` (device pixels, within the screen), which must
    // hold everything it draws.
    static KeptDrawing capture(graphics::Size screen, double scale,
                               const std::vector<graphics::AffineTransform>& transforms, graphics::PixelBox box,
                               const std::function<void(graphics::Context&)>& draw);

    // OVER onto the ARGB32 image surface `target`, within `clip` (device boxes; nullptr: everywhere).
    void composite(cairo_surface_t* target, const std::vector<graphics::PixelBox>* clip) const;

private:
    struct Run {
        int y, x0, x1;   // the pixels [x0, x1) of row y
        std::size_t at;  // where they start in pixels_
    };
    graphics::PixelBox box_;
    std::vector<Run> runs_;  // row by row; what lies between them is clear
    std::vector<std::uint32_t> pixels_;
};

}  // namespace ui::compositing
