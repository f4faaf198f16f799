#pragma once
// The one Pango font map and context all text goes through, on a fontconfig configuration of the system's
// fonts plus the application's aliases (fonts/fonts.conf among the resources).
#include <pango/pango.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace graphics {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectRelease>;

struct DescriptionRelease {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using DescriptionHandle = std::unique_ptr<PangoFontDescription, DescriptionRelease>;
// The Pango description of the font Font::fontWithName(name, pointSize) gives.
DescriptionHandle describeFont(const std::string& name, double pointSize);

class TextSystem {
public:
    static TextSystem& shared();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    // Pango and fontconfig objects are not thread-safe: hold this while using them.
    std::mutex& mutex() { return mutex_; }
    PangoFontMap* fontMap() const { return fontMap_.get(); }
    PangoContext* context() const { return context_.get(); }
    // The application's configuration file, or empty when it was not found or not loaded.
    const std::filesystem::path& applicationConfig() const { return applicationConfig_; }

private:
    TextSystem();

    std::mutex mutex_;
    GObjectHandle<PangoFontMap> fontMap_;
    GObjectHandle<PangoContext> context_;
    std::filesystem::path applicationConfig_;
};

}  // namespace graphics
