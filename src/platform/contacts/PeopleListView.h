#pragma once
// The picker's scrolling list of names: one row per person, drawn only where it is in view, so the cost
// of a frame does not grow with the size of the address book. A tap on a row reports its index.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace graphics {
class Font;
}

namespace contacts {

class PeopleListView : public ui::View {
public:
    static constexpr float kRowHeight = 44;

    PeopleListView(graphics::Rect frame, std::vector<std::string> names, std::function<void(std::size_t)> onSelect);

    std::size_t rowCount() const { return names_.size(); }
    float scrollOffset() const { return offset_; }
    // Kept between the top of the list and its last row's bottom edge at the view's bottom.
    void setScrollOffset(float offset);
    float maximumScrollOffset() const;
    // The rows that intersect the view at the current offset: [first, last).
    std::pair<std::size_t, std::size_t> visibleRows() const;

    void touchUpInside(graphics::Point p) override;
    void drawContent(graphics::Context& context) override;
    bool describeContent(ui::ContentDescription& into) override;

protected:
    void didChangeSize(graphics::Size oldSize) override;

private:
    std::vector<std::string> names_;
    std::function<void(std::size_t)> onSelect_;
    std::shared_ptr<graphics::Font> font_;
    float offset_ = 0;
};

}  // namespace contacts
