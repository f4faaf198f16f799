#include "platform/graphics/ImageCompare.h"

#include <cstring>

namespace graphics {

bool samePixels(const Image& a, const Image& b) {
    if (&a == &b) return true;
    const int w = a.pixelWidth(), h = a.pixelHeight();
    if (w != b.pixelWidth() || h != b.pixelHeight() || a.scale() != b.scale()) return false;
    cairo_surface_t* sa = a.cairoSurface();
    cairo_surface_t* sb = b.cairoSurface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    const unsigned char* pa = cairo_image_surface_get_data(sa);
    const unsigned char* pb = cairo_image_surface_get_data(sb);
    if (!pa || !pb) return false;
    const int strideA = cairo_image_surface_get_stride(sa), strideB = cairo_image_surface_get_stride(sb);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        if (std::memcmp(pa + static_cast<std::ptrdiff_t>(y) * strideA, pb + static_cast<std::ptrdiff_t>(y) * strideB,
                        rowBytes) != 0)
            return false;
    return true;
}

}  // namespace graphics
