#pragma once
// The text system's Pango side (native builds): one font map and one context on the application's fontconfig
// configuration, for every font of the session.

#include <memory>
#include <string>

#include "platform/graphics/PangoLibrary.h"
#include "platform/graphics/TextSystem.h"

namespace graphics {

struct GObjectRelease {
    void operator()(gpointer object) const { pango().g_object_unref(object); }
};
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectRelease>;

struct DescriptionRelease {
    void operator()(PangoFontDescription* d) const { pango().pango_font_description_free(d); }
};
using DescriptionHandle = std::unique_ptr<PangoFontDescription, DescriptionRelease>;
// The Pango description of the font Font::fontWithName(name, pointSize) gives.
DescriptionHandle describeFont(const std::string& name, double pointSize);

struct TextSystem::Backend {
    GObjectHandle<PangoFontMap> fontMap;
    GObjectHandle<PangoContext> context;
};

}  // namespace graphics
