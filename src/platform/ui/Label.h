#pragma once
// A view that shows a line (or lines) of text. Takes no touches.
#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

namespace ui {

// The alignments are the drawing layer's, as the platform numbers them.
using graphics::kTextAlignmentCenter;
using graphics::kTextAlignmentLeft;
using graphics::kTextAlignmentRight;
using graphics::TextAlignment;

class Label : public View {
public:
    explicit Label(graphics::Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Tells the device the text a named label shows from the start (the layout's), which is no change.
    void reportInitialText();
    const std::shared_ptr<graphics::Font>& font() const { return font_; }
    void setFont(std::shared_ptr<graphics::Font> font);
    int textAlignment() const { return alignment_; }
    void setTextAlignment(int alignment) { alignment_ = alignment; }
    graphics::Color textColor() const { return textColor_; }
    void setTextColor(graphics::Color color) { textColor_ = color; }
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    // Text shrinks to fit the width when set (down to this fraction of the font size); 0 = never.
    float minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(float f) { minimumScaleFactor_ = f; }

    // The size the text needs in the label's font.
    graphics::Size sizeThatFits() const;
    // Resizes the bounds to the text, keeping the frame's origin.
    void sizeToFit();

    void drawContent(graphics::Context& context) override;

private:
    std::string text_;
    std::shared_ptr<graphics::Font> font_;
    int alignment_ = kTextAlignmentLeft;
    graphics::Color textColor_ = graphics::Color::blackColor();
    int numberOfLines_ = 1;
    float minimumScaleFactor_ = 0;
};

}  // namespace ui
