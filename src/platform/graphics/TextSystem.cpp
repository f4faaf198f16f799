#include "platform/graphics/TextSystem.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/graphics/PangoText.h"

namespace graphics {

namespace {

struct FcConfigRelease {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using ConfigHandle = std::unique_ptr<FcConfig, FcConfigRelease>;

bool load(FcConfig* config, const char* name) {
    // Fontconfig reads a relative path against its own configuration folder, so the path is made absolute.
    std::error_code ec;
    const auto path = std::filesystem::absolute(foundation::Bundle::mainBundle().root() / "fonts" / name, ec);
    return !ec && std::filesystem::is_regular_file(path, ec) &&
           FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue);
}

bool holdsFonts(FcConfig* config) {
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    return fonts && fonts->nfont > 0;
}

// The application's configuration: its own (fonts/faces.conf: the folders of the bundled faces and their
// fallbacks, read from their caches, and synthetic bold and oblique) with its aliases (fonts/fonts.conf), so
// no system configuration is parsed and no other folder's cache is read. Where those folders hold no font (the
// faces installed elsewhere), the system's configuration with the aliases on top.
ConfigHandle applicationConfiguration() {
    ConfigHandle own(FcConfigCreate());
    if (own && load(own.get(), "faces.conf") && load(own.get(), "fonts.conf") && FcConfigBuildFonts(own.get()) &&
        holdsFonts(own.get()))
        return own;
    // The system configuration without its fonts scanned yet, then the aliases, then the font list.
    ConfigHandle system(FcInitLoadConfig());
    if (!system) return nullptr;
    load(system.get(), "fonts.conf");
    if (!FcConfigBuildFonts(system.get())) return nullptr;
    return system;
}

// The font map and context on the application's configuration.
std::unique_ptr<TextSystem::Backend> makeBackend() {
    auto backend = std::make_unique<TextSystem::Backend>();
    // Made current before the font map exists, so that Pango's start-up finds a configuration in place instead of
    // loading the default one as well (fontconfig takes its own reference). A font map without a configuration of
    // its own uses the current one; it is not given this one explicitly, since that makes Pango rebuild its list
    // of families at once, which costs more than the rest of the set-up and is not needed to load a font.
    const ConfigHandle config = applicationConfiguration();
    if (config) FcConfigSetCurrent(config.get());

    backend->fontMap.reset(pango().pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    backend->context.reset(pango().pango_font_map_create_context(backend->fontMap.get()));

    // Exact metrics: no hinting of outlines or metrics, no rounding of glyph positions to whole pixels.
    PangoContext* context = backend->context.get();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango().pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango().pango_context_set_round_glyph_positions(context, FALSE);
    return backend;
}

}  // namespace

TextSystem::TextSystem() = default;

TextSystem::Backend& TextSystem::backend() {
    if (!backend_) backend_ = makeBackend();
    return *backend_;
}

void TextSystem::prepare() {
    std::lock_guard lock(mutex_);
    backend();
}

TextSystem::~TextSystem() = default;

TextSystem& TextSystem::current() { return foundation::SessionSlot<TextSystem>::current(); }

std::shared_ptr<TextSystem> makeTextSystem() { return std::make_shared<TextSystem>(); }

}  // namespace graphics

#if defined(TRELVO_ADDRESS_SANITIZER)
// Fontconfig keeps parts of a parsed configuration for the life of the process even once the configuration is
// destroyed (fontconfig 2.14 with Pango 1.50); LeakSanitizer should not report them in every program with text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
