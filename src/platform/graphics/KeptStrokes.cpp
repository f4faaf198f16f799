#include "platform/graphics/KeptStrokes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graphics/CairoHandles.h"
#include "platform/graphics/CoverageScan.h"
#include "platform/graphics/VerticalGradientFill.h"

namespace graphics {

namespace {

constexpr std::size_t kMaxStrokes = 48;  // the display tick's 30 dash phases, with room to spare
constexpr std::size_t kMaxColours = 8;

// Everything Cairo's stroke depends on: the path in device space and the pen. The numbers come first, so that
// strokes differing only in their dash phase (the display tick's) tell apart at the first comparison.
struct StrokeKey {
    double dashOffset = 0, lineWidth = 0, miterLimit = 0, tolerance = 0, scaleX = 1, scaleY = 1;
    int cap = 0, join = 0, antialias = 0;
    std::vector<double> dashes;
    std::vector<double> path;  // element type, then device coordinates
    bool operator==(const StrokeKey&) const = default;
};

struct Run {
    int x;
    std::uint32_t first, length;  // into the stroke's alphas
};

// The runs of one pixel row, and the span from the first run's start to the last one's end.
struct Row {
    int y, x0, x1;
    std::uint32_t firstRun, endRun;
};

struct KeptStroke {
    StrokeKey key;
    std::vector<Row> rows;  // top to bottom
    std::vector<Run> runs;
    std::vector<std::uint8_t> alphas;
    PixelBox box;
    std::uint64_t lastUse = 0;
};

struct ColourTable {
    double rgba[4];
    std::array<std::uint32_t, 256> pixels;
    std::uint64_t lastUse = 0;
};

struct ThreadState {
    std::vector<KeptStroke> strokes;
    std::vector<ColourTable> colours;
    std::uint64_t uses = 0;
};
thread_local ThreadState threadState;

bool keyOf(cairo_t* cr, StrokeKey& key) {
    PathHandle path(cairo_copy_path(cr));
    if (!path || path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    key.path.clear();
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        key.path.push_back(d.header.type);
        for (int p = 1; p < d.header.length; ++p) {
            key.path.push_back(path->data[i + p].point.x * m.xx + m.x0);
            key.path.push_back(path->data[i + p].point.y * m.yy + m.y0);
        }
    }
    key.scaleX = m.xx, key.scaleY = m.yy;
    key.lineWidth = cairo_get_line_width(cr);
    key.miterLimit = cairo_get_miter_limit(cr);
    key.tolerance = cairo_get_tolerance(cr);
    key.cap = cairo_get_line_cap(cr);
    key.join = cairo_get_line_join(cr);
    key.antialias = cairo_get_antialias(cr);
    key.dashes.resize(static_cast<std::size_t>(cairo_get_dash_count(cr)));
    cairo_get_dash(cr, key.dashes.data(), &key.dashOffset);
    return true;
}

// Cairo strokes the path into a coverage mask over its extents; the covered runs of each row are kept.
bool keep(cairo_t* cr, KeptStroke& kept) {
    double x0, y0, x1, y1;
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return false;
    const double limit = 1 << 20;
    if (std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)}) > limit) return false;
    const int bx = static_cast<int>(std::floor(std::min(x0, x1))) - 2,
              by = static_cast<int>(std::floor(std::min(y0, y1))) - 2;
    const int w = static_cast<int>(std::ceil(std::max(x0, x1))) + 2 - bx,
              h = static_cast<int>(std::ceil(std::max(y0, y1))) + 2 - by;
    if (w <= 0 || h <= 0 || static_cast<double>(w) * h > 16e6) return false;

    SurfaceHandle mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return false;
    {
        CairoHandle m(cairo_create(mask.get()));
        // The same transform moved by whole pixels: the same coverage, moved.
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        ctm.x0 -= bx, ctm.y0 -= by;
        cairo_set_matrix(m.get(), &ctm);
        cairo_set_line_width(m.get(), kept.key.lineWidth);
        cairo_set_miter_limit(m.get(), kept.key.miterLimit);
        cairo_set_tolerance(m.get(), kept.key.tolerance);
        cairo_set_line_cap(m.get(), static_cast<cairo_line_cap_t>(kept.key.cap));
        cairo_set_line_join(m.get(), static_cast<cairo_line_join_t>(kept.key.join));
        cairo_set_antialias(m.get(), static_cast<cairo_antialias_t>(kept.key.antialias));
        cairo_set_dash(m.get(), kept.key.dashes.data(), static_cast<int>(kept.key.dashes.size()), kept.key.dashOffset);
        PathHandle path(cairo_copy_path(cr));
        if (!path || path->status != CAIRO_STATUS_SUCCESS) return false;
        cairo_append_path(m.get(), path.get());
        cairo_set_source_rgba(m.get(), 0, 0, 0, 1);
        cairo_stroke(m.get());
        if (cairo_status(m.get()) != CAIRO_STATUS_SUCCESS) return false;
    }
    cairo_surface_flush(mask.get());
    const unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    kept.rows.clear();
    kept.runs.clear();
    kept.alphas.clear();
    kept.box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        const auto firstRun = static_cast<std::uint32_t>(kept.runs.size());
        for (int x = 0; x < w;) {
            x = firstCovered(row, x, w);
            if (x == w) break;
            const int start = x;
            while (x < w && row[x]) ++x;
            kept.runs.push_back(
                {bx + start, static_cast<std::uint32_t>(kept.alphas.size()), static_cast<std::uint32_t>(x - start)});
            kept.alphas.insert(kept.alphas.end(), row + start, row + x);
        }
        const auto endRun = static_cast<std::uint32_t>(kept.runs.size());
        if (firstRun == endRun) continue;
        const Run& last = kept.runs.back();
        kept.rows.push_back({by + y, kept.runs[firstRun].x, last.x + static_cast<int>(last.length), firstRun, endRun});
        kept.box.x0 = std::min(kept.box.x0, kept.rows.back().x0),
        kept.box.x1 = std::max(kept.box.x1, kept.rows.back().x1);
        kept.box.y0 = std::min(kept.box.y0, by + y), kept.box.y1 = std::max(kept.box.y1, by + y + 1);
    }
    return true;
}

