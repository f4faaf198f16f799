#include "platform/ui/AlertView.h"

#include <algorithm>
#include <typeinfo>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"

namespace ui {
namespace {
constexpr float kBoxWidth = 270, kPadding = 16, kTitleHeight = 24, kButtonHeight = 44;
constexpr float kTextWidth = kBoxWidth - 2 * kPadding;

std::shared_ptr<graphics::Font> titleFont() { return graphics::Font::boldSystemFont(17); }
std::shared_ptr<graphics::Font> messageFont() { return graphics::Font::systemFont(13); }
}  // namespace

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    if (cancelButtonTitle) buttons_.push_back(*cancelButtonTitle);
    for (auto& b : otherButtonTitles) buttons_.push_back(std::move(b));
}

void AlertView::show() {
    Application::sharedApplication().enqueueAlert(std::static_pointer_cast<AlertView>(shared_from_this()));
}

bool AlertView::isVisible() const { return Application::sharedApplication().visibleAlert().get() == this; }

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    if (dismissed_) return;
    dismissed_ = true;
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
    Application::sharedApplication().alertDidDismiss(*this);
}

bool AlertView::tapButton(const std::string& title) {
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    if (it == buttons_.end() || !isVisible()) return false;
    dismissWithClickedButtonIndex(static_cast<int>(it - buttons_.begin()), true);
    return true;
}

bool AlertView::wraps(const graphics::Font& font, const std::string& text) {
    return font.sizeOfText(text).width > kTextWidth;
}

float AlertView::titleHeight() const {
    if (!wraps(*titleFont(), title_)) return kTitleHeight;
    return std::max(kTitleHeight, titleFont()->sizeOfText(title_, kTextWidth).height);
}

float AlertView::messageHeight() const {
    if (message_.empty()) return 0;
    return messageFont()->sizeOfText(message_, wraps(*messageFont(), message_) ? kTextWidth : 0).height;
}

graphics::Rect AlertView::boxFrame() const {
    const float h = kPadding + titleHeight() + 6 + messageHeight() + kPadding + kButtonHeight;
    const auto b = bounds();
    return {(b.width() - kBoxWidth) / 2, (b.height() - h) / 2, kBoxWidth, h};
}

graphics::Rect AlertView::buttonFrame(int index) const {
    const auto box = boxFrame();
    const float w = box.width() / static_cast<float>(std::max<std::size_t>(1, buttons_.size()));
    return {box.minX() + w * static_cast<float>(index), box.maxY() - kButtonHeight, w, kButtonHeight};
}

void AlertView::touchUpInside(graphics::Point p) {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
        if (buttonFrame(i).contains(p)) {
            dismissWithClickedButtonIndex(i, true);
            return;
        }
}

bool AlertView::describeContent(ContentDescription& into) {
    if (typeid(*this) != typeid(AlertView)) return false;  // a subclass may draw more
    into.add(title_);
    into.add(message_);
    into.add(buttons_.size());
    for (const auto& b : buttons_) into.add(b);
    return true;
}

void AlertView::drawContent(graphics::Context& context) {
    context.fillRect(bounds(), graphics::Color{0, 0, 0, 0.4});
    const auto box = boxFrame();
    context.addRoundedRect(box, 14);
    context.setFillColor(graphics::Color{0.97, 0.97, 0.97, 0.98});
    context.fillPath();
    const graphics::Color ink{0.1, 0.1, 0.1, 1};
    // A title or message wider than the box is set in lines; one that fits keeps its single line.
    const float titleH = titleHeight();
    titleFont()->drawText(context, title_, {box.minX() + kPadding, box.minY() + kPadding, kTextWidth, titleH}, ink, 1,
                          true, wraps(*titleFont(), title_));
    messageFont()->drawText(context, message_,
                            {box.minX() + kPadding, box.minY() + kPadding + titleH + 6, kTextWidth, messageHeight()},
                            ink, 1, true, wraps(*messageFont(), message_));
    context.fillRect({box.minX(), box.maxY() - kButtonHeight, box.width(), 0.5f}, graphics::Color{0.7, 0.7, 0.7, 1});
    const graphics::Color tint{0.0, 0.48, 1.0, 1};
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        if (i > 0)
            context.fillRect({buttonFrame(i).minX(), buttonFrame(i).minY(), 0.5f, kButtonHeight},
                             graphics::Color{0.7, 0.7, 0.7, 1});
        titleFont()->drawText(context, buttons_[i], buttonFrame(i), tint, 1);
    }
}

}  // namespace ui
