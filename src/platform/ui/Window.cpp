#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(graphics::Rect frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
    if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
    root_ = std::move(root);
}

void Window::makeKeyAndVisible() {
    Application::sharedApplication().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    if (!root_) return;
    auto rootView = root_->view();
    if (rootView->superview().get() != this) {
        rootView->setFrame(bounds());
        addSubview(rootView);
        root_->viewWillAppear(false);
        root_->viewDidAppear(false);
    }
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

std::shared_ptr<ViewController> Window::frontmostViewController() const {
    return root_ ? root_->frontmostViewController() : nullptr;
}

}  // namespace ui
