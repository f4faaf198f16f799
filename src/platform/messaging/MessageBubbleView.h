#pragma once
// The composer's message body as a speech bubble: a rounded green box with the text wrapped inside.
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace graphics {
class Font;
}

namespace messaging {

class MessageBubbleView : public ui::View {
public:
    explicit MessageBubbleView(graphics::Rect frame);

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    void drawContent(graphics::Context& context) override;
    bool describeContent(ui::ContentDescription& into) override;

private:
    std::string text_;
    std::shared_ptr<graphics::Font> font_;
};

}  // namespace messaging
