#pragma once
// The blurred alpha mask of a picture, for drop shadows: three box blurs approximating a Gaussian.
#include "platform/graphics/CairoHandles.h"

namespace graphics {

struct ShadowMask {
    SurfaceHandle mask;  // A8, the source's size plus `padding` pixels on every side
    int padding = 0;
};

// The Gaussian's sigma is in pixels of `source` (ARGB32 or A8). Sigma 0 gives the alpha unblurred.
ShadowMask blurredAlpha(cairo_surface_t* source, double sigma);

// The three box widths whose successive application approximates a Gaussian of `sigma` (the CSS filter recipe).
struct BoxWidths {
    int width[3];
    int offset[3];  // where each box is centred: 0 centred, -1 shifted left for even widths
};
BoxWidths boxWidthsForSigma(double sigma);

}  // namespace graphics
