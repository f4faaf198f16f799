#include "platform/graphics/TextSystem.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/foundation/Bundle.h"

namespace graphics {

namespace {

struct FcConfigRelease {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

std::filesystem::path findApplicationConfig() {
    // Fontconfig reads a relative path against its own configuration folder, so make it absolute.
    std::error_code ec;
    auto path = std::filesystem::absolute(foundation::Bundle::mainBundle().root() / "fonts" / "fonts.conf", ec);
    return !ec && std::filesystem::is_regular_file(path, ec) ? path : std::filesystem::path{};
}

}  // namespace

TextSystem& TextSystem::shared() {
    static TextSystem system;
    return system;
}

TextSystem::TextSystem() {
    // The system configuration without its fonts scanned yet, then our aliases, then the font list.
    std::unique_ptr<FcConfig, FcConfigRelease> config(FcInitLoadConfig());
    if (config) {
        if (auto path = findApplicationConfig();
            !path.empty() && FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue))
            applicationConfig_ = path;
        if (!FcConfigBuildFonts(config.get())) config.reset();
    }
    // Made current before the font map exists, so that Pango's start-up finds a configuration in place instead of
    // loading the default one a second time (it takes its own reference).
    if (config) FcConfigSetCurrent(config.get());

    fontMap_.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    // The font map takes its own reference to the configuration.
    if (config && PANGO_IS_FC_FONT_MAP(fontMap_.get()))
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), config.get());
    context_.reset(pango_font_map_create_context(fontMap_.get()));

    // Exact metrics: no hinting of outlines or metrics, no rounding of glyph positions to whole pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
}

}  // namespace graphics

#if defined(TRELVO_ADDRESS_SANITIZER)
// Fontconfig keeps parts of a parsed configuration for the life of the process even once the configuration is
// destroyed (fontconfig 2.14 with Pango 1.50); LeakSanitizer should not report them in every program with text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
