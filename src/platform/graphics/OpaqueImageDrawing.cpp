#include "platform/graphics/OpaqueImageDrawing.h"

#include <cstdint>
#include <cstring>

namespace graphics {

bool isOpaque(const Image& image) {
    cairo_surface_t* s = image.cairoSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return false;
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.pixelHeight(); ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
            if ((argb >> 24) != 0xff) return false;
        }
    }
    return true;
}

void drawOpaqueImageAspectFill(Context& context, const Image& image, Rect dest) {
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    context.drawImageAspectFill(image, dest);  // keeps the operator: it saves and restores around its own drawing
    cairo_restore(cr);
}

}  // namespace graphics
