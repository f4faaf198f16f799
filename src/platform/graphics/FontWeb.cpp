// Fonts and text of the browser build: the browser's own text engine (Canvas 2D measureText and fillText)
// on the bundled Nimbus Sans web font, in place of Pango and fontconfig. The extents follow Pango's model
// (lines one font height apart, logical boxes from the advance, ink boxes from the glyphs), so labels size
// and centre text as in the native build; the glyphs are the browser's, drawn into a picture at the
// context's pixel scale and composited by Cairo like any image.
#include "platform/graphics/Font.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/FontName.h"
#include "platform/graphics/TextSystem.h"

namespace graphics {

namespace {

constexpr const char* kSystemFamily = "Helvetica Neue";
constexpr const char* kWebFamily = "Nimbus Sans";  // the one family the page bundles (regular and bold)

// Lays `text` out (lines at newlines and, past `wrapWidth` > 0, between words or inside a word too long for
// a line) and writes [ascent, descent, then per line: advance, inkLeft, inkRight, inkAscent, inkDescent]
// into `out` (room for 2 + 5 * capacity numbers); returns the number of lines.
EM_JS(int, webLayoutText, (const char* css, const char* text, double wrapWidth, double* out, int capacity),
      { return Module.trelvoText.layout(UTF8ToString(css), UTF8ToString(text), wrapWidth, out, capacity); });

// Draws the lines of the same layout into a `width` x `height` pixel picture at `scale` pixels per point,
// line i's pen at (x[i], baseline[i]) points from the picture's corner, and writes it premultiplied, in
// Cairo's ARGB32 order, into `pixels`.
EM_JS(void, webDrawText,
      (const char* css, const char* text, double wrapWidth, const double* pens, int lines, double r, double g, double b,
       double a, double scale, int width, int height, void* pixels),
      {
          Module.trelvoText.draw(UTF8ToString(css), UTF8ToString(text), wrapWidth, pens, lines, [ r, g, b, a ], scale,
                                 width, height, pixels);
      });

struct Line {
    double advance, inkLeft, inkRight, inkAscent, inkDescent;
    double x = 0, baseline = 0;  // placed in the layout
};

struct Layout {
    double ascent = 0, descent = 0;
    std::vector<Line> lines;
    double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
    double logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
};

}  // namespace

struct FontFace {
    std::string css;
    FontRequest request;

    Layout layout(const std::string& text, double wrapWidth, int alignment) const {
        Layout l;
        std::vector<double> out(2 + 5 * 16);
        int count = webLayoutText(css.c_str(), text.c_str(), wrapWidth, out.data(), 16);
        if (count > 16) {
            out.resize(2 + 5 * static_cast<std::size_t>(count));
            count = webLayoutText(css.c_str(), text.c_str(), wrapWidth, out.data(), count);
        }
        l.ascent = out[0];
        l.descent = out[1];
        double widest = 0;
        for (int i = 0; i < count; ++i) {
            const double* v = &out[2 + 5 * static_cast<std::size_t>(i)];
            l.lines.push_back({v[0], v[1], v[2], v[3], v[4]});
            widest = std::max(widest, v[0]);
        }
        // Lines are aligned within the wrap width, or within the widest line when nothing wraps.
        const double box = wrapWidth > 0 ? wrapWidth : widest;
        const double lineHeight = l.ascent + l.descent;
        double inkLeft = INFINITY, inkRight = -INFINITY, inkTop = INFINITY, inkBottom = -INFINITY;
        double logicalLeft = INFINITY, logicalRight = -INFINITY;
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            auto& line = l.lines[i];
            line.x = alignment == kTextAlignmentCenter  ? (box - line.advance) / 2
                     : alignment == kTextAlignmentRight ? box - line.advance
                                                        : 0;
            line.baseline = static_cast<double>(i) * lineHeight + l.ascent;
            logicalLeft = std::min(logicalLeft, line.x);
            logicalRight = std::max(logicalRight, line.x + line.advance);
            if (line.inkRight > line.inkLeft) {
                inkLeft = std::min(inkLeft, line.x + line.inkLeft);
                inkRight = std::max(inkRight, line.x + line.inkRight);
                inkTop = std::min(inkTop, line.baseline - line.inkAscent);
                inkBottom = std::max(inkBottom, line.baseline + line.inkDescent);
            }
        }
        if (!l.lines.empty()) {
            l.logicalX = logicalLeft;
            l.logicalWidth = logicalRight - logicalLeft;
            l.logicalHeight = lineHeight * static_cast<double>(l.lines.size());
        }
        if (inkRight > inkLeft && inkBottom > inkTop) {
            l.inkX = inkLeft;
            l.inkY = inkTop;
            l.inkWidth = inkRight - inkLeft;
            l.inkHeight = inkBottom - inkTop;
        }
        return l;
    }
};

