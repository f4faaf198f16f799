#include "platform/graphics/VerticalGradientFill.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/graphics/CairoHandles.h"
#include "platform/graphics/CoverageScan.h"
#include "platform/graphics/PixelFill.h"
#include "platform/graphics/TwoEdgeCoverage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graphics {

namespace {

constexpr int kCoverageLevels = 256;
constexpr std::size_t kMaxTables = 2;

// Everything the table depends on: the gradient, where it lies on the buffer's rows, how many rows there are,
// and the first row Cairo composites: pixman takes the gradient's position from a fixed-point transform set up
// from there, so where a scale's inverse is not exact in its 16.16 (a scale of 3) a row's colour can come out
// one step apart depending on the row the composite starts at.
struct GradientKey {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_extend_t extend = CAIRO_EXTEND_NONE;
    std::vector<double> stops;  // offset, red, green, blue, alpha for each stop
    double sx = 1, sy = 1, tx = 0, ty = 0;
    int rows = 0, firstRow = 0;
    bool operator==(const GradientKey&) const = default;
};

// Only gradients Cairo composites as gradients, varying down the rows and constant along them: their key, written
// into `key` (reused, so that a paint allocates nothing), or false.
bool keyOf(cairo_pattern_t* gradient, const cairo_matrix_t& ctm, int rows, int firstRow, GradientKey& key) {
    if (cairo_pattern_status(gradient) != CAIRO_STATUS_SUCCESS ||
        cairo_pattern_get_type(gradient) != CAIRO_PATTERN_TYPE_LINEAR)
        return false;
    cairo_matrix_t patternMatrix;
    cairo_pattern_get_matrix(gradient, &patternMatrix);
    if (!isWholePixelTranslation(patternMatrix) || patternMatrix.x0 != 0 || patternMatrix.y0 != 0) return false;
#if CAIRO_VERSION >= CAIRO_VERSION_ENCODE(1, 18, 0)
    // A dithered gradient's pixel depends on its column too.
    if (cairo_pattern_get_dither(gradient) != CAIRO_DITHER_NONE) return false;
#endif
    cairo_pattern_get_linear_points(gradient, &key.x0, &key.y0, &key.x1, &key.y1);
    if (key.x0 != key.x1 || key.y0 == key.y1) return false;
    key.stops.clear();  // its room kept for the next
    int count = 0;
    cairo_pattern_get_color_stop_count(gradient, &count);
    if (count < 2) return false;
    bool oneColour = true, clear = true;
    for (int i = 0; i < count; ++i) {
        double s[5];
        cairo_pattern_get_color_stop_rgba(gradient, i, &s[0], &s[1], &s[2], &s[3], &s[4]);
        key.stops.insert(key.stops.end(), s, s + 5);
        oneColour = oneColour && std::equal(s + 1, s + 5, key.stops.begin() + 1);
        clear = clear && s[4] == 0;
    }
    // Cairo draws a one-colour gradient as a solid colour, and a clear one not at all.
    if (oneColour || clear) return false;
    key.extend = cairo_pattern_get_extend(gradient);
    key.sx = ctm.xx;
    key.sy = ctm.yy;
    key.tx = ctm.x0;
    key.ty = ctm.y0;
    key.rows = rows;
    key.firstRow = std::clamp(firstRow, 0, rows);
    return true;
}

// Each channel of a premultiplied pixel scaled by coverage / 255, rounded as pixman rounds: the four channels
// spread into 16-bit lanes of one 64-bit word (blue, red, green, alpha), where no product or sum carries into
// the next lane, so that one multiply scales them all. Spread once for the many coverages of a row.
class ScaledPixel {
public:
    explicit ScaledPixel(std::uint32_t pixel) : pixel_(pixel), lanes_((pixel | std::uint64_t{pixel} << 24) & kLanes) {}
    std::uint32_t operator()(std::uint32_t coverage) const {
        std::uint64_t t = lanes_ * coverage + 0x0080008000800080ull;
        t = ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
        return static_cast<std::uint32_t>(t | t >> 24);
    }
    std::uint32_t full() const { return pixel_; }  // at coverage 255
    // The pixels at two coverages into out[0] and out[1] (an edge's two pixels in a row). With SSE2 both at once,
    // each channel in a 16-bit lane, rounded the same way.
    void two(std::uint32_t c0, std::uint32_t c1, std::uint32_t* out) const {
#if defined(__SSE2__)
        const __m128i channels = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel_)), _mm_setzero_si128());
        __m128i coverage = _mm_cvtsi32_si128(static_cast<int>(c0 | c1 << 16));
        coverage = _mm_unpacklo_epi16(coverage, coverage);
        coverage = _mm_unpacklo_epi32(coverage, coverage);  // c0 in the first four lanes, c1 in the next four
        __m128i t =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi64(channels, channels), coverage), _mm_set1_epi16(0x80));
        t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(t, t));
