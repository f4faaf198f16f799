#include "platform/ui/Button.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

namespace ui {

Button::Button(graphics::Rect frame) : View(frame), font_(graphics::Font::boldSystemFont(18)) {}

void Button::setFont(std::shared_ptr<graphics::Font> font) {
    if (font) font_ = std::move(font);
}

void Button::addAction(std::string name, Action action) { actions_.emplace_back(std::move(name), std::move(action)); }

bool Button::sendsAction(const std::string& name) const {
    for (auto& a : actions_)
        if (a.first == name) return true;
    return false;
}

void Button::touchUpInside(graphics::Point) {
    if (enabled_) sendActions();
}

void Button::sendActions() {
    auto self = shared_from_this();  // an action may remove the button from its screen
    auto actions = actions_;
    for (auto& [name, action] : actions) action(self);
}

void Button::drawContent(graphics::Context& context) {
    const auto b = bounds();
    if (auto bg = backgroundColor(); bg && bg->alpha > 0) {
        if (layer().cornerRadius() > 0) {
            context.addRoundedRect(b, layer().cornerRadius());
            context.setFillColor(*bg);
            context.fillPath();
        } else {
            context.fillRect(b, *bg);
        }
    }
    if (image_) context.drawImage(*image_, b, enabled_ ? 1.0 : 0.4);
    if (!title_.empty()) font_->drawText(context, title_, b, enabled_ ? titleColor_ : titleColor_.withAlpha(0.4), 1);
}

}  // namespace ui
