#include "automation/User.h"

#include <algorithm>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace automation {
namespace {

// The control tap() takes for `name` under `root`, among those controlNames() lists: a shown button or text input
// of that outlet, or a button that sends that operation. Never a view without a name, nor one in a hidden view.
std::shared_ptr<ui::View> findControl(const std::shared_ptr<ui::View>& root, const std::string& name) {
    if (name.empty() || root->isHidden()) return nullptr;
    const auto button = std::dynamic_pointer_cast<ui::Button>(root);
    const bool control = button || std::dynamic_pointer_cast<ui::TextInput>(root);
    if (control && (root->identifier() == name || (button && button->sendsAction(name)))) return root;
    for (auto& child : root->subviews())
        if (auto found = findControl(child, name)) return found;
    return nullptr;
}

// The names tap() finds on the screen under `root`, in the order of the view tree: each control's outlet
// and the operations its buttons send.
void controlNames(const std::shared_ptr<ui::View>& root, std::vector<std::string>& names) {
    if (root->isHidden()) return;
    const auto add = [&](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    const auto button = std::dynamic_pointer_cast<ui::Button>(root);
    if (button || std::dynamic_pointer_cast<ui::TextInput>(root)) add(root->identifier());
    if (button)
        for (const auto& [action, call] : button->actions()) add(action);
    for (auto& child : root->subviews()) controlNames(child, names);
}

}  // namespace

void User::tap(const std::string& name) {
    auto& app = ui::Application::sharedApplication();
    if (app.visibleAlert()) throw ActionError("cannot tap \"" + name + "\": an alert is on screen");
    auto window = app.keyWindow();
    auto front = window ? window->frontmostViewController() : nullptr;
    if (!front) throw ActionError("cannot tap \"" + name + "\": no screen is shown");
    auto control = findControl(front->view(), name);
    if (!control) {
        std::vector<std::string> names;
        controlNames(front->view(), names);
        std::string known;
        for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
        throw ActionError("no control \"" + name + "\" on the front screen (" + front->screenName() +
                          "; its controls: " + (known.empty() ? "none" : known) + ")");
    }
    const auto b = control->bounds();
    app.tap(control->convertPointToWindow({b.midX(), b.midY()}));
}

void User::closeAlert(const std::string& button) {
    auto alert = ui::Application::sharedApplication().visibleAlert();
    if (!alert) throw ActionError("no alert to close");
    if (!alert->tapButton(button))
        throw ActionError("the alert \"" + alert->title() + "\" has no button \"" + button + "\"");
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

}  // namespace automation