#else
        out[0] = (*this)(c0);
        out[1] = (*this)(c1);
#endif
    }

private:
    static constexpr std::uint64_t kLanes = 0x00ff00ff00ff00ffull;
    std::uint32_t pixel_;
    std::uint64_t lanes_;
};

std::uint32_t scaledBy(std::uint32_t pixel, std::uint32_t coverage) { return ScaledPixel(pixel)(coverage); }

// A row of a table that is not scaled: its pixel for each coverage.
struct TableRow {
    const std::uint32_t* entries;
    std::uint32_t operator()(std::uint32_t coverage) const { return entries[coverage]; }
    std::uint32_t full() const { return entries[255]; }
    void two(std::uint32_t c0, std::uint32_t c1, std::uint32_t* out) const {
        out[0] = entries[c0];
        out[1] = entries[c1];
    }
};

// For each row from the key's first, the pixel Cairo composites onto a transparent one at each coverage, in a
// composite that starts at that row as the clip's does. When every such pixel is
// the fully covered one scaled by the coverage (as pixman composites the gradients seen so far), only that one
// is kept per row; otherwise all kCoverageLevels of every row.
struct Table {
    GradientKey key;
    bool built = false;  // made on the second sighting
    bool scaled = false;
    std::vector<std::uint32_t> rowColours;  // when scaled: the fully covered pixel of each row
    std::vector<std::uint32_t> pixels;      // otherwise: kCoverageLevels per row
    std::uint64_t lastUse = 0;
    std::uint64_t id = 0;  // a new one for every table built

    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::ptrdiff_t>(y) * kCoverageLevels; }
};

struct ThreadState {
    std::vector<Table> tables;
    std::uint64_t uses = 0;
    SurfaceHandle coverage;  // A8, all zero between uses
    GradientKey key;         // the key of the gradient being painted
};
thread_local ThreadState threadState;