Font::Font(Key, const std::string& name, double pointSize)
    : name_(name), pointSize_(pointSize), face_(std::make_unique<FontFace>()) {
    face_->request = parseFontName(name);
    const auto& r = face_->request;
    // Every family is drawn in the bundled face: the layouts name Helvetica Neue, whose metrics it has.
    face_->css = std::string(r.italic ? "italic " : "") + std::to_string(std::clamp(r.weight, 100, 900)) + " " +
                 std::to_string(std::max(0.0, pointSize)) + "px \"" + kWebFamily + "\"";
}

Font::~Font() = default;

std::shared_ptr<Font> Font::fontWithName(const std::string& name, double pointSize) {
    return TextSystem::current().font(name, pointSize, [&] { return std::make_shared<Font>(Key{}, name, pointSize); });
}

std::shared_ptr<Font> Font::systemFont(double pointSize) { return fontWithName(kSystemFamily, pointSize); }
std::shared_ptr<Font> Font::boldSystemFont(double pointSize) { return fontWithName("HelveticaNeue-Bold", pointSize); }

std::string Font::familyResolved() const { return kWebFamily; }

std::string Font::styleResolved() const {
    const bool bold = face_->request.weight >= 600;
    if (face_->request.italic) return bold ? "Bold Italic" : "Italic";
    return bold ? "Bold" : "Regular";
}

Size Font::sizeOfText(const std::string& text, float wrapWidth) const {
    if (text.empty()) return {0, 0};
    const Layout l = face_->layout(text, wrapWidth, kTextAlignmentLeft);
    return {static_cast<float>(std::ceil(l.logicalWidth)), static_cast<float>(std::ceil(l.logicalHeight))};
}

void Font::drawText(Context& context, const std::string& text, Rect rect, Color color, int alignment,
                    bool centreVertically, bool wraps) const {
    if (text.empty() || !(color.alpha > 0)) return;
    const double wrapWidth = wraps ? rect.width() : 0;
    const Layout e = face_->layout(text, wrapWidth, alignment);
    if (e.inkWidth <= 0 || e.inkHeight <= 0) return;

    double x = rect.minX() - e.logicalX;
    if (alignment == kTextAlignmentCenter) x = rect.midX() - (e.inkX + e.inkWidth / 2);
    if (alignment == kTextAlignmentRight) x = rect.maxX() - (e.logicalX + e.logicalWidth);
    const double y = centreVertically ? rect.midY() - (e.inkY + e.inkHeight / 2) : rect.minY() - e.logicalY;

    context.willDraw();
    // Ink and logical boxes together, a point more for antialiasing.
    const double left = std::min(e.inkX, e.logicalX) - 1, top = std::min(e.inkY, e.logicalY) - 1;
    const double right = std::max(e.inkX + e.inkWidth, e.logicalX + e.logicalWidth) + 1;
    const double bottom = std::max(e.inkY + e.inkHeight, e.logicalY + e.logicalHeight) + 1;
    context.markDrawn(Rect(static_cast<float>(x + left), static_cast<float>(y + top), static_cast<float>(right - left),
                           static_cast<float>(bottom - top)));

    cairo_t* cr = context.cr_.get();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    if (!(scale > 0)) return;
    // The picture's corner on a whole device pixel (exact for the usual scale-and-translate transform).
    double ox = x + left, oy = y + top;
    cairo_user_to_device(cr, &ox, &oy);
    ox = std::floor(ox);
    oy = std::floor(oy);
    cairo_device_to_user(cr, &ox, &oy);
    const int width = static_cast<int>(std::ceil((x + right - ox) * scale)) + 1;
    const int height = static_cast<int>(std::ceil((y + bottom - oy) * scale)) + 1;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return;

    std::vector<double> pens;
    for (const auto& line : e.lines) {
        pens.push_back(x + line.x - ox);
        pens.push_back(y + line.baseline - oy);
    }
    SurfaceHandle picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(picture.get());
    webDrawText(face_->css.c_str(), text.c_str(), wrapWidth, pens.data(), static_cast<int>(e.lines.size()), color.red,
                color.green, color.blue, color.alpha, scale, width, height,
                cairo_image_surface_get_data(picture.get()));
    cairo_surface_mark_dirty(picture.get());

    cairo_save(cr);
    cairo_translate(cr, ox, oy);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace graphics
