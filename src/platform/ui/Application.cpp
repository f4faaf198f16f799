#include "platform/ui/Application.h"

#include <cctype>

#include "platform/device/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/KeyboardPainter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

const char* orientationName(int o) {
    switch (o) {
        case kInterfaceOrientationPortrait: return "portrait";
        case kInterfaceOrientationPortraitUpsideDown: return "portraitUpsideDown";
        case kInterfaceOrientationLandscapeRight: return "landscapeRight";
        case kInterfaceOrientationLandscapeLeft: return "landscapeLeft";
        default: return "unknown";
    }
}
}  // namespace

Application& Application::sharedApplication() { return foundation::SessionSlot<Application>::current(); }

std::shared_ptr<Application> Application::make() { return std::make_shared<Application>(Key{}); }

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
    return delegate_ ? delegate_->applicationDidFinishLaunchingWithOptions(*this, LaunchOptions{}) : false;
}

bool Application::openURL(const std::shared_ptr<foundation::URL>& url) {
    if (!url) return false;
    return device::current().openURL(url->absoluteString());
}

void Application::setStatusBarHiddenWithAnimation(bool hidden, int animation) {
    statusBarHidden_ = hidden;
    const char* names[] = {"none", "fade", "slide"};
    device::current().notice(
        {"statusBar",
         {{"hidden", hidden},
          {"animation", std::string(animation >= 0 && animation <= 2 ? names[animation] : "none")}}});
}

void Application::enqueueAlert(std::shared_ptr<AlertView> alert) {
    if (!alert) return;
    alerts_.push_back(std::move(alert));
    if (alerts_.size() == 1) showFrontAlert();
}

void Application::showFrontAlert() {
    if (alerts_.empty()) return;
    auto& alert = alerts_.front();
    if (!alertWindow_) alertWindow_ = std::make_shared<Window>(Screen::mainScreen().bounds());
    alert->setFrame(alertWindow_->bounds());
    alertWindow_->addSubview(alert);
    device::current().notice(
        {"alert", {{"title", alert->title()}, {"message", alert->message()}, {"buttons", alert->buttonTitles()}}});
}

void Application::alertDidDismiss(const AlertView& alert) {
    if (alerts_.empty() || alerts_.front().get() != &alert) return;
    alerts_.front()->removeFromSuperview();
    alerts_.pop_front();
    showFrontAlert();
}

std::shared_ptr<View> Application::hitTarget(graphics::Point point) const {
    std::shared_ptr<View> root = alertWindow();
    if (!root) root = keyWindow();
    return root ? root->hitTest(point) : nullptr;
}

std::shared_ptr<View> Application::tap(graphics::Point point) {
    auto hit = hitTarget(point);
    if (!hit) return nullptr;
    hit->touchUpInside(hit->convertPointFromWindow(point));
    return hit;
}

namespace {

// The platform keyboard's key under `point`, or "" when the keyboard is not there.
std::string keyboardKeyAt(graphics::Point point) {
    const auto screen = Screen::mainScreen().bounds();
    const graphics::Rect area{0, screen.height() - KeyboardPainter::kHeight, screen.width(), KeyboardPainter::kHeight};
    if (!area.contains(point)) return {};
    for (const auto& key : KeyboardPainter::keys(area))
        if (key.frame.contains(point)) return key.label;
    return " ";  // between keys: the keyboard takes the touch, and nothing is typed
}

}  // namespace

void Application::touch(const device::Touch& touch) {
    const graphics::Point point{static_cast<float>(touch.x), static_cast<float>(touch.y)};
    // The keyboard lies above the key window but below the alert window.
    const bool keyboardShown = firstResponder() && !alertWindow();
    switch (touch.phase) {
        case device::Touch::Phase::Began: {
            TouchStart start;
            if (keyboardShown) start.key = keyboardKeyAt(point);
            if (start.key.empty()) start.view = hitTarget(point);
            touches_[touch.id] = start;
            return;
        }
        case device::Touch::Phase::Moved: return;
        case device::Touch::Phase::Cancelled: touches_.erase(touch.id); return;
        case device::Touch::Phase::Ended: break;
    }
    auto found = touches_.find(touch.id);
    if (found == touches_.end()) return;
    const TouchStart start = found->second;
    touches_.erase(found);
    if (!start.key.empty()) {
        if (keyboardShown && keyboardKeyAt(point) == start.key) keyboardKey(start.key);
        return;
    }
    auto view = start.view.lock();
    if (view && hitTarget(point) == view) view->touchUpInside(view->convertPointFromWindow(point));
}

void Application::keyboardKey(const std::string& key) {
    auto input = std::dynamic_pointer_cast<TextInput>(firstResponder());
    if (!input) return;
    if (key == "return")
        input->returnKey();
    else if (key == "delete")
        input->deleteBackward();
    else if (key == "space")
        input->insertText(" ");
    // The drawn keys show capitals; without a shift state they type small letters.
    else if (key.size() == 1 && key != " ")
        input->insertText(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])))));
}

void Application::handleInput(const device::InputEvent& event) {
    if (auto* t = std::get_if<device::Touch>(&event))
        touch(*t);
    else if (auto* k = std::get_if<device::Key>(&event)) {
        if (k->name == "return" || k->name == "delete") keyboardKey(k->name);
    } else if (auto* text = std::get_if<device::Text>(&event)) {
        if (auto input = std::dynamic_pointer_cast<TextInput>(firstResponder()); input && !text->utf8.empty())
            input->insertText(text->utf8);
    } else if (auto* o = std::get_if<device::Orientation>(&event))
        setDeviceOrientation(o->orientation);
    else if (std::holds_alternative<device::Quit>(event))
        terminate();
}

void Application::terminate() {
    if (delegate_) delegate_->applicationWillTerminate(*this);
    foundation::RunLoop::main().stop();
}

void Application::setDeviceOrientation(int orientation) {
    auto window = keyWindow();
    auto front = window ? window->frontmostViewController() : nullptr;
    if (front && front->shouldAutorotateToInterfaceOrientation(orientation)) interfaceOrientation_ = orientation;
    device::current().notice({"orientation",
                              {{"device", std::string(orientationName(orientation))},
                               {"interface", std::string(orientationName(interfaceOrientation_))}}});
}

void Application::setFirstResponder(const std::shared_ptr<View>& view) {
    auto old = firstResponder_.lock();
    if (old == view) return;
    firstResponder_ = view;
    if (view)
        device::current().notice({"keyboard", {{"shown", true}, {"view", view->identifier()}}});
    else if (old)
        device::current().notice({"keyboard", {{"shown", false}, {"view", old->identifier()}}});
}

int ApplicationMain(int, char**, const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate) {
    auto& app = Application::sharedApplication();
    if (!app.launch(makeDelegate ? makeDelegate() : nullptr)) return 1;
    foundation::RunLoop::main().run();
    return 0;
}

}  // namespace ui
