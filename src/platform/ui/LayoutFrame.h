#pragma once
// A layout view's frame, given by its edges so that one layout fits every screen size. Each axis takes
// two of {start edge, size, end edge} (left/width/right, top/height/bottom), or a size alone (centred),
// or a size with a centre offset (centerX/centerY, from the parent's middle). Lengths are points, or a
// percentage of the parent's size along the axis with points added or taken away ("25%", "20% + 78").
#include "platform/graphics/Geometry.h"
#include "platform/ui/LayoutNode.h"

namespace ui::detail {

struct LayoutFrame {
    // Reads the frame object; throws LayoutError for keys that do not fix both axes.
    static LayoutFrame read(LayoutNode& frame);
    // The frame in a parent of `parent` size; throws LayoutError (at `place`) for a negative size.
    graphics::Rect resolve(graphics::Size parent, const LayoutNode& at) const;
    // Autoresizing flags that keep the given edges when the parent changes size.
    unsigned autoresizingMask() const;

    struct Length {
        double percent = 0, points = 0;
        bool relative = false;  // has a percentage
        double in(double parentLength) const { return percent / 100 * parentLength + points; }
    };
    struct Axis {
        std::optional<Length> start, size, end, centre;
        bool anyPercent() const;
    };
    Axis horizontal, vertical;
};

}  // namespace ui::detail
