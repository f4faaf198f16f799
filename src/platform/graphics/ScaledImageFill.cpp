#include "platform/graphics/ScaledImageFill.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graphics/BilinearKernel.h"

namespace graphics {
namespace {

using bilinear::Fixed;

constexpr double kScalingEpsilon = 1.0 / 256;  // one unit of Cairo's 24.8 fixed point
constexpr double kPixmanMaxInt = 32767;

// Cairo's conversion to 16.16: to the nearest, ties to even (what its magic-number addition does).
Fixed toFixed(double d) { return static_cast<Fixed>(std::nearbyint(d * 65536.0)); }
bool fitsFixed(double d) { return std::abs(d) <= kPixmanMaxInt; }

bool hasUnityScale(const cairo_matrix_t& m) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    if (!(std::abs(det * det - 1.0) < kScalingEpsilon)) return false;
    return (std::abs(m.xy) < kScalingEpsilon && std::abs(m.yx) < kScalingEpsilon) ||
           (std::abs(m.xx) < kScalingEpsilon && std::abs(m.yy) < kScalingEpsilon);
}

// pixman_transform_point_3d for (x, y, 1): the product rounded half up to 16.16.
std::int64_t transformedCoordinate(const bilinear::Transform& t, int row, std::int64_t x, std::int64_t y) {
    return (t.m[row][0] * x + t.m[row][1] * y + t.m[row][2] * std::int64_t{65536} + 0x8000) >> 16;
}

// Cairo's device-to-pattern matrix made pixman's transform and whole-pixel offset: the translation spread
// between the offset and the matrix, then the matrix's translation corrected so that Cairo and pixman agree at
// (xc, yc). False where this path does not follow (out of range, not invertible).
bool pixmanTransform(const cairo_matrix_t& pattern, double xc, double yc, bilinear::Transform& out) {
    cairo_matrix_t m = pattern;
    out.ix = out.iy = 0;
    if (m.x0 != 0.0 || m.y0 != 0.0) {
        // The offset that makes the largest remaining translation smallest, as Cairo chooses it.
        double tx = m.x0, ty = m.y0;
        double norm = std::max(std::abs(tx), std::abs(ty));
        for (int i = -1; i < 2; i += 2) {
            for (int j = -1; j < 2; j += 2) {
                double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
                if (std::abs(den) < DBL_EPSILON) continue;
                double x = m.y0 * m.xy - m.x0 * (m.yy + j);
                double y = m.x0 * m.yx - m.y0 * (m.xx + i);
                den = 1 / den;
                x *= den;
                y *= den;
                const double newNorm = std::max(std::abs(x), std::abs(y));
                if (norm > newNorm) {
                    norm = newNorm;
                    tx = x;
                    ty = y;
                }
            }
        }
        tx = std::floor(tx);
        ty = std::floor(ty);
        if (!(std::abs(tx) < 1e6 && std::abs(ty) < 1e6)) return false;
        out.ix = static_cast<int>(-tx);
        out.iy = static_cast<int>(-ty);
        cairo_matrix_translate(&m, tx, ty);
    }
    for (const double v : {m.xx, m.xy, m.x0, m.yx, m.yy, m.y0})
        if (!fitsFixed(v)) return false;
    out.m[0][0] = toFixed(m.xx);
    out.m[0][1] = toFixed(m.xy);
    out.m[0][2] = toFixed(m.x0);
    out.m[1][0] = toFixed(m.yx);
    out.m[1][1] = toFixed(m.yy);
    out.m[1][2] = toFixed(m.y0);
    // The unity-scale case keeps the rounded matrix; this path declines those before.
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return true;
    if (!fitsFixed(xc) || !fitsFixed(yc)) return false;
    for (int iteration = 0; iteration < 5; ++iteration) {
        const std::int64_t vx = toFixed(xc), vy = toFixed(yc);
        const std::int64_t px = transformedCoordinate(out, 0, vx, vy), py = transformedCoordinate(out, 1, vx, vy);
        if (px != static_cast<Fixed>(px) || py != static_cast<Fixed>(py)) return false;
        double x = static_cast<double>(px) / 65536.0, y = static_cast<double>(py) / 65536.0;
        cairo_matrix_transform_point(&inv, &x, &y);
        x -= xc;
        y -= yc;
        cairo_matrix_transform_distance(&m, &x, &y);
        if (!fitsFixed(x) || !fitsFixed(y)) return false;
        const Fixed dx = toFixed(x), dy = toFixed(y);
        out.m[0][2] -= dx;
        out.m[1][2] -= dy;
        if (dx == 0 && dy == 0) break;
    }
    return true;
}

bool isImage(cairo_surface_t* s) {
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) return false;
    double dx = 0, dy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(s, &dx, &dy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    return dx == 0 && dy == 0 && sx == 1 && sy == 1 && cairo_image_surface_get_width(s) > 0 &&
           cairo_image_surface_get_height(s) > 0;
}

// The current path in device coordinates as one axis-aligned rectangle, if it is one: x0, y0, x1, y1.
bool pathRectangle(cairo_t* cr, std::array<double, 4>& r) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_restore(cr);
    bool ok = path->status == CAIRO_STATUS_SUCCESS;
    std::vector<std::pair<double, double>> points;
    int closes = 0;
    for (int i = 0; ok && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        switch (d.header.type) {
            case CAIRO_PATH_MOVE_TO:
                // A closed path ends with a move back to its start; another figure is not one box.
                if (!points.empty() && (closes != 1 || i + d.header.length != path->num_data)) ok = false;
                if (points.empty()) points.emplace_back(path->data[i + 1].point.x, path->data[i + 1].point.y);
                break;
            case CAIRO_PATH_LINE_TO:
                if (closes != 0 || points.empty()) ok = false;
                points.emplace_back(path->data[i + 1].point.x, path->data[i + 1].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH: ++closes; break;
            default: ok = false; break;
        }
    }
    cairo_path_destroy(path);
    if (!ok || points.size() != 4 || closes != 1) return false;
    const auto [ax, ay] = points[0];
    const auto [bx, by] = points[1];
    const auto [cx, cy] = points[2];
    const auto [dx, dy] = points[3];
    const bool horizontalFirst = ay == by && bx == cx && cy == dy && dx == ax;
    const bool verticalFirst = ax == bx && by == cy && cx == dx && dy == ay;
    if (!horizontalFirst && !verticalFirst) return false;
    r = {std::min(ax, cx), std::min(ay, cy), std::max(ax, cx), std::max(ay, cy)};
    return std::all_of(r.begin(), r.end(), [](double v) { return std::abs(v) <= 1e7; });
}

// The current path in device coordinates as one box on whole pixels, if it is one.
bool pathBox(cairo_t* cr, bilinear::Box& box) {
    std::array<double, 4> r{};
    if (!pathRectangle(cr, r)) return false;
    for (const double v : r)
        if (v != std::floor(v)) return false;
    box = {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]), static_cast<int>(r[3])};
    return true;
}

