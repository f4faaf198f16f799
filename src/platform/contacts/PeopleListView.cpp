#include "platform/contacts/PeopleListView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"

namespace contacts {
namespace {
constexpr float kTextInset = 15;
const graphics::Color kSeparatorColor{0.78, 0.78, 0.8, 1};
}  // namespace

PeopleListView::PeopleListView(graphics::Rect frame, std::vector<std::string> names,
                               std::function<void(std::size_t)> onSelect)
    : View(frame), names_(std::move(names)), onSelect_(std::move(onSelect)), font_(graphics::Font::boldSystemFont(18)) {
    setBackgroundColor(graphics::Color::whiteColor());
}

float PeopleListView::maximumScrollOffset() const {
    return std::max(0.0f, static_cast<float>(names_.size()) * kRowHeight - bounds().height());
}

void PeopleListView::setScrollOffset(float offset) {
    if (!std::isfinite(offset)) return;
    offset_ = std::clamp(offset, 0.0f, maximumScrollOffset());
}

void PeopleListView::didChangeSize(graphics::Size oldSize) {
    View::didChangeSize(oldSize);
    setScrollOffset(offset_);
}

std::pair<std::size_t, std::size_t> PeopleListView::visibleRows() const {
    const auto first = static_cast<std::size_t>(std::floor(offset_ / kRowHeight));
    const auto end = static_cast<std::size_t>(std::ceil((offset_ + bounds().height()) / kRowHeight));
    return {std::min(first, names_.size()), std::min(end, names_.size())};
}

void PeopleListView::touchUpInside(graphics::Point p) {
    if (p.y < 0) return;
    const auto row = static_cast<std::size_t>(std::floor((p.y + offset_) / kRowHeight));
    if (row < names_.size() && onSelect_) onSelect_(row);
}

bool PeopleListView::describeContent(ui::ContentDescription& into) {
    if (typeid(*this) != typeid(PeopleListView)) return false;  // a subclass may draw more
    // Only the rows in view are drawn: their names and where the scroll puts them.
    into.add(std::shared_ptr<const void>(font_));
    into.add(offset_);
    const auto [first, end] = visibleRows();
    into.add(first);
    into.add(end);
    for (std::size_t row = first; row < end; ++row) into.add(names_[row]);
    return true;
}

void PeopleListView::drawContent(graphics::Context& context) {
    View::drawContent(context);
    const auto b = bounds();
    graphics::StateSaver saved(context);
    context.clipToRect(b);
    const auto [first, end] = visibleRows();
    for (std::size_t row = first; row < end; ++row) {
        const float top = static_cast<float>(row) * kRowHeight - offset_;
        font_->drawText(context, names_[row], {kTextInset, top, b.width() - 2 * kTextInset, kRowHeight},
                        graphics::Color::blackColor(), graphics::kTextAlignmentLeft);
        context.fillRect({kTextInset, top + kRowHeight - 1, b.width() - kTextInset, 1}, kSeparatorColor);
    }
}

}  // namespace contacts
