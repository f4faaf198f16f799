// The simulated user's keyboard: keys and text go to the view that has the keyboard.
#include <memory>

#include "automation/User.h"
#include "platform/ui/Application.h"
#include "platform/ui/EditableText.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace automation {
namespace {

// The view that has the keyboard, kept alive for the key it receives.
std::shared_ptr<ui::TextInput> keyboardTarget() {
    auto view = ui::Application::sharedApplication().firstResponder();
    auto input = std::dynamic_pointer_cast<ui::TextInput>(view);
    if (!input) throw ActionError("nothing has the keyboard");
    return input;
}

}  // namespace

void User::type(const std::string& text) {
    // One key per character, as a person types: each is offered to the view on its own, and a line
    // break is the return key. The keyboard may go away part-way (a return that hides it).
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i + 1;
        while (next < text.size() && ui::EditableText::characterStart(text, next) != next) ++next;
        auto target = keyboardTarget();
        if (text[i] == '\n')
            target->returnKey();
        else
            target->insertText(text.substr(i, next - i));
        i = next;
    }
}

void User::key(const std::string& key) {
    if (key != "return" && key != "delete") throw ActionError("unknown key \"" + key + "\" (return or delete)");
    auto target = keyboardTarget();
    if (key == "return")
        target->returnKey();
    else
        target->deleteBackward();
}

void User::paste(const std::string& text) { keyboardTarget()->insertText(text); }

}  // namespace automation
