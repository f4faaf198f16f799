#include "platform/ui/Application.h"

#include "platform/device/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {
std::unique_ptr<Application>& slot() {
    static std::unique_ptr<Application> app;
    return app;
}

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

Application& Application::sharedApplication() {
    auto& app = slot();
    if (!app) app.reset(new Application());
    return *app;
}

void Application::reset() { slot().reset(); }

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
    device::current().notice({"statusBar", {{"hidden", hidden},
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
    device::current().notice({"alert", {{"title", alert->title()}, {"message", alert->message()}, {"buttons", alert->buttonTitles()}}});
}

void Application::alertDidDismiss(const AlertView& alert) {
    if (alerts_.empty() || alerts_.front().get() != &alert) return;
    alerts_.front()->removeFromSuperview();
    alerts_.pop_front();
    showFrontAlert();
}

std::shared_ptr<View> Application::tap(graphics::Point point) {
    std::shared_ptr<View> root = alertWindow();
    if (!root) root = keyWindow();
    if (!root) return nullptr;
    auto hit = root->hitTest(point);
    if (!hit) return nullptr;
    hit->touchUpInside(hit->convertPointFromWindow(point));
    return hit;
}

void Application::setDeviceOrientation(int orientation) {
    auto window = keyWindow();
    auto front = window ? window->frontmostViewController() : nullptr;
    if (front && front->shouldAutorotateToInterfaceOrientation(orientation)) interfaceOrientation_ = orientation;
    device::current().notice({"orientation", {{"device", std::string(orientationName(orientation))},
                                              {"interface", std::string(orientationName(interfaceOrientation_))}}});
}

void Application::setFirstResponder(const std::shared_ptr<View>& view) {
    auto old = firstResponder_.lock();
    if (old == view) return;
    firstResponder_ = view;
    if (view) device::current().notice({"keyboard", {{"shown", true}, {"view", view->identifier()}}});
    else if (old) device::current().notice({"keyboard", {{"shown", false}, {"view", old->identifier()}}});
}

int ApplicationMain(int, char**, const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate) {
    auto& app = Application::sharedApplication();
    if (!app.launch(makeDelegate())) return 1;
    foundation::RunLoop::main().run();
    return 0;
}

}  // namespace ui
