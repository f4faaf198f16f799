#pragma once
// What the keyboard talks to: a view that takes typed text at its cursor. The simulated user's keyboard
// sends its keys to the application's first responder through this interface.
#include <cstddef>
#include <string>

namespace ui {

// A run of text as byte offsets into its UTF-8 string; the cursor is an empty range.
struct Range {
    std::size_t location = 0, length = 0;
    bool operator==(const Range&) const = default;
};

class TextInput {
public:
    virtual ~TextInput() = default;
    // Replaces the selection (at the cursor: inserts) and puts the cursor after the new text.
    virtual void insertText(const std::string& text) = 0;
    // Removes the selection, or the one character before the cursor.
    virtual void deleteBackward() = 0;
    // The return key was pressed.
    virtual void returnKey() = 0;
    virtual std::string text() const = 0;
};

}  // namespace ui