// The clip as whole-pixel device rectangles within the surface (Cairo reports no clip as the surface).
bool clipBoxes(cairo_t* cr, std::vector<bilinear::Box>& boxes) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool ok = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; ok && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const double x1 = r.x + r.width, y1 = r.y + r.height;
        for (const double v : {r.x, r.y, x1, y1})
            if (v != std::floor(v) || std::abs(v) > 1e7) ok = false;
        if (ok && r.width > 0 && r.height > 0)
            boxes.push_back({static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(x1), static_cast<int>(y1)});
    }
    cairo_rectangle_list_destroy(list);
    return ok;
}

bilinear::Box intersection(const bilinear::Box& a, const bilinear::Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
bool isEmpty(const bilinear::Box& b) { return b.x0 >= b.x1 || b.y0 >= b.y1; }

// The source and target as this path covers them, and Cairo's device-to-pattern matrix; false where not covered.
struct Drawing {
    cairo_surface_t* picture = nullptr;
    cairo_surface_t* target = nullptr;
    cairo_matrix_t toPattern{};
};

bool coveredDrawing(cairo_t* cr, Drawing& d) {
    cairo_pattern_t* source = cairo_get_source(cr);
    if (cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SURFACE ||
        cairo_pattern_get_extend(source) != CAIRO_EXTEND_PAD ||
        cairo_pattern_get_filter(source) != CAIRO_FILTER_BILINEAR ||
        cairo_pattern_get_surface(source, &d.picture) != CAIRO_STATUS_SUCCESS || !isImage(d.picture))
        return false;
    d.target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != d.target || d.target == d.picture || !isImage(d.target)) return false;

    // Device to pattern space as Cairo composes it: the inverse of the CTM it keeps, then the pattern's matrix.
    cairo_matrix_t inverse{1, 0, 0, 1, 0, 0};
    cairo_device_to_user_distance(cr, &inverse.xx, &inverse.yx);
    cairo_device_to_user_distance(cr, &inverse.xy, &inverse.yy);
    cairo_device_to_user(cr, &inverse.x0, &inverse.y0);
    cairo_matrix_t patternMatrix;
    cairo_pattern_get_matrix(source, &patternMatrix);
    cairo_matrix_multiply(&d.toPattern, &inverse, &patternMatrix);
    // Unity scales may turn into a copy or nearest sampling; those stay with Cairo.
    return !hasUnityScale(d.toPattern);
}

