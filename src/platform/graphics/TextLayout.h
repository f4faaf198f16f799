#pragma once
// A text broken into lines at a width and laid out once, for a view that edits and draws it many times. A change
// lays the text out again only from a few lines before it until the lines fall back into step with the old ones,
// and drawing shapes only the lines in sight, so a message of a megabyte is edited and drawn within a frame.
//
// The text is laid out a few kilobytes at a time, each piece starting at a line start: lines break first-fit, so a
// line depends only on the text from its own start on. No piece outgrows the text engine's units, which a run of
// some 250,000 characters overflows in one layout (it is then laid out as one line and draws nothing).
#include <cstddef>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace graphics {

class Context;
class Font;

class TextLayout {
public:
    // Lines break at newlines and, when `wrapWidth` > 0, as Font::drawText breaks them to fit that width.
    TextLayout(std::shared_ptr<Font> font, float wrapWidth);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const std::shared_ptr<Font>& font() const;
    float wrapWidth() const;
    const std::string& text() const;
    void setText(std::string text);
    // Replaces `length` bytes at `location` with `replacement`; both ends lie on character boundaries.
    void replace(std::size_t location, std::size_t length, const std::string& replacement);

    // The caret before byte `index` (clamped to the text): its x and its line's top and bottom, in points from the
    // text's top left. At a wrap the caret starts the next line; after a final newline it is on the empty last line.
    struct Caret {
        double x, top, bottom;
    };
    Caret caretAt(std::size_t index) const;
    std::size_t lineCount() const;

    // Draws the lines that cross `visible`, the text's top left at `origin`, both in the context's user space.
    void draw(Context& context, Point origin, Color color, Rect visible) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace graphics
