#pragma once
// A single-line text field. A tap gives it the keyboard; the return key sends its actions (the
// platform's "did end on exit" event), which is where a layout connects an operation that hides the
// keyboard. Without actions, return keeps the keyboard and does nothing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/EditableText.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace graphics {
class Font;
}

namespace ui {

class TextField : public View, public TextInput {
public:
    using Action = std::function<void(const std::shared_ptr<View>& sender)>;

    explicit TextField(graphics::Rect frame = {});

    std::string text() const override { return editor_.text(); }
    void setText(const std::string& text) { editor_.setText(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    const std::shared_ptr<graphics::Font>& font() const { return font_; }
    void setFont(std::shared_ptr<graphics::Font> font);
    graphics::Color textColor() const { return textColor_; }
    void setTextColor(graphics::Color color) { textColor_ = color; }
    int textAlignment() const { return alignment_; }
    void setTextAlignment(int alignment) { alignment_ = alignment; }
    Range selectedRange() const { return editor_.selection(); }
    void setSelectedRange(Range range) { editor_.setSelection(range); }

    // Sent, in the order added, when return is pressed in the field; `name` is the operation's name.
    void addAction(std::string name, Action action);
    bool sendsAction(const std::string& name) const;

    // TextInput
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKey() override;

    void touchUpInside(graphics::Point p) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return takeKeyboard(*this); }
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return hasKeyboard(*this); }

    void drawContent(graphics::Context& context) override;
    bool describeContent(ContentDescription& into) override;

private:
    EditableText editor_;
    std::string placeholder_;
    std::shared_ptr<graphics::Font> font_;
    graphics::Color textColor_ = graphics::Color::blackColor();
    int alignment_ = kTextAlignmentLeft;
    std::vector<std::pair<std::string, Action>> actions_;
};

}  // namespace ui