bool build(Table& table, cairo_pattern_t* gradient, const cairo_matrix_t& ctm) {
    const int rows = table.key.rows, first = table.key.firstRow;
    SurfaceHandle out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCoverageLevels, rows));
    SurfaceHandle ramp(cairo_image_surface_create(CAIRO_FORMAT_A8, kCoverageLevels, std::max(1, rows - first)));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(ramp.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    unsigned char* levels = cairo_image_surface_get_data(ramp.get());
    const int rampStride = cairo_image_surface_get_stride(ramp.get());
    for (int y = 0; y < rows - first; ++y)
        for (int c = 0; c < kCoverageLevels; ++c)
            levels[static_cast<std::ptrdiff_t>(y) * rampStride + c] = static_cast<unsigned char>(c);
    cairo_surface_mark_dirty(ramp.get());

    CairoHandle cr(cairo_create(out.get()));
    cairo_set_matrix(cr.get(), &ctm);
    cairo_set_source(cr.get(), gradient);  // locked to the same user space as the picture's
    cairo_identity_matrix(cr.get());
    cairo_mask_surface(cr.get(), ramp.get(), 0, first);  // rows above the first stay transparent
    const bool ok = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
    cr.reset();
    if (!ok) return false;
    cairo_surface_flush(out.get());

    table.pixels.resize(static_cast<std::size_t>(rows) * kCoverageLevels);
    const unsigned char* data = cairo_image_surface_get_data(out.get());
    const int stride = cairo_image_surface_get_stride(out.get());
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* entries = table.pixels.data() + static_cast<std::ptrdiff_t>(y) * kCoverageLevels;
        std::memcpy(entries, data + static_cast<std::ptrdiff_t>(y) * stride, kCoverageLevels * sizeof(std::uint32_t));
        entries[0] = 0;  // no coverage leaves the pixel transparent
    }
    table.scaled = true;
    for (int y = 0; y < rows && table.scaled; ++y) {
        const std::uint32_t* entries = table.row(y);
        for (int c = 0; c < kCoverageLevels && table.scaled; ++c)
            table.scaled = entries[c] == scaledBy(entries[kCoverageLevels - 1], static_cast<std::uint32_t>(c));
    }
    if (table.scaled) {
        table.rowColours.resize(static_cast<std::size_t>(rows));
        for (int y = 0; y < rows; ++y)
            table.rowColours[static_cast<std::size_t>(y)] = table.row(y)[kCoverageLevels - 1];
        std::vector<std::uint32_t>().swap(table.pixels);
    }
    thread_local std::uint64_t tablesBuilt = 0;
    table.id = ++tablesBuilt;
    table.built = true;
    return true;
}

// The built table for `key`, or nullptr when it is seen for the first time (it is then remembered).
const Table* tableFor(const GradientKey& key, cairo_pattern_t* gradient, const cairo_matrix_t& ctm) {
    auto& tables = threadState.tables;
    const std::uint64_t use = ++threadState.uses;
    auto it = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.key == key; });
    if (it == tables.end()) {
        if (tables.size() >= kMaxTables)
            tables.erase(std::min_element(tables.begin(), tables.end(),
                                          [](const Table& a, const Table& b) { return a.lastUse < b.lastUse; }));
        Table seen;
        seen.key = key;
        seen.lastUse = use;
        tables.push_back(std::move(seen));
        return nullptr;
    }
    it->lastUse = use;
    if (!it->built && !build(*it, gradient, ctm)) return nullptr;
    return &*it;
}

cairo_surface_t* coverageBuffer(int width, int height) {
    SurfaceHandle& buffer = threadState.coverage;
    if (!buffer || cairo_image_surface_get_width(buffer.get()) != width ||
        cairo_image_surface_get_height(buffer.get()) != height) {
        buffer.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
        if (cairo_surface_status(buffer.get()) != CAIRO_STATUS_SUCCESS) {
            buffer.reset();
            return nullptr;
        }
    }
    return buffer.get();
}

struct Span {
    int first, end;
};

// The columns from the first to the last covered pixel of a coverage row, within [x0, x1).
Span coveredSpan(const unsigned char* c, int x0, int x1) {
    const int first = firstCovered(c, x0, x1);
    return {first, pastLastCovered(c, first, x1)};
}

// The clip as the polygon Cairo fills, when it is one bounded by exactly two edges that are not horizontal
// (the rest being horizontal), lying inside the target: those two edges in fixed-point device coordinates,
// left first, and the pixels the polygon may touch.
struct TwoEdges {
    FixedLine left, right;
    PixelBox box;
    int top;  // the row of its highest point
};

