#pragma once
// The application's window: the root of the view tree that the compositor draws. Its root view
// controller's view fills it; presented screens' views are added over it.
#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

class Window : public View {
public:
    explicit Window(graphics::Rect frame);

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> root);
    // Shows the window as the application's key window: loads the root screen's view, then tells the
    // screen it appears.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The front-most screen: the end of the root's presentation chain.
    std::shared_ptr<ViewController> frontmostViewController() const;

private:
    std::shared_ptr<ViewController> root_;
};

}  // namespace ui
