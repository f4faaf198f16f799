// The browser build's text layout: the browser's text engine measures whole texts (FontWeb.cpp), so a caret is
// placed by measuring prefixes and the whole text is drawn each time.
#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/Font.h"

namespace graphics {

struct TextLayout::Impl {
    std::shared_ptr<Font> font;
    float wrapWidth;
    std::string text;
};

TextLayout::TextLayout(std::shared_ptr<Font> font, float wrapWidth)
    : impl_(std::make_unique<Impl>(Impl{std::move(font), wrapWidth, {}})) {}

TextLayout::~TextLayout() = default;

const std::shared_ptr<Font>& TextLayout::font() const { return impl_->font; }
float TextLayout::wrapWidth() const { return impl_->wrapWidth; }
const std::string& TextLayout::text() const { return impl_->text; }
void TextLayout::setText(std::string text) { impl_->text = std::move(text); }

void TextLayout::replace(std::size_t location, std::size_t length, const std::string& replacement) {
    location = std::min(location, impl_->text.size());
    impl_->text.replace(location, std::min(length, impl_->text.size() - location), replacement);
}

TextLayout::Caret TextLayout::caretAt(std::size_t index) const {
    const Font& font = *impl_->font;
    const float wrapWidth = impl_->wrapWidth;
    const std::string before = impl_->text.substr(0, std::min(index, impl_->text.size()));
    const double lineHeight = font.sizeOfText("X").height;
    if (before.empty()) return {0, 0, lineHeight};
    if (before.back() == '\n') {
        const double bottom = font.sizeOfText(before + "X", wrapWidth).height;
        return {0, bottom - lineHeight, bottom};
    }
    // Lines wrap at word starts, so the caret's line begins at the last word start whose prefix still needs fewer
    // lines than the text before the caret. A prefix's height only grows with its length.
    auto heightOfPrefix = [&](std::size_t end) {
        if (end > 0 && before[end - 1] == '\n') --end;  // a line break of its own adds no line yet
        return font.sizeOfText(before.substr(0, end), wrapWidth).height;
    };
    const float height = heightOfPrefix(before.size());
    std::vector<std::size_t> wordStarts{0};
    for (std::size_t i = 0; i + 1 < before.size(); ++i)
        if (before[i] == ' ' || before[i] == '\n') wordStarts.push_back(i + 1);
    const auto firstOnLastLine = std::partition_point(wordStarts.begin() + 1, wordStarts.end(),
                                                      [&](std::size_t s) { return heightOfPrefix(s) < height; });
    std::string line = before.substr(*(firstOnLastLine - 1));
    if (const auto nl = line.rfind('\n'); nl != std::string::npos) line.erase(0, nl + 1);
    return {font.sizeOfText(line).width, height - lineHeight, height};
}

void TextLayout::draw(Context& context, Point origin, Color color, Rect) const {
    const auto& m = *impl_;
    if (m.text.empty()) return;
    const float height = m.font->sizeOfText(m.text, m.wrapWidth).height;
    m.font->drawText(context, m.text, {origin.x, origin.y, m.wrapWidth, height}, color, kTextAlignmentLeft, false,
                     true);
}

}  // namespace graphics