std::optional<TwoEdges> twoEdgesOf(const ClipPath& clip, int width, int height) {
    if (clip.antialias != CAIRO_ANTIALIAS_DEFAULT) return std::nullopt;
    struct Vertex {
        std::int64_t x, y;
    };
    Vertex vertices[8];
    int count = 0;
    bool closed = false;
    const cairo_path_t& path = *clip.path;
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t& d = path.data[i];
        switch (d.header.type) {
            case CAIRO_PATH_MOVE_TO:
                if (count > 0 && !closed) return std::nullopt;  // a second figure
                if (closed) continue;                           // the point a closed figure leaves behind
                [[fallthrough]];
            case CAIRO_PATH_LINE_TO: {
                if (closed || count == static_cast<int>(std::size(vertices))) return std::nullopt;
                // Back to device space and Cairo's 24.8 fixed point; the round trip is exact for these transforms.
                const double x = path.data[i + 1].point.x * clip.ctm.xx + clip.ctm.x0,
                             y = path.data[i + 1].point.y * clip.ctm.yy + clip.ctm.y0;
                const double fx = std::nearbyint(x * 256), fy = std::nearbyint(y * 256);
                if (!(fx >= 0 && fx <= 256.0 * width && fy >= 0 && fy <= 256.0 * height)) return std::nullopt;
                vertices[count++] = {static_cast<std::int64_t>(fx), static_cast<std::int64_t>(fy)};
                break;
            }
            case CAIRO_PATH_CLOSE_PATH: closed = true; break;
            default: return std::nullopt;
        }
    }
    FixedLine edges[2];
    int found = 0;
    std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        const Vertex a = vertices[i], b = vertices[(i + 1) % count];
        minX = std::min(minX, a.x), maxX = std::max(maxX, a.x), minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
        if (a.y == b.y) continue;
        if (found == 2) return std::nullopt;
        const Vertex& top = a.y < b.y ? a : b;
        const Vertex& bottom = a.y < b.y ? b : a;
        edges[found++] = {static_cast<std::int32_t>(top.x), static_cast<std::int32_t>(top.y),
                          static_cast<std::int32_t>(bottom.x), static_cast<std::int32_t>(bottom.y)};
    }
    if (found != 2) return std::nullopt;
    if (edges[1].x1 < edges[0].x1 || (edges[1].x1 == edges[0].x1 && edges[1].x2 < edges[0].x2))
        std::swap(edges[0], edges[1]);
    auto pixel = [](std::int64_t fixed, int pad, int limit) {
        return static_cast<int>(std::clamp<std::int64_t>((fixed >> 8) + pad, 0, limit));
    };
    const PixelBox box{pixel(minX, -1, width), pixel(minY, -1, height), pixel(maxX + 255, 1, width),
                       pixel(maxY + 255, 1, height)};
    return TwoEdges{edges[0], edges[1], box, static_cast<int>(minY >> 8)};
}

