#pragma once
// A push button: a tap inside it sends each of its actions, in the order they were added.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace graphics {
class Font;
class Image;
}  // namespace graphics

namespace ui {

class Button : public View {
public:
    using Action = std::function<void(const std::shared_ptr<View>& sender)>;

    explicit Button(graphics::Rect frame = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    graphics::Color titleColor() const { return titleColor_; }
    void setTitleColor(graphics::Color c) { titleColor_ = c; }
    const std::shared_ptr<graphics::Font>& font() const { return font_; }
    void setFont(std::shared_ptr<graphics::Font> font);
    const std::shared_ptr<graphics::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<graphics::Image> image) { image_ = std::move(image); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // `name` is the operation's name, as a layout connects it; the simulated user finds buttons by it.
    void addAction(std::string name, Action action);
    bool sendsAction(const std::string& name) const;
    const std::vector<std::pair<std::string, Action>>& actions() const { return actions_; }

    void touchUpInside(graphics::Point p) override;
    void sendActions();

    void drawContent(graphics::Context& context) override;

private:
    std::string title_;
    graphics::Color titleColor_ = graphics::Color::whiteColor();
    std::shared_ptr<graphics::Font> font_;
    std::shared_ptr<graphics::Image> image_;
    bool enabled_ = true;
    std::vector<std::pair<std::string, Action>> actions_;
};

}  // namespace ui