bilinear::Picture pictureOf(cairo_surface_t* s) {
    return {reinterpret_cast<const std::uint8_t*>(cairo_image_surface_get_data(s)), cairo_image_surface_get_width(s),
            cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
}

}  // namespace

bool fillWithScaledImage(cairo_t* cr) {
    const cairo_operator_t op = cairo_get_operator(cr);
    if (op != CAIRO_OPERATOR_SOURCE && op != CAIRO_OPERATOR_OVER) return false;
    Drawing drawing;
    if (!coveredDrawing(cr, drawing)) return false;
    cairo_surface_t* picture = drawing.picture;
    cairo_surface_t* target = drawing.target;
    const cairo_matrix_t& toPattern = drawing.toPattern;

    bilinear::Box path{};
    if (!pathBox(cr, path)) return false;
    std::vector<bilinear::Box> clip;
    if (!clipBoxes(cr, clip)) return false;
    const bilinear::Box surface{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    const bool pathInside = intersection(path, surface).x0 == path.x0 && intersection(path, surface).y0 == path.y0 &&
                            intersection(path, surface).x1 == path.x1 && intersection(path, surface).y1 == path.y1;
    // Cairo centres its correction on the drawn boxes' extent, taken before the surface trims a clip that reaches
    // beyond it; the rectangles reported are already trimmed, which tells the same only in these cases.
    if (!pathInside && clip.size() > 1) return false;
    std::vector<bilinear::Box> boxes;
    bilinear::Box extent{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& c : clip) {
        const auto b = intersection(intersection(c, path), surface);
        if (isEmpty(b)) continue;
        boxes.push_back(b);
        extent = {std::min(extent.x0, b.x0), std::min(extent.y0, b.y0), std::max(extent.x1, b.x1),
                  std::max(extent.y1, b.y1)};
    }
    if (boxes.empty()) {
        cairo_new_path(cr);
        return true;
    }
    const double xc = extent.x0 + (extent.x1 - extent.x0) / 2.0, yc = extent.y0 + (extent.y1 - extent.y0) / 2.0;
    bilinear::Transform transform{};
    if (!pixmanTransform(toPattern, xc, yc, transform)) return false;

    cairo_surface_flush(picture);
    cairo_surface_flush(target);
    const bilinear::Picture from{reinterpret_cast<const std::uint8_t*>(cairo_image_surface_get_data(picture)),
                                 cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture),
                                 cairo_image_surface_get_stride(picture)};
    const bilinear::Target to{cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target)};
    if (!from.pixels || !to.pixels) return false;
    const auto mode = op == CAIRO_OPERATOR_SOURCE ? bilinear::Operator::source : bilinear::Operator::over;
    if (!bilinear::compose(from, transform, to, boxes, mode)) return false;
    for (const auto& b : boxes) cairo_surface_mark_dirty_rectangle(target, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    cairo_new_path(cr);
    return true;
}

bool pictureSource(cairo_t* cr, double xc, double yc, bilinear::Picture& picture, bilinear::Transform& transform) {
    Drawing drawing;
    if (!coveredDrawing(cr, drawing) || !pixmanTransform(drawing.toPattern, xc, yc, transform)) return false;
    cairo_surface_flush(drawing.picture);
    picture = pictureOf(drawing.picture);
    return picture.pixels != nullptr;
}

