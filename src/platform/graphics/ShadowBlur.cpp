#include "platform/graphics/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace graphics {

BoxWidths boxWidthsForSigma(double sigma) {
    // d = floor(sigma * 3 * sqrt(2 pi) / 4 + 0.5); odd d: three centred boxes of d; even d: two boxes of d,
    // the first shifted left, the second right, and a centred one of d + 1.
    const int d =
        std::max(0, static_cast<int>(std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5)));
    if (d % 2 == 1) return {{d, d, d}, {0, 0, 0}};
    return {{d, d, d + 1}, {-1, 1, 0}};
}

namespace {

// One box pass over `count` samples spaced `step` apart, from `in` into `out`. A box of width w covers
// [i - w/2 + shift, i - w/2 + shift + w); for even widths `shift` picks the side of the extra sample.
void boxPass(const std::uint8_t* in, std::uint8_t* out, int count, std::ptrdiff_t step, int width, int offset) {
    if (width <= 1) {
        for (int i = 0; i < count; ++i) out[i * step] = in[i * step];
        return;
    }
    const int left = width / 2 - (offset > 0 && width % 2 == 0 ? 1 : 0);
    const int right = width - 1 - left;
    std::uint32_t sum = 0;
    auto at = [&](int i) -> std::uint32_t { return i >= 0 && i < count ? in[i * step] : 0; };
    for (int i = -left; i <= right; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
        out[i * step] = static_cast<std::uint8_t>((sum + static_cast<std::uint32_t>(width) / 2) /
                                                  static_cast<std::uint32_t>(width));
        sum += at(i + right + 1);
        sum -= at(i - left);
    }
}

}  // namespace

ShadowMask blurredAlpha(cairo_surface_t* source, double sigma) {
    const BoxWidths boxes = boxWidthsForSigma(sigma);
    const int padding = (boxes.width[0] + boxes.width[1] + boxes.width[2]) / 2 + 1;
    const int srcW = cairo_image_surface_get_width(source), srcH = cairo_image_surface_get_height(source);
    const int w = srcW + 2 * padding, h = srcH + 2 * padding;

    SurfaceHandle mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return {};
    {
        CairoHandle cr(cairo_create(mask.get()));
        cairo_set_source_surface(cr.get(), source, padding, padding);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(mask.get());
    std::uint8_t* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());

    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::max(w, h)));
    std::vector<std::uint8_t> line(scratch.size());
    auto blurLine = [&](std::uint8_t* start, int count, std::ptrdiff_t step) {
        for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = start[i * step];
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(line.data(), scratch.data(), count, 1, boxes.width[pass], boxes.offset[pass]);
            std::swap(line, scratch);
        }
        for (int i = 0; i < count; ++i) start[i * step] = line[static_cast<std::size_t>(i)];
    };
    for (int y = 0; y < h; ++y) blurLine(data + static_cast<std::ptrdiff_t>(y) * stride, w, 1);
    for (int x = 0; x < w; ++x) blurLine(data + x, h, stride);
    cairo_surface_mark_dirty(mask.get());
    return {std::move(mask), padding};
}

}  // namespace graphics
