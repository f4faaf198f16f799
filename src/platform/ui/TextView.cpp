#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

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

TextView::~TextView() = default;

void TextView::setText(const std::string& text) {
    editor_.setText(text);
    layout_.reset();  // laid out at the next draw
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
    if (layout_) layout_->replace(range.location, range.length, replacement);
}

void TextView::touchUpInside(graphics::Point) { becomeFirstResponder(); }

bool TextView::resignFirstResponder() {
    giveUpKeyboard(*this);
    return true;
}

const graphics::TextLayout& TextView::layout(float wrapWidth) {
    if (!layout_ || layout_->font() != font_ || layout_->wrapWidth() != wrapWidth) {
        layout_ = std::make_unique<graphics::TextLayout>(font_, wrapWidth);
        layout_->setText(editor_.text());
    }
    return *layout_;
}

bool TextView::describeContent(ContentDescription& into) {
    if (typeid(*this) != typeid(TextView)) return false;  // a subclass may draw more
    into.add(std::shared_ptr<const void>(font_));
    into.add(editor_.text());
    for (const double v : {textColor_.red, textColor_.green, textColor_.blue, textColor_.alpha}) into.add(v);
    const bool editing = isFirstResponder();
    into.add(editing);
    if (editing) into.add(editor_.selection().location);  // the cursor, and the scroll that keeps it in sight
    return true;
}

void TextView::drawContent(graphics::Context& context) {
    View::drawContent(context);
    const auto b = bounds();
    const graphics::Rect inner{kInset, kInset, std::max(0.0f, b.width() - 2 * kInset),
                               std::max(0.0f, b.height() - 2 * kInset)};
    graphics::StateSaver saved(context);
    context.clipToRect({0, 0, b.width(), b.height()});

    // While editing, a text taller than the view scrolls up so the cursor stays in sight. The cursor stands on
    // whole points: at the bottom of its line, one line height up.
    const auto& text = layout(inner.width());
    const bool editing = isFirstResponder();
    const float lineHeight = font_->sizeOfText("X").height;
    graphics::Point cursor{0, 0};
    if (editing) {
        const auto caret = text.caretAt(editor_.selection().location);
        cursor = {static_cast<float>(std::ceil(caret.x)), static_cast<float>(std::ceil(caret.bottom)) - lineHeight};
    }
    const float scroll = editing ? std::max(0.0f, cursor.y + lineHeight - inner.height()) : 0.0f;
    text.draw(context, {inner.minX(), inner.minY() - scroll}, textColor_, {0, 0, b.width(), b.height()});
    if (editing)
        context.fillRect(
            {inner.minX() + std::min(cursor.x, inner.width() - 1), inner.minY() + cursor.y - scroll, 2, lineHeight},
            kCursorColor);
}

}  // namespace ui