bool paintBoxWithAlpha(cairo_t* cr, double alpha) {
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || !(alpha > 0 && alpha < 1)) return false;
    Drawing drawing;
    if (!coveredDrawing(cr, drawing)) return false;
    std::array<double, 4> rectangle{};
    if (!pathRectangle(cr, rectangle)) return false;
    // Cairo holds the clip's edges in 24.8 fixed point; the pixels they cut into take part coverage.
    std::array<std::int64_t, 4> edge{};
    for (int i = 0; i < 4; ++i) edge[i] = static_cast<std::int64_t>(std::nearbyint(rectangle[i] * 256));
    const auto floorPixel = [](std::int64_t v) { return static_cast<int>(v >> 8); };
    const auto ceilPixel = [](std::int64_t v) { return static_cast<int>((v + 255) >> 8); };
    const bilinear::Box surface{0, 0, cairo_image_surface_get_width(drawing.target),
                                cairo_image_surface_get_height(drawing.target)};
    const bilinear::Box extent =
        intersection({floorPixel(edge[0]), floorPixel(edge[1]), ceilPixel(edge[2]), ceilPixel(edge[3])}, surface);
    if (isEmpty(extent)) {
        cairo_new_path(cr);
        return true;
    }
    // Any clip already there must hold the whole extent, so that the new one is the box alone.
    std::vector<bilinear::Box> clip;
    if (!clipBoxes(cr, clip) || clip.size() != 1) return false;
    const bilinear::Box held = intersection(clip[0], extent);
    if (held.x0 != extent.x0 || held.y0 != extent.y0 || held.x1 != extent.x1 || held.y1 != extent.y1) return false;

    const double xc = extent.x0 + (extent.x1 - extent.x0) / 2.0, yc = extent.y0 + (extent.y1 - extent.y0) / 2.0;
    bilinear::Transform transform{};
    if (!pixmanTransform(drawing.toPattern, xc, yc, transform)) return false;
    cairo_surface_flush(drawing.picture);
    const bilinear::Picture from = pictureOf(drawing.picture);
    if (!from.pixels) return false;
    // The pixels wholly inside the box take the constant alpha; those its edges cut into must draw nothing (the
    // picture is clear where they sample), so their part coverage does not matter.
    const bilinear::Box inside =
        intersection({ceilPixel(edge[0]), ceilPixel(edge[1]), floorPixel(edge[2]), floorPixel(edge[3])}, extent);
    if (isEmpty(inside)) {
        if (!bilinear::samplesClear(from, transform, extent)) return false;
        cairo_new_path(cr);
        return true;
    }
    const std::array<bilinear::Box, 4> cut = {bilinear::Box{extent.x0, extent.y0, extent.x1, inside.y0},
                                              bilinear::Box{extent.x0, inside.y1, extent.x1, extent.y1},
                                              bilinear::Box{extent.x0, inside.y0, inside.x0, inside.y1},
                                              bilinear::Box{inside.x1, inside.y0, extent.x1, inside.y1}};
    for (const auto& b : cut)
        if (!isEmpty(b) && !bilinear::samplesClear(from, transform, b)) return false;

    cairo_surface_flush(drawing.target);
    const bilinear::Target to{cairo_image_surface_get_data(drawing.target),
                              cairo_image_surface_get_stride(drawing.target)};
    if (!to.pixels) return false;
    // Cairo's mask byte for a wholly covered pixel: the alpha as its 16-bit colour holds it, cut to 8 bits.
    // Cairo rounds by adding a half and truncating; std::lround differs where the sum rounds up.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const auto mask = static_cast<std::uint8_t>(static_cast<std::uint32_t>(alpha * 65535.0 + 0.5) >> 8);
    if (mask == 0) {
        cairo_new_path(cr);
        return true;
    }
    if (!bilinear::compose(from, transform, to, {inside}, bilinear::Operator::over, mask)) return false;
    cairo_surface_mark_dirty_rectangle(drawing.target, inside.x0, inside.y0, inside.x1 - inside.x0,
                                       inside.y1 - inside.y0);
    cairo_new_path(cr);
    return true;
}

void fillScaledImage(cairo_t* cr) {
    if (!fillWithScaledImage(cr)) cairo_fill(cr);
}

}  // namespace graphics
