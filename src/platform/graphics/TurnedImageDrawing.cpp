#include "platform/graphics/TurnedImageDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace graphics {
namespace {

// A device coordinate in Cairo's 24.8 fixed point, rounded as Cairo rounds it (to nearest, ties to even).
std::int64_t fixedOf(double v) { return static_cast<std::int64_t>(std::nearbyint(v * 256)); }
int floorPixel(std::int64_t f) { return static_cast<int>(f >= 0 ? f / 256 : -((-f + 255) / 256)); }
int ceilPixel(std::int64_t f) { return static_cast<int>(f >= 0 ? (f + 255) / 256 : -(-f / 256)); }

struct PixelRect {
    int x0, y0, x1, y1;
};

// The device box of the rectangle's path as Cairo builds it (cairo_rectangle: a move, then three relative lines
// whose device distances are rounded to fixed point one by one) and rounds its extents out to whole pixels.
PixelRect deviceBox(const cairo_matrix_t& ctm, Rect r) {
    double px = r.minX(), py = r.minY();
    cairo_matrix_transform_point(&ctm, &px, &py);
    std::int64_t x = fixedOf(px), y = fixedOf(py);
    std::int64_t x0 = x, x1 = x, y0 = y, y1 = y;
    const double steps[3][2] = {{r.width(), 0}, {0, r.height()}, {-static_cast<double>(r.width()), 0}};
    for (const auto& step : steps) {
        double dx = step[0], dy = step[1];
        cairo_matrix_transform_distance(&ctm, &dx, &dy);
        x += fixedOf(dx), y += fixedOf(dy);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return {floorPixel(x0), floorPixel(y0), ceilPixel(x1), ceilPixel(y1)};
}

// Whether the clip, in device pixels, leaves the whole box drawn by holding it in one of its rectangles (no clip
// counts as the target's extents).
bool clipHolds(cairo_t* cr, const PixelRect& box) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    std::unique_ptr<cairo_rectangle_list_t, decltype(&cairo_rectangle_list_destroy)> list(
        cairo_copy_clip_rectangle_list(cr), &cairo_rectangle_list_destroy);
    cairo_restore(cr);
    if (!list || list->status != CAIRO_STATUS_SUCCESS) return false;
    return std::any_of(list->rectangles, list->rectangles + list->num_rectangles, [&](const cairo_rectangle_t& c) {
        return c.x <= box.x0 && c.y <= box.y0 && c.x + c.width >= box.x1 && c.y + c.height >= box.y1;
    });
}

}  // namespace

bool fillTurnedRectangle(cairo_t* cr, Rect rect) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if ((ctm.xy == 0 && ctm.yx == 0) || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    if (!(rect.width() > 0 && rect.height() > 0)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1) return false;
    const PixelRect box = deviceBox(ctm, rect);
    if (box.x0 < 0 || box.y0 < 0 || box.x1 > cairo_image_surface_get_width(target) ||
        box.y1 > cairo_image_surface_get_height(target) || box.x1 <= box.x0 || box.y1 <= box.y0)
        return false;
    if (!clipHolds(cr, box)) return false;

    // The coverage, rasterised by Cairo from the same path: a mask whose device space is the target's.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
        cairo_image_surface_create(CAIRO_FORMAT_A8, box.x1 - box.x0, box.y1 - box.y0), &cairo_surface_destroy);
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_set_device_offset(mask.get(), -box.x0, -box.y0);
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> coverage(cairo_create(mask.get()), &cairo_destroy);
        cairo_t* m = coverage.get();
        cairo_set_matrix(m, &ctm);
        cairo_set_antialias(m, cairo_get_antialias(cr));
        cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
        cairo_set_tolerance(m, cairo_get_tolerance(cr));
        cairo_rectangle(m, rect.minX(), rect.minY(), rect.width(), rect.height());
        cairo_set_source_rgba(m, 1, 1, 1, 1);
        cairo_fill(m);
    }
    cairo_surface_set_device_offset(mask.get(), 0, 0);

    cairo_save(cr);
    cairo_identity_matrix(cr);  // the source keeps the pattern matrix it was set with
    cairo_mask_surface(cr, mask.get(), box.x0, box.y0);
    cairo_restore(cr);
    return true;
}

}  // namespace graphics
