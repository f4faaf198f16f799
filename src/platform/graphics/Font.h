#pragma once
// Fonts and text through Pango on the application's fontconfig configuration (resources/fonts/fonts.conf).
// Metrics are exact: hint metrics and glyph-position rounding are off. Main thread; calls are serialised.
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {

class Context;
struct FontFace;

enum TextAlignment : int { kTextAlignmentLeft = 0, kTextAlignmentCenter = 1, kTextAlignmentRight = 2 };

class Font {
    struct Key {};

public:
    Font(Key, const std::string& name, double pointSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // PostScript-style names ("HelveticaNeue-Bold") or family names ("Helvetica Neue"); cached per name and size.
    static std::shared_ptr<Font> fontWithName(const std::string& name, double pointSize);
    static std::shared_ptr<Font> systemFont(double pointSize);
    static std::shared_ptr<Font> boldSystemFont(double pointSize);

    const std::string& name() const { return name_; }
    double pointSize() const { return pointSize_; }
    // The face fontconfig picked for this font: family ("Nimbus Sans") and style ("Bold").
    std::string familyResolved() const;
    std::string styleResolved() const;

    // The size a label fitted to `text` gets: logical width and line height (times the lines) in points,
    // each rounded up. Lines break only at newlines, or also between words (inside a word too long for a line)
    // past `wrapWidth` when it is > 0.
    Size sizeOfText(const std::string& text, float wrapWidth = 0) const;

    // How many characters of `text` no installed font can show (each would be drawn as an empty box).
    int unknownGlyphs(const std::string& text) const;

    // Draws `text` in `rect`. Left and right alignment place the lines' logical edges at the rect's sides;
    // centred text is centred by its ink. Vertically the ink is centred, or the first line starts at the top.
    // `wraps` breaks lines at word boundaries to fit the rect's width.
    void drawText(Context& context, const std::string& text, Rect rect, Color color, int alignment,
                  bool centreVertically = true, bool wraps = false) const;

private:
    std::string name_;
    double pointSize_;
    std::unique_ptr<FontFace> face_;
};

}  // namespace graphics
