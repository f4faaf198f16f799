#pragma once
// A modal alert: title, message and buttons. show() returns at once; the alert appears when no other
// alert is on screen, and goes when a button is tapped, after telling its delegate which.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace graphics {
class Font;
}

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
};

class AlertView : public View {
public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    // Cancel button first, then the others, as the platform indexes them.
    const std::vector<std::string>& buttonTitles() const { return buttons_; }

    void show();
    bool isVisible() const;
    void dismissWithClickedButtonIndex(int index, bool animated);
    // The button titled `title`; false when the alert has none.
    bool tapButton(const std::string& title);

    // The alert box and its buttons, in the alert's coordinates (which are the screen's).
    graphics::Rect boxFrame() const;
    graphics::Rect buttonFrame(int index) const;

    void touchUpInside(graphics::Point p) override;
    void drawContent(graphics::Context& context) override;
    bool describeContent(ContentDescription& into) override;

private:
    static bool wraps(const graphics::Font& font, const std::string& text);
    float titleHeight() const;
    float messageHeight() const;

    std::string title_, message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    bool dismissed_ = false;
};

}  // namespace ui
