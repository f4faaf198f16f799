#pragma once
// The application delegate: builds the window and the main screen at launch and holds both for the life
// of the process. The other application events need nothing from the app.

#include <memory>

#include "platform/ui/Application.h"

namespace ui {
class Window;
}

namespace app {

class ViewController;

class AppDelegate : public ui::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                  const ui::LaunchOptions& options) override;

    const std::shared_ptr<ui::Window>& window() const { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }
    const std::shared_ptr<ViewController>& viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<ViewController> viewController) {
        viewController_ = std::move(viewController);
    }

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ViewController> viewController_;
};

}  // namespace app
