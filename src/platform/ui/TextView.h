#pragma once
// A multi-line text view. A tap gives it the keyboard; every change (typing, return, delete, paste) is
// first offered to its delegate, which may refuse it. Lines wrap at word boundaries. The text is laid out once and
// kept laid out through changes, and only the lines in sight are drawn, so a long message stays quick to edit.
#include <memory>
#include <string>

#include "platform/ui/EditableText.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace graphics {
class Font;
class TextLayout;
}  // namespace graphics

namespace ui {

class TextView;

// The delegate is not held (weak); a text view without one accepts every change.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    // Asked before `text` replaces `range` (the selection, or what delete removes, with empty `text`).
    virtual bool textViewShouldChangeTextInRangeReplacementText(TextView&, Range, const std::string&) { return true; }
};

class TextView : public View, public TextInput {
public:
    explicit TextView(graphics::Rect frame = {});
    ~TextView() override;

    std::string text() const override { return editor_.text(); }
    // Not offered to the delegate, as on the platform; the cursor goes to the end.
    void setText(const std::string& text);
    const std::shared_ptr<graphics::Font>& font() const { return font_; }
    void setFont(std::shared_ptr<graphics::Font> font);
    graphics::Color textColor() const { return textColor_; }
    void setTextColor(graphics::Color color) { textColor_ = color; }
    Range selectedRange() const { return editor_.selection(); }
    void setSelectedRange(Range range) { editor_.setSelection(range); }
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // TextInput
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKey() override { insertText("\n"); }

    void touchUpInside(graphics::Point p) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return takeKeyboard(*this); }
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return hasKeyboard(*this); }

    void drawContent(graphics::Context& context) override;
    bool describeContent(ContentDescription& into) override;

private:
    // Replaces `range` with `replacement` if the delegate agrees.
    void change(Range range, const std::string& replacement);
    // The text laid out at `wrapWidth` in the current font.
    const graphics::TextLayout& layout(float wrapWidth);

    EditableText editor_;
    // Made at the first draw and again when the font or the width changes; follows every change of the text.
    std::unique_ptr<graphics::TextLayout> layout_;
    std::shared_ptr<graphics::Font> font_;
    graphics::Color textColor_ = graphics::Color::blackColor();
    std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace ui
