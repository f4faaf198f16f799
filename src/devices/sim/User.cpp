#include "devices/sim/User.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace sim {
namespace {

std::shared_ptr<ui::View> findControl(const std::shared_ptr<ui::View>& root, const std::string& name) {
    if (root->identifier() == name) return root;
    if (auto button = std::dynamic_pointer_cast<ui::Button>(root); button && button->sendsAction(name)) return root;
    for (auto& child : root->subviews())
        if (auto found = findControl(child, name)) return found;
    return nullptr;
}

}  // namespace

void User::tap(const std::string& name) {
    auto& app = ui::Application::sharedApplication();
    if (app.visibleAlert()) throw ActionError("cannot tap \"" + name + "\": an alert is on screen");
    auto window = app.keyWindow();
    auto front = window ? window->frontmostViewController() : nullptr;
    if (!front) throw ActionError("cannot tap \"" + name + "\": no screen is shown");
    auto control = findControl(front->view(), name);
    if (!control || control->isHidden()) throw ActionError("no control \"" + name + "\" on the front screen (" + front->screenName() + ")");
    const auto b = control->bounds();
    app.tap(control->convertPointToWindow({b.midX(), b.midY()}));
}

void User::closeAlert(const std::string& button) {
    auto alert = ui::Application::sharedApplication().visibleAlert();
    if (!alert) throw ActionError("no alert to close");
    if (!alert->tapButton(button)) throw ActionError("the alert \"" + alert->title() + "\" has no button \"" + button + "\"");
}

void User::rotate(const std::string& orientation) {
    static const std::pair<const char*, int> names[] = {
        {"portrait", ui::kInterfaceOrientationPortrait},
        {"portraitUpsideDown", ui::kInterfaceOrientationPortraitUpsideDown},
        {"landscapeLeft", ui::kInterfaceOrientationLandscapeLeft},
        {"landscapeRight", ui::kInterfaceOrientationLandscapeRight},
    };
    for (auto& [n, value] : names)
        if (orientation == n) {
            ui::Application::sharedApplication().setDeviceOrientation(value);
            return;
        }
    throw ActionError("unknown orientation \"" + orientation + "\"");
}

}  // namespace sim