// Paints the rows of a two-edge clip: each row's inside in its one colour, the edge pixels by their coverage:
// the rows of `coverage` and those of `run`, worked out here as they are painted. `rowColours(y)` gives row y's
// pixel for each coverage (a ScaledPixel or a TableRow), taken once a row. What each row wrote goes into
// `written`, one span a row, top to bottom.
template <typename RowColours>
void paintRows(const CoverageRows& coverage, const CommonRun& run, RowColours rowColours, cairo_surface_t* target,
               DirtyRegion& drawn, DirtyRegion* stale, const PaintedShape* before,
               std::vector<PaintedShape::Span>& written) {
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target), width = cairo_image_surface_get_width(target);
    written.resize(coverage.rows.size() + static_cast<std::size_t>(std::max(0, run.y1 - run.y0)));
    const PaintedShape::Span* old = before ? before->rows.data() : nullptr;
    const std::size_t oldCount = before ? before->rows.size() : 0;
    const int oldFirst = oldCount ? old[0].y : 0;
    const std::uint8_t* alphas = coverage.alphas.data();
    DirtyRegion::RowTaker staleRows = stale ? stale->rowTaker() : DirtyRegion::RowTaker{};
    // The rest of row y once its edge pixels are written: the inside from insideFrom to insideTo (within the
    // target) in the colour of coverage `insideAlpha`, and the stale pixels beside [x0, x1), which it wrote.
    // Returns what the row wrote. Its state is copied in: captured by reference, it would be read again after
    // every pixel store (which may alias it).
    auto finishRow = [ staleRows, old, oldCount, oldFirst ](int y, std::uint32_t* row, const auto& colour,
                                                            int insideFrom, int insideTo, std::uint8_t insideAlpha,
                                                            int x0, int x1) __attribute__((always_inline)) {
        // What an earlier picture left in the row (read once, before any of its pixels is stored).
        const auto [staleX0, staleX1] = staleRows.span(y);
        // Inside pixels the earlier paint left in this row's inside colour, and nothing has touched since.
        int keepFrom = insideTo, keepTo = insideTo;
        if (const auto k = static_cast<std::size_t>(y - oldFirst); k < oldCount) {
            const PaintedShape::Span& o = old[k];
            const bool held = o.x0 >= o.x1 || (staleX0 <= o.x0 && o.x1 <= staleX1);
            if (o.y == y && o.inside == insideAlpha && held &&
                std::max(o.insideX0, insideFrom) < std::min(o.insideX1, insideTo))
                keepFrom = std::max(o.insideX0, insideFrom), keepTo = std::min(o.insideX1, insideTo);
        }
        const std::uint32_t inside = insideAlpha == 255 ? colour.full() : colour(insideAlpha);
        fillPixels(row + insideFrom, keepFrom - insideFrom, inside);
        fillPixels(row + keepTo, insideTo - keepTo, inside);
        // Every pixel of [x0, x1) was just written, transparent ones included: the stale ones beside them are
        // reset.
        if (staleX0 < staleX1) {
            if (x0 < x1) {
                fillPixels(row + staleX0, std::min(staleX1, x0) - staleX0, 0);
                const int after = std::max(staleX0, x1);
                fillPixels(row + after, staleX1 - after, 0);
            } else {
                fillPixels(row + staleX0, staleX1 - staleX0, 0);
            }
            staleRows.take(y);
        }
        return PaintedShape::Span{y, x0, x1, insideFrom, insideTo, insideAlpha};
    };
    auto rowAt = [pixels, stride](int y) {
        return reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    };
    auto paintBuffered = [&, finishRow](const CoverageRow* first, const CoverageRow* last, PaintedShape::Span* spans) {
        for (; first != last; ++first) {
            // A copy in locals: the pixel stores could alias the row's fields, read again after each of them.
            const CoverageRow r = *first;
            const int y = r.y;
            std::uint32_t* const row = rowAt(y);
            const auto colour = rowColours(y);
            const int end = r.rightX + r.rightCount;
            if (r.leftX >= 0 && end <= width) {
                // Most edges cover one or two pixels of a row.
                auto edge = [&](int x0, const std::uint8_t* a, int count) {
                    if (count == 2)
                        colour.two(a[0], a[1], row + x0);
                    else
                        for (int i = 0; i < count; ++i) row[x0 + i] = colour(a[i]);
                };
                edge(r.leftX, alphas + r.leftAt, r.leftCount);
                edge(r.rightX, alphas + r.rightAt, r.rightCount);
            } else {  // partly beyond the target's sides
                auto lookUp = [&](int x0, std::span<const std::uint8_t> edge) {
                    const int from = std::max(0, -x0), to = std::min(static_cast<int>(edge.size()), width - x0);
                    for (int i = from; i < to; ++i) row[x0 + i] = colour(edge[static_cast<std::size_t>(i)]);
                };
                lookUp(r.leftX, coverage.left(r));
                lookUp(r.rightX, coverage.right(r));
            }
            *spans++ = finishRow(y, row, colour, std::max(0, r.leftX + r.leftCount), std::min(width, r.rightX),
                                 r.inside, std::max(0, r.leftX), std::min(width, end));
        }
        return spans;
    };
    // The buffered rows above the run, the run's, then those below it.
    const CoverageRow* const rows = coverage.rows.data();
    const CoverageRow* const rowsEnd = rows + coverage.rows.size();
    const CoverageRow* const below =
        std::find_if(rows, rowsEnd, [&run](const CoverageRow& r) { return r.y >= run.y0; });
    PaintedShape::Span* out = paintBuffered(rows, below, written.data());
    fullrow::SteppedEdge left = run.left, right = run.right;
    for (int y = run.y0; y < run.y1; ++y) {
        // Within the target, each edge's one or two pixels (twoEdgeCoverage makes sure of both), as a pair with
        // the inside pixel beside a one-pixel edge, written without asking which.
        std::uint8_t a[4];
        int leftCount, rightCount;
        const int leftX = left.row(true, a, leftCount), rightX = right.row(false, a + 2, rightCount);
        std::uint32_t* const row = rowAt(y);
        const auto colour = rowColours(y);
        colour.two(a[0], a[1], row + leftX);
        colour.two(a[2], a[3], row + rightX + rightCount - 2);
        *out++ = finishRow(y, row, colour, leftX + leftCount, rightX, 255, leftX, rightX + rightCount);
    }
    paintBuffered(below, rowsEnd, out);
    drawn.addInsideRowSpans(written);
}

