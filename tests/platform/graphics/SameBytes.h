#pragma once
// Byte-for-byte comparison of pictures, reporting the first pixel that differs.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

namespace same_bytes {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

inline Picture pictureOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    Picture p{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), {}};
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.pixels.data() + static_cast<std::ptrdiff_t>(y) * p.width,
                    data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(p.width) * 4);
    return p;
}

// Every channel of every pixel within `tolerance` of the wanted one (0: the same bytes).
inline ::testing::AssertionResult same(const Picture& got, const Picture& want, int tolerance = 0) {
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure()
               << "size " << got.width << "x" << got.height << ", want " << want.width << "x" << want.height;
    auto near = [tolerance](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
            if (d > tolerance || d < -tolerance) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        if (got.pixels[i] == want.pixels[i] || (tolerance > 0 && near(got.pixels[i], want.pixels[i]))) continue;
        std::ostringstream message;
        message << "pixel (" << i % static_cast<std::size_t>(got.width) << ", "
                << i / static_cast<std::size_t>(got.width) << ") is 0x" << std::hex << got.pixels[i] << ", want 0x"
                << want.pixels[i];
        return ::testing::AssertionFailure() << message.str();
    }
    return ::testing::AssertionSuccess();
}

using Drawing = std::function<void(graphics::Context&)>;

// Drawn the plain way: a context over a new surface of its own, which knows nothing of the surface's pixels and
// so hands every call straight to Cairo.
inline Picture drawnByCairo(int width, int height, bool opaque, const Drawing& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (opaque) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    {
        graphics::Context context(surface);
        draw(context);
    }
    Picture p = pictureOf(surface);
    cairo_surface_destroy(surface);
    return p;
}

// Drawn in an image context at scale 1, the way the app draws.
inline Picture drawnInImageContext(int width, int height, bool opaque, const Drawing& draw) {
    graphics::ImageContext ctx(graphics::Size{static_cast<float>(width), static_cast<float>(height)}, opaque, 1.0);
    draw(ctx.context());
    return pictureOf(ctx.image()->cairoSurface());
}

}  // namespace same_bytes
