#include "platform/ui/TextField.h"

#include <algorithm>
#include <typeinfo>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"

namespace ui {
namespace {
constexpr float kInset = 8;          // text to the box's sides
constexpr float kDefaultRadius = 6;  // the rounded box when the layer sets no radius
const graphics::Color kPlaceholderColor{0.7, 0.7, 0.72, 1};
const graphics::Color kCursorColor{0.2, 0.45, 0.95, 1};
}  // namespace

TextField::TextField(graphics::Rect frame) : View(frame), font_(graphics::Font::systemFont(17)) {}

void TextField::setFont(std::shared_ptr<graphics::Font> font) {
    if (font) font_ = std::move(font);
}

void TextField::addAction(std::string name, Action action) {
    actions_.emplace_back(std::move(name), std::move(action));
}

bool TextField::sendsAction(const std::string& name) const {
    return std::any_of(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == name; });
}

void TextField::insertText(const std::string& text) {
    // One line only: a pasted line break is not kept.
    std::string line = text;
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    editor_.replace(editor_.selection(), line);
}

void TextField::deleteBackward() { editor_.replace(editor_.rangeDeletedBackward(), ""); }

void TextField::returnKey() {
    auto self = shared_from_this();  // an action may take the field off its screen
    auto actions = actions_;
    for (auto& [name, action] : actions) action(self);
}

void TextField::touchUpInside(graphics::Point) { becomeFirstResponder(); }

bool TextField::resignFirstResponder() {
    giveUpKeyboard(*this);
    return true;
}

bool TextField::describeContent(ContentDescription& into) {
    if (typeid(*this) != typeid(TextField)) return false;  // a subclass may draw more
    into.add(std::shared_ptr<const void>(font_));
    into.add(alignment_);
    into.add(text());
    if (text().empty())
        into.add(placeholder_);
    else
        for (const double v : {textColor_.red, textColor_.green, textColor_.blue, textColor_.alpha}) into.add(v);
    const bool editing = isFirstResponder();
    into.add(editing);
    if (editing) into.add(selectedRange().location);
    return true;
}

void TextField::drawContent(graphics::Context& context) {
    const auto b = bounds();
    const float radius = layer().cornerRadius() > 0 ? layer().cornerRadius() : kDefaultRadius;
    context.addRoundedRect(b, radius);
    context.setFillColor(backgroundColor().value_or(graphics::Color::whiteColor()));
    context.fillPath();

    const graphics::Rect inner{kInset, 0, std::max(0.0f, b.width() - 2 * kInset), b.height()};
    graphics::StateSaver saved(context);
    context.clipToRect(inner);
    const std::string& shown = text();
    if (shown.empty()) {
        if (!placeholder_.empty()) font_->drawText(context, placeholder_, inner, kPlaceholderColor, alignment_);
    } else {
        // A text longer than the box shows its end, where typing happens.
        const float width = font_->sizeOfText(shown).width;
        graphics::Rect area = inner;
        int alignment = alignment_;
        if (width > inner.width()) {
            area = {inner.maxX() - width, 0, width, b.height()};
            alignment = kTextAlignmentLeft;
        }
        font_->drawText(context, shown, area, textColor_, alignment);
    }
    if (!isFirstResponder()) return;

    const std::string before = shown.substr(0, selectedRange().location);
    const float textWidth = font_->sizeOfText(shown).width, beforeWidth = font_->sizeOfText(before).width;
    float x = inner.minX() + beforeWidth;
    if (textWidth > inner.width() || alignment_ == kTextAlignmentRight)
        x = inner.maxX() - textWidth + beforeWidth;
    else if (alignment_ == kTextAlignmentCenter)
        x = inner.midX() - textWidth / 2 + beforeWidth;
    const float lineHeight = font_->sizeOfText("X").height;
    context.fillRect({x, (b.height() - lineHeight) / 2, 2, lineHeight}, kCursorColor);
}

}  // namespace ui
