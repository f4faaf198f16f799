#include "platform/ui/ViewController.h"

#include "platform/device/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

const char* transitionStyleName(int style) {
    switch (style) {
        case kModalTransitionStyleFlipHorizontal: return "flipHorizontal";
        case kModalTransitionStyleCrossDissolve: return "crossDissolve";
        default: return "default";
    }
}

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}
ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<View>(Screen::mainScreen().bounds());
        view_->setViewController(weak_from_this());
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    if (!nibName_.empty()) view_ = loadLayout(nibName_, *this);
}

void ViewController::unloadView() {
    if (!view_) return;
    view_->removeFromSuperview();
    view_.reset();
    viewDidUnload();
}

std::shared_ptr<ViewController> ViewController::frontmostViewController() {
    auto front = shared_from_this();
    while (front->presented_) front = front->presented_;
    return front;
}

void ViewController::presentModalViewController(const std::shared_ptr<ViewController>& screen, bool animated) {
    if (!screen) return;
    if (presented_) {
        foundation::log("Not presenting " + screen->screenName() + ": " + screenName() + " is already presenting " +
                        presented_->screenName());
        return;
    }
    auto window = view()->window();
    if (!window) {
        foundation::log("Not presenting " + screen->screenName() + ": " + screenName() + " is not in a window");
        return;
    }
    presented_ = screen;
    screen->presenting_ = weak_from_this();
    screen->beingDismissed_ = false;

    auto shown = screen->view();
    shown->setFrame(window->bounds());
    screen->viewWillAppear(animated);
    window->addSubview(shown);
    device::current().notice({"present",
                              {{"screen", screen->screenName()},
                               {"transition", std::string(transitionStyleName(screen->transitionStyle_))}}});

    auto appeared = [screen, animated](bool) { screen->viewDidAppear(animated); };
    if (!animated) {
        appeared(true);
        return;
    }
    const auto bounds = window->bounds();
    const graphics::Point centre{bounds.midX(), bounds.midY()};
    switch (screen->transitionStyle_) {
        case kModalTransitionStyleCrossDissolve:
            shown->setAlpha(0);
            animateWithDuration(
                kModalTransitionDuration, [shown] { shown->setAlpha(1); }, appeared);
            break;
        case kModalTransitionStyleFlipHorizontal:
            // A turn about the vertical axis, seen edge-on at the middle of the transition.
            shown->setTransform(graphics::AffineTransform::scale(0.001, 1));
            animateWithDuration(
                kModalTransitionDuration, [shown] { shown->setTransform({}); }, appeared);
            break;
        default:
            shown->setCenter({centre.x, centre.y + bounds.height()});
            animateWithDuration(
                kModalTransitionDuration, [shown, centre] { shown->setCenter(centre); }, appeared);
            break;
    }
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
    if (presented_) {
        dismissPresented(animated);
        return;
    }
    if (auto presenter = presenting_.lock()) {
        if (presenter->presented_.get() == this) presenter->dismissPresented(animated);
    }
}

void ViewController::dismissPresented(bool animated) {
    auto screen = std::move(presented_);
    presented_.reset();
    // Whatever the dismissed screen itself presents goes with it.
    if (screen->presented_) screen->dismissPresented(false);
    screen->presenting_.reset();
    screen->beingDismissed_ = true;
    screen->viewWillDisappear(animated);
    device::current().notice({"dismiss", {{"screen", screen->screenName()}}});
    viewWillAppear(animated);

    auto shown = screen->view();
    // The presentation holds the screen until its view has left.
    auto gone = [screen, shown, self = shared_from_this(), animated](bool) {
        shown->removeFromSuperview();
        screen->beingDismissed_ = false;
        self->viewDidAppear(animated);
    };
    if (!animated) {
        gone(true);
        return;
    }
    const auto bounds = shown->bounds();
    switch (screen->transitionStyle_) {
        case kModalTransitionStyleCrossDissolve:
            animateWithDuration(
                kModalTransitionDuration, [shown] { shown->setAlpha(0); }, gone);
            break;
        case kModalTransitionStyleFlipHorizontal:
            animateWithDuration(
                kModalTransitionDuration, [shown] { shown->setTransform(graphics::AffineTransform::scale(0.001, 1)); },
                gone);
            break;
        default: {
            const auto c = shown->center();
            animateWithDuration(
                kModalTransitionDuration,
                [shown, c, bounds] {
                    shown->setCenter({c.x, c.y + bounds.height()});
                },
                gone);
            break;
        }
    }
}

}  // namespace ui