const KeptStroke* strokeFor(cairo_t* cr) {
    thread_local StrokeKey key;
    if (!keyOf(cr, key)) return nullptr;
    auto& strokes = threadState.strokes;
    const std::uint64_t use = ++threadState.uses;
    auto it = std::find_if(strokes.begin(), strokes.end(), [](const KeptStroke& s) { return s.key == key; });
    if (it != strokes.end()) {
        it->lastUse = use;
        return &*it;
    }
    KeptStroke fresh;
    fresh.key = key;
    if (!keep(cr, fresh)) return nullptr;
    if (strokes.size() >= kMaxStrokes)
        strokes.erase(std::min_element(strokes.begin(), strokes.end(),
                                       [](const KeptStroke& a, const KeptStroke& b) { return a.lastUse < b.lastUse; }));
    fresh.lastUse = use;
    strokes.push_back(std::move(fresh));
    return &strokes.back();
}

// What Cairo composites onto a transparent pixel for each coverage of the colour.
const ColourTable* colourTableFor(const Color& c) {
    const double rgba[4] = {c.red, c.green, c.blue, c.alpha};
    auto& colours = threadState.colours;
    const std::uint64_t use = ++threadState.uses;
    auto it = std::find_if(colours.begin(), colours.end(),
                           [&](const ColourTable& t) { return std::equal(rgba, rgba + 4, t.rgba); });
    if (it != colours.end()) {
        it->lastUse = use;
        return &*it;
    }
    SurfaceHandle out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 1));
    SurfaceHandle ramp(cairo_image_surface_create(CAIRO_FORMAT_A8, 256, 1));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(ramp.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    unsigned char* levels = cairo_image_surface_get_data(ramp.get());
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<unsigned char>(i);
    cairo_surface_mark_dirty(ramp.get());
    {
        CairoHandle cr(cairo_create(out.get()));
        cairo_set_source_rgba(cr.get(), rgba[0], rgba[1], rgba[2], rgba[3]);
        cairo_mask_surface(cr.get(), ramp.get(), 0, 0);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    cairo_surface_flush(out.get());
    ColourTable table;
    std::copy(rgba, rgba + 4, table.rgba);
    std::memcpy(table.pixels.data(), cairo_image_surface_get_data(out.get()), sizeof table.pixels);
    table.pixels[0] = 0;
    table.lastUse = use;
    if (colours.size() >= kMaxColours)
        colours.erase(std::min_element(colours.begin(), colours.end(), [](const ColourTable& a, const ColourTable& b) {
            return a.lastUse < b.lastUse;
        }));
    colours.push_back(table);
    return &colours.back();
}

}  // namespace

bool strokeFromKeptCoverage(cairo_t* cr, const Color& color, DirtyRegion& drawn, DirtyRegion* stale) {
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Scaled as an image context at a screen's scale may be, moved by whole pixels only.
    const bool wholePixels = m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
    if (!plainImageTarget(target) || !isAxisAlignedScaling(m) || !wholePixels ||
        cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    if (drawn.width() != width || drawn.height() != height) return false;
    const KeptStroke* stroke = strokeFor(cr);
    if (!stroke) return false;
    const PixelBox& b = stroke->box;
    if (b.x0 < 0 || b.y0 < 0 || b.x1 > width || b.y1 > height) return false;  // partly off the target: Cairo clips it
    for (const Row& row : stroke->rows) {
        if (!drawn.touchesRow(row.y, row.x0, row.x1)) continue;  // none of its runs, then
        for (std::uint32_t i = row.firstRun; i < row.endRun; ++i) {
            const Run& r = stroke->runs[i];
            if (drawn.touchesRow(row.y, r.x, r.x + static_cast<int>(r.length))) return false;
        }
    }
    const ColourTable* colour = colourTableFor(color);
    if (!colour) return false;

    cairo_surface_flush(target);
    unsigned char* const pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // Read into locals: a pixel store could otherwise alias the runs, and each would be read again after it.
    const Run* const runs = stroke->runs.data();
    const std::uint8_t* const alphas = stroke->alphas.data();
    const std::uint32_t* const table = colour->pixels.data();
    for (const Row& row : stroke->rows) {
        auto* const line = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(row.y) * stride);
        if (stale) stale->clearRowExcept(row.y, 0, 0, line, 0);
        for (std::uint32_t i = row.firstRun, endRun = row.endRun; i < endRun; ++i) {
            const Run r = runs[i];
            const std::uint8_t* const a = alphas + r.first;
            std::uint32_t* const out = line + r.x;
            if (r.length == 2) {  // an upright line's width across two columns: most runs of the dashed marks
                out[0] = table[a[0]];
                out[1] = table[a[1]];
                continue;
            }
            for (std::uint32_t j = 0; j < r.length; ++j) out[j] = table[a[j]];
        }
    }
    drawn.addInsideRowSpans(stroke->rows);  // within the buffer: its box is, checked above
    if (!b.empty()) cairo_surface_mark_dirty_rectangle(target, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    cairo_new_path(cr);
    return true;
}

void purgeKeptStrokes() {
    threadState.strokes.clear();
    threadState.colours.clear();
}

}  // namespace graphics
