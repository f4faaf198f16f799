// The simulated user's hands on the address-book picker and the message composer.
#include "automation/User.h"
#include "platform/contacts/PeoplePickerNavigationController.h"
#include "platform/messaging/MessageComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace automation {
namespace {

// The front screen as a T, or nullptr when it is something else (or an alert covers it).
template <class T>
std::shared_ptr<T> frontScreen() {
    auto& app = ui::Application::sharedApplication();
    if (app.visibleAlert()) return nullptr;
    auto window = app.keyWindow();
    if (!window) return nullptr;
    return std::dynamic_pointer_cast<T>(window->frontmostViewController());
}

std::shared_ptr<contacts::PeoplePickerNavigationController> pickerOnScreen() {
    auto picker = frontScreen<contacts::PeoplePickerNavigationController>();
    if (!picker) throw ActionError("no address-book picker on screen");
    return picker;
}

}  // namespace

void User::pick(const std::string& displayName) {
    if (!pickerOnScreen()->pick(displayName))
        throw ActionError("no person \"" + displayName + "\" in the address-book picker");
}

void User::cancelPicker() { pickerOnScreen()->cancel(); }

void User::composer(const std::string& outcome) {
    auto composer = frontScreen<messaging::MessageComposeViewController>();
    if (!composer) throw ActionError("no message composer on screen");
    if (outcome == "send")
        composer->userSends();
    else if (outcome == "cancel")
        composer->userCancels();
    else if (outcome == "fail")
        composer->userSendFails();
    else
        throw ActionError("unknown composer outcome \"" + outcome + "\" (send, cancel or fail)");
}

}  // namespace automation
