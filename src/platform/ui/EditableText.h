#pragma once
// The text and selection that the text field and the text view edit, kept on UTF-8 character
// boundaries, and the keyboard focus they share through the application's first responder.
#include <string>

#include "platform/ui/TextInput.h"

namespace ui {

class View;

class EditableText {
public:
    const std::string& text() const { return text_; }
    // Replaces the whole text; the cursor goes to its end.
    void setText(std::string text);

    Range selection() const { return selection_; }
    // Clamped to the text and moved back onto character boundaries.
    void setSelection(Range range);

    // The range clamped as setSelection would clamp it.
    Range clamped(Range range) const;
    // Replaces `range` with `replacement`; the cursor goes after the inserted text.
    void replace(Range range, const std::string& replacement);
    // What the delete key removes: the selection, or the character before the cursor (empty at the start).
    Range rangeDeletedBackward() const;

    // Byte offset of the start of the UTF-8 character that contains byte `offset`.
    static std::size_t characterStart(const std::string& text, std::size_t offset);

private:
    std::string text_;
    Range selection_;
};

// Keyboard focus is one place: the application's first responder. These keep a view's answers to it.
bool takeKeyboard(View& view);
void giveUpKeyboard(const View& view);
bool hasKeyboard(const View& view);

}  // namespace ui
