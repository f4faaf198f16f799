#include "platform/ui/TextView.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

namespace ui {
namespace {
constexpr float kInset = 8;
const graphics::Color kCursorColor{0.2, 0.45, 0.95, 1};
}  // namespace

TextView::TextView(graphics::Rect frame) : View(frame), font_(graphics::Font::systemFont(17)) {
    setBackgroundColor(graphics::Color::whiteColor());
}

void TextView::setFont(std::shared_ptr<graphics::Font> font) {
    if (font) font_ = std::move(font);
}

void TextView::insertText(const std::string& text) { change(editor_.selection(), text); }

void TextView::deleteBackward() {
    const Range range = editor_.rangeDeletedBackward();
    if (range.length > 0) change(range, "");
}

void TextView::change(Range range, const std::string& replacement) {
    range = editor_.clamped(range);
    auto self = std::static_pointer_cast<TextView>(shared_from_this());  // the delegate may take us off screen
    if (auto d = delegate(); d && !d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement)) return;
    editor_.replace(range, replacement);
}

void TextView::touchUpInside(graphics::Point) { becomeFirstResponder(); }

bool TextView::resignFirstResponder() {
    giveUpKeyboard(*this);
    return true;
}

graphics::Point TextView::cursorPosition(float wrapWidth) const {
    const std::string before = editor_.text().substr(0, editor_.selection().location);
    const float lineHeight = font_->sizeOfText("X").height;
    if (before.empty()) return {0, 0};
    if (before.back() == '\n') return {0, font_->sizeOfText(before + "X", wrapWidth).height - lineHeight};
    // Lines wrap at word starts, so the cursor's line begins at the last word start whose prefix still
    // needs fewer lines than the text before the cursor. A prefix's height only grows with its length.
    auto heightOfPrefix = [&](std::size_t end) {
        if (end > 0 && before[end - 1] == '\n') --end;  // a line break of its own adds no line yet
        return font_->sizeOfText(before.substr(0, end), wrapWidth).height;
    };
    const float height = heightOfPrefix(before.size());
    std::vector<std::size_t> wordStarts{0};
    for (std::size_t i = 0; i + 1 < before.size(); ++i)
        if (before[i] == ' ' || before[i] == '\n') wordStarts.push_back(i + 1);
    const auto firstOnLastLine = std::partition_point(wordStarts.begin() + 1, wordStarts.end(),
                                                      [&](std::size_t s) { return heightOfPrefix(s) < height; });
    std::string line = before.substr(*(firstOnLastLine - 1));
    if (const auto nl = line.rfind('\n'); nl != std::string::npos) line.erase(0, nl + 1);
    return {font_->sizeOfText(line).width, height - lineHeight};
}

void TextView::drawContent(graphics::Context& context) {
    View::drawContent(context);
    const auto b = bounds();
    const graphics::Rect inner{kInset, kInset, std::max(0.0f, b.width() - 2 * kInset),
                               std::max(0.0f, b.height() - 2 * kInset)};
    graphics::StateSaver saved(context);
    context.clipToRect({0, 0, b.width(), b.height()});

    // While editing, a text taller than the view scrolls up so the cursor stays in sight.
    const bool editing = isFirstResponder();
    const auto cursor = editing ? cursorPosition(inner.width()) : graphics::Point{0, 0};
    const float lineHeight = font_->sizeOfText("X").height;
    const float scroll = editing ? std::max(0.0f, cursor.y + lineHeight - inner.height()) : 0.0f;
    const std::string& shown = editor_.text();
    const float textHeight = std::max(lineHeight, font_->sizeOfText(shown, inner.width()).height);
    if (!shown.empty())
        font_->drawText(context, shown, {inner.minX(), inner.minY() - scroll, inner.width(), textHeight}, textColor_,
                        kTextAlignmentLeft, false, true);
    if (editing)
        context.fillRect(
            {inner.minX() + std::min(cursor.x, inner.width() - 1), inner.minY() + cursor.y - scroll, 2, lineHeight},
            kCursorColor);
}

}  // namespace ui
