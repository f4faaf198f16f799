#pragma once
// The setup screen: the emergency contact's number and name, picked from the address book or typed, and
// the text message to send them. Done saves all of it to the user-defaults store and closes the screen
// half a second later. The presentation owns the screen; each opening builds a new one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/contacts/PeoplePickerNavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class TextField;
class View;
}  // namespace ui

namespace app {

class SetupViewController : public ui::ViewController,
                            public contacts::PeoplePickerNavigationControllerDelegate,
                            public ui::TextViewDelegate {
public:
    explicit SetupViewController(std::string nibName);
    ~SetupViewController() override;

    // Filled by the layout.
    std::shared_ptr<ui::TextView> message;
    std::shared_ptr<ui::TextField> contact;
    std::shared_ptr<ui::Label> name;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    std::vector<ui::Outlet> outlets() override;
    std::vector<ui::ActionSlot> actions() override;

    // Actions of the layout's controls.
    void addContact();
    void done(const std::shared_ptr<ui::View>& sender);
    void hideKeyboard(const std::shared_ptr<ui::View>& sender);
    void hideView();

    // The settings store.
    void saveDefaults();
    void getDefaults();

    // contacts::PeoplePickerNavigationControllerDelegate
    void peoplePickerNavigationControllerDidCancel(contacts::PeoplePickerNavigationController& picker) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        contacts::PeoplePickerNavigationController& picker, const contacts::RecordRef& person) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        contacts::PeoplePickerNavigationController& picker, const contacts::RecordRef& person, std::int32_t property,
        std::int32_t identifier) override;

    // ui::TextViewDelegate
    bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& textView, ui::Range range,
                                                        const std::string& text) override;

private:
    void dismissPicker(const contacts::PeoplePickerNavigationController& picker);

    // Done was tapped while another screen covered this one.
    bool closeWhenUncovered_ = false;
};

// Every ASCII digit of `phoneNumber`, in order, and nothing else ("+1 (555) 555-0123" -> "15555550123").
std::string extractDigits(const std::string& phoneNumber);

}  // namespace app