// Whether the buffer still holds, untouched, the same shape painted in the same colours: every row the record
// wrote is still stale (not reset since), and nothing else has drawn there (the record would be forgotten).
bool stillPainted(const PaintedShape* painted, const TwoEdges& shape, const Table& table, const DirtyRegion* stale) {
    if (!painted || !painted->valid || !stale || painted->table != table.id) return false;
    auto same = [](const FixedLine& a, const FixedLine& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    };
    if (!same(painted->left, shape.left) || !same(painted->right, shape.right)) return false;
    for (const PaintedShape::Span& r : painted->rows)
        if (!stale->holdsRowSpan(r.y, r.x0, r.x1)) return false;
    return true;
}

// The rows of a two-edge clip, or false (having drawn nothing) when the edges are not ones it covers.
bool paintTwoEdges(const TwoEdges& shape, const Table& table, cairo_surface_t* target, DirtyRegion& drawn,
                   DirtyRegion* stale, PaintedShape* painted) {
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (stillPainted(painted, shape, table, stale)) {
        // Only what lies around the shape's rows is reset.
        cairo_surface_flush(target);
        for (const PaintedShape::Span& r : painted->rows) {
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(r.y) * stride);
            stale->clearRowExcept(r.y, r.x0, r.x1, row, 0);
        }
        drawn.addInsideRowSpans(painted->rows);
        painted->thisPicture = true;
        const PixelBox& b = shape.box;
        cairo_surface_mark_dirty_rectangle(target, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        return true;
    }
    thread_local CoverageRows coverage;
    CommonRun run;
    if (!twoEdgeCoverage(shape.left, shape.right, coverage, &run, cairo_image_surface_get_width(target))) return false;
    cairo_surface_flush(target);
    const bool sameColours = painted && painted->valid && stale && painted->table == table.id && !painted->rows.empty();
    const PaintedShape* before = sameColours ? painted : nullptr;
    thread_local std::vector<PaintedShape::Span> written;
    if (table.scaled) {
        const std::uint32_t* full = table.rowColours.data();
        paintRows(
            coverage, run, [full](int y) { return ScaledPixel(full[y]); }, target, drawn, stale, before, written);
    } else {
        paintRows(
            coverage, run, [&table](int y) { return TableRow{table.row(y)}; }, target, drawn, stale, before, written);
    }
    if (painted) {
        painted->valid = painted->thisPicture = true;
        painted->left = shape.left, painted->right = shape.right;
        painted->table = table.id;
        painted->rows.swap(written);
    }
    const PixelBox& b = shape.box;
    cairo_surface_mark_dirty_rectangle(target, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    return true;
}

}  // namespace

bool plainImageTarget(cairo_surface_t* target) {
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    double ox, oy, sx, sy;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    return ox == 0 && oy == 0 && sx == 1 && sy == 1;
}

