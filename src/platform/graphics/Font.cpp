#include "platform/graphics/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/Context.h"
#include "platform/graphics/FontName.h"
#include "platform/graphics/PangoText.h"
#include "platform/graphics/TextSystem.h"

namespace graphics {

namespace {

constexpr const char* kSystemFamily = "Helvetica Neue";

PangoFontDescription* describe(const FontRequest& request, double pointSize) {
    PangoFontDescription* d = pango().pango_font_description_new();
    pango().pango_font_description_set_family(d, request.family.empty() ? kSystemFamily : request.family.c_str());
    pango().pango_font_description_set_weight(d, static_cast<PangoWeight>(request.weight));
    pango().pango_font_description_set_style(d, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango().pango_font_description_set_stretch(d, request.condensed ? PANGO_STRETCH_CONDENSED : PANGO_STRETCH_NORMAL);
    // Absolute size: one point of the font is one unit of the drawing space, whatever the resolution.
    pango().pango_font_description_set_absolute_size(d, std::max(0.0, pointSize) * PANGO_SCALE);
    return d;
}

struct Extents {
    double inkX, inkY, inkWidth, inkHeight;
    double logicalX, logicalY, logicalWidth, logicalHeight;
};

Extents extentsOf(PangoLayout* layout) {
    PangoRectangle ink, logical;
    pango().pango_layout_get_extents(layout, &ink, &logical);
    constexpr double unit = PANGO_SCALE;
    return {ink.x / unit,     ink.y / unit,     ink.width / unit,     ink.height / unit,
            logical.x / unit, logical.y / unit, logical.width / unit, logical.height / unit};
}

}  // namespace

DescriptionHandle describeFont(const std::string& name, double pointSize) {
    return DescriptionHandle(describe(parseFontName(name), pointSize));
}

// The Pango side of a font, created when the font first measures or draws (a font merely chosen sets no text
// machinery up, nor loads Pango) and reused for every measurement and drawing. Used with the text system's mutex held.
struct FontFace {
    std::string name;
    double pointSize;
    DescriptionHandle description;
    GObjectHandle<PangoLayout> layout;

    const PangoFontDescription* described() {
        if (!description) description = describeFont(name, pointSize);
        return description.get();
    }

    // The layout holding `text`.
    PangoLayout* setText(const std::string& text, double wrapWidth, PangoAlignment alignment) {
        if (!layout) {
            layout.reset(pango().pango_layout_new(TextSystem::current().backend().context.get()));
            pango().pango_layout_set_font_description(layout.get(), described());
            pango().pango_layout_set_wrap(layout.get(),
                                          PANGO_WRAP_WORD_CHAR);  // words too long for a line break anywhere
        }
        PangoLayout* l = layout.get();
        pango().pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
        pango().pango_layout_set_width(l, wrapWidth > 0 ? static_cast<int>(std::lround(wrapWidth * PANGO_SCALE)) : -1);
        pango().pango_layout_set_alignment(l, alignment);
        return l;
    }
};

Font::Font(Key, const std::string& name, double pointSize)
    : name_(name), pointSize_(pointSize), face_(std::make_unique<FontFace>(FontFace{name, pointSize, {}, {}})) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::fontWithName(const std::string& name, double pointSize) {
    auto& text = TextSystem::current();
    std::lock_guard lock(text.mutex());
    return text.font(name, pointSize, [&] { return std::make_shared<Font>(Key{}, name, pointSize); });
}

std::shared_ptr<Font> Font::systemFont(double pointSize) { return fontWithName(kSystemFamily, pointSize); }
std::shared_ptr<Font> Font::boldSystemFont(double pointSize) { return fontWithName("HelveticaNeue-Bold", pointSize); }

namespace {

std::string patternString(PangoFont* font, const char* object) {
    const auto& p = pango();
    if (!p.g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(font), p.pango_fc_font_get_type())) return {};
    FcPattern* pattern = p.pango_fc_font_get_pattern(reinterpret_cast<PangoFcFont*>(font));
    FcChar8* value = nullptr;
    if (!pattern || FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

std::string resolved(FontFace& face, const char* object) {
    auto& text = TextSystem::current();
    std::lock_guard lock(text.mutex());
    auto& backend = text.backend();
    GObjectHandle<PangoFont> font(
        pango().pango_font_map_load_font(backend.fontMap.get(), backend.context.get(), face.described()));
    return font ? patternString(font.get(), object) : std::string{};
}

}  // namespace

std::string Font::familyResolved() const { return resolved(*face_, FC_FAMILY); }
std::string Font::styleResolved() const { return resolved(*face_, FC_STYLE); }

Size Font::sizeOfText(const std::string& text, float wrapWidth) const {
    if (text.empty()) return {0, 0};
    std::lock_guard lock(TextSystem::current().mutex());
    const Extents e = extentsOf(face_->setText(text, wrapWidth, PANGO_ALIGN_LEFT));
    return {static_cast<float>(std::ceil(e.logicalWidth)), static_cast<float>(std::ceil(e.logicalHeight))};
}

int Font::unknownGlyphs(const std::string& text) const {
    std::lock_guard lock(TextSystem::current().mutex());
    return pango().pango_layout_get_unknown_glyphs_count(face_->setText(text, 0, PANGO_ALIGN_LEFT));
}

void Font::drawText(Context& context, const std::string& text, Rect rect, Color color, int alignment,
                    bool centreVertically, bool wraps) const {
    if (text.empty() || !(color.alpha > 0)) return;
    std::lock_guard lock(TextSystem::current().mutex());
    const PangoAlignment align = alignment == kTextAlignmentCenter  ? PANGO_ALIGN_CENTER
                                 : alignment == kTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_LEFT;
    PangoLayout* layout = face_->setText(text, wraps ? rect.width() : 0, align);
    const Extents e = extentsOf(layout);
    if (e.inkWidth <= 0 || e.inkHeight <= 0) return;

    double x = rect.minX() - e.logicalX;
    if (align == PANGO_ALIGN_CENTER) x = rect.midX() - (e.inkX + e.inkWidth / 2);
    if (align == PANGO_ALIGN_RIGHT) x = rect.maxX() - (e.logicalX + e.logicalWidth);
    const double y = centreVertically ? rect.midY() - (e.inkY + e.inkHeight / 2) : rect.minY() - e.logicalY;

    context.willDraw();
    // Ink and logical boxes together, a point more for antialiasing and hinting.
    const double left = std::min(e.inkX, e.logicalX), top = std::min(e.inkY, e.logicalY);
    const double right = std::max(e.inkX + e.inkWidth, e.logicalX + e.logicalWidth);
    const double bottom = std::max(e.inkY + e.inkHeight, e.logicalY + e.logicalHeight);
    context.markDrawn(Rect(static_cast<float>(x + left), static_cast<float>(y + top), static_cast<float>(right - left),
                           static_cast<float>(bottom - top)),
                      1);
    cairo_t* cr = context.cr_.get();
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, x, y);
    pango().pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

}  // namespace graphics
