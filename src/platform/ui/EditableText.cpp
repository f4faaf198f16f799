#include "platform/ui/EditableText.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/View.h"

namespace ui {

std::size_t EditableText::characterStart(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) --offset;
    return offset;
}

void EditableText::setText(std::string text) {
    text_ = std::move(text);
    selection_ = {text_.size(), 0};
}

Range EditableText::clamped(Range range) const {
    const std::size_t start = characterStart(text_, range.location);
    const std::size_t requestedEnd = range.location > text_.size()
                                         ? text_.size()
                                         : range.location + std::min(range.length, text_.size() - range.location);
    const std::size_t end = std::max(start, characterStart(text_, requestedEnd));
    return {start, end - start};
}

void EditableText::setSelection(Range range) { selection_ = clamped(range); }

void EditableText::replace(Range range, const std::string& replacement) {
    const Range r = clamped(range);
    text_.replace(r.location, r.length, replacement);
    selection_ = {r.location + replacement.size(), 0};
}

Range EditableText::rangeDeletedBackward() const {
    if (selection_.length > 0 || selection_.location == 0) return selection_;
    const std::size_t start = characterStart(text_, selection_.location - 1);
    return {start, selection_.location - start};
}

bool takeKeyboard(View& view) {
    Application::sharedApplication().setFirstResponder(view.shared_from_this());
    return true;
}

void giveUpKeyboard(const View& view) {
    if (hasKeyboard(view)) Application::sharedApplication().setFirstResponder(nullptr);
}

bool hasKeyboard(const View& view) { return Application::sharedApplication().firstResponder().get() == &view; }

}  // namespace ui
