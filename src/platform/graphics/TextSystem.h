#pragma once
// The session's text system: the fonts in use, one per name and size, and the backend's machinery behind them
// (natively Pango's font map and context on the application's fontconfig configuration, in the browser its
// canvas). The session owns it, makes it when a font is first asked for (the backend when text is first measured
// or drawn) and destroys it after everything that holds a font, so no font outlives the font map it points into.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace graphics {

class Font;

class TextSystem {
public:
    TextSystem();
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    // The running session's text system; std::logic_error when no session runs.
    static TextSystem& current();

    // The backend's objects (PangoText.h natively), set up when first asked for, so a session that never
    // measures or draws text loads no font configuration. Hold mutex() while using them.
    struct Backend;
    Backend& backend();
    // Sets the backend up now: natively that makes the application's font configuration current, which text
    // drawn straight through Cairo (a report's) needs too.
    void prepare();

    // Pango and fontconfig objects are not thread-safe: hold this while using them or the fonts.
    std::mutex& mutex() { return mutex_; }

    // The font of this name and size, made by `make` the first time and shared while anyone holds it. Labels
    // that shrink their text to fit ask for many sizes: past a few dozen, the ones nobody holds are forgotten.
    template <class Make>
    std::shared_ptr<Font> font(const std::string& name, double pointSize, Make make) {
        auto& cached = fonts_[{name, pointSize}];
        if (cached) return cached;
        auto font = cached = make();
        constexpr std::size_t kKeepUnused = 64;
        if (fonts_.size() > kKeepUnused)
            std::erase_if(fonts_, [](const auto& entry) { return entry.second.use_count() == 1; });
        return font;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<Backend> backend_;
    std::map<std::pair<std::string, double>, std::shared_ptr<Font>> fonts_;  // go before the backend they point into
};

// A text system for the session to own.
std::shared_ptr<TextSystem> makeTextSystem();

}  // namespace graphics