bool paintVerticalGradientThroughClip(cairo_surface_t* target, const ClipPath& clip, cairo_pattern_t* gradient,
                                      const cairo_matrix_t& gradientCtm, DirtyRegion& drawn, DirtyRegion* stale,
                                      PaintedShape* painted) {
    if (!clip.path || clip.path->status != CAIRO_STATUS_SUCCESS || !plainImageTarget(target) ||
        !isAxisAlignedScaling(clip.ctm) || !isAxisAlignedScaling(gradientCtm))
        return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    if (drawn.width() != width || drawn.height() != height) return false;

    if (const auto shape = twoEdgesOf(clip, width, height)) {
        if (shape->box.empty()) return true;
        if (drawn.touches(shape->box)) return false;
        if (!keyOf(gradient, gradientCtm, height, shape->top, threadState.key)) return false;
        const Table* table = tableFor(threadState.key, gradient, gradientCtm);
        return table && paintTwoEdges(*shape, *table, target, drawn, stale, painted);
    }

    cairo_surface_t* coverage = coverageBuffer(width, height);
    if (!coverage) return false;

    CairoHandle cr(cairo_create(coverage));
    cairo_set_matrix(cr.get(), &clip.ctm);
    cairo_set_tolerance(cr.get(), clip.tolerance);
    cairo_set_antialias(cr.get(), clip.antialias);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    cairo_append_path(cr.get(), clip.path);
    double ux0, uy0, ux1, uy1;
    cairo_path_extents(cr.get(), &ux0, &uy0, &ux1, &uy1);
    // One pixel more on every side than the path's extents: no coverage can fall outside.
    auto within = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); };
    const cairo_matrix_t& m = clip.ctm;
    const PixelBox box{
        within(std::floor(ux0 * m.xx + m.x0) - 1, width), within(std::floor(uy0 * m.yy + m.y0) - 1, height),
        within(std::ceil(ux1 * m.xx + m.x0) + 1, width), within(std::ceil(uy1 * m.yy + m.y0) + 1, height)};
    if (box.empty()) return true;  // the clip covers no pixel: nothing to paint
    if (drawn.touches(box)) return false;

    const double top = std::clamp(std::floor(uy0 * m.yy + m.y0), 0.0, static_cast<double>(height));
    if (!keyOf(gradient, gradientCtm, height, static_cast<int>(top), threadState.key)) return false;
    const Table* table = tableFor(threadState.key, gradient, gradientCtm);
    if (!table) return false;

    if (stale) stale->clear(target, 0);
    if (painted) painted->forget();
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_fill(cr.get());
    const bool ok = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
    cr.reset();
    if (!ok) return false;
    cairo_surface_flush(coverage);
    cairo_surface_flush(target);

    unsigned char* covered = cairo_image_surface_get_data(coverage);
    const int coverageStride = cairo_image_surface_get_stride(coverage);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = box.y0; y < box.y1; ++y) {
        unsigned char* c = covered + static_cast<std::ptrdiff_t>(y) * coverageStride;
        const Span span = coveredSpan(c, box.x0, box.x1);
        if (span.first >= span.end) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        // Uncovered pixels inside the span take coverage 0, transparent: what they already are.
        if (table->scaled) {
            const std::uint32_t full = table->rowColours[static_cast<std::size_t>(y)];
            for (int x = span.first; x < span.end; ++x) row[x] = scaledBy(full, c[x]);
        } else {
            const std::uint32_t* colours = table->row(y);
            for (int x = span.first; x < span.end; ++x) row[x] = colours[c[x]];
        }
        drawn.addRowSpan(y, span.first, span.end);
        std::memset(c + span.first, 0, static_cast<std::size_t>(span.end - span.first));
    }
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    cairo_surface_mark_dirty_rectangle(coverage, box.x0, box.y0, w, h);
    cairo_surface_mark_dirty_rectangle(target, box.x0, box.y0, w, h);
    return true;
}

bool isAxisAlignedScaling(const cairo_matrix_t& m) {
    return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && std::isfinite(m.xx) && std::isfinite(m.yy) &&
           std::isfinite(m.x0) && std::isfinite(m.y0);
}

bool isWholePixelTranslation(const cairo_matrix_t& m) {
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && std::isfinite(m.x0) && std::isfinite(m.y0) &&
           m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
}

void purgeVerticalGradientTables() {
    threadState.tables.clear();
    threadState.coverage.reset();
}

}  // namespace graphics
