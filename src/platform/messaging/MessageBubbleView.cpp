#include "platform/messaging/MessageBubbleView.h"

#include <algorithm>
#include <typeinfo>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"

namespace messaging {
namespace {
constexpr float kPadding = 10;
constexpr float kCornerRadius = 16;
const graphics::Color kBubbleColor{0.2, 0.78, 0.35, 1};
}  // namespace

MessageBubbleView::MessageBubbleView(graphics::Rect frame) : View(frame), font_(graphics::Font::systemFont(16)) {
    setUserInteractionEnabled(false);
}

bool MessageBubbleView::describeContent(ui::ContentDescription& into) {
    if (typeid(*this) != typeid(MessageBubbleView)) return false;  // a subclass may draw more
    into.add(std::shared_ptr<const void>(font_));
    into.add(text_);
    return true;
}

void MessageBubbleView::drawContent(graphics::Context& context) {
    if (text_.empty()) return;
    const auto b = bounds();
    const float textWidth = b.width() - 2 * kPadding;
    const auto need = font_->sizeOfText(text_, textWidth);
    // The bubble hugs its text, up to the view's size.
    const float w = std::min(b.width(), need.width + 2 * kPadding);
    const float h = std::min(b.height(), need.height + 2 * kPadding);
    const graphics::Rect bubble{b.maxX() - w, 0, w, h};
    context.addRoundedRect(bubble, kCornerRadius);
    context.setFillColor(kBubbleColor);
    context.fillPath();
    graphics::StateSaver saved(context);
    context.clipToRect(bubble);
    font_->drawText(context, text_, {bubble.minX() + kPadding, kPadding, w - 2 * kPadding, h - 2 * kPadding},
                    graphics::Color::whiteColor(), graphics::kTextAlignmentLeft, false, true);
}

}  // namespace messaging
