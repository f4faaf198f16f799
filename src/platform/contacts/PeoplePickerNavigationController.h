#pragma once
// The address-book picker: a modal screen listing every person of the device's address book, sorted by
// the name it shows, under a title bar "All Contacts" with a Cancel button. Choosing a person or Cancel
// goes to the delegate, which dismisses the picker. The presentation owns the picker; the delegate is
// not held.
//
// The list draws only the rows in view, so an address book of thousands of people scrolls at frame rate.
//
// On a device whose own system picks the person (a browser's contact picker), the list stays empty and
// that picker opens once this screen has appeared; the person chosen there goes to the delegate as a
// choice from the list would, and a cancel there as Cancel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/contacts/Record.h"
#include "platform/ui/ViewController.h"

namespace contacts {

class PeoplePickerNavigationController;
class PeopleListView;

class PeoplePickerNavigationControllerDelegate {
public:
    virtual ~PeoplePickerNavigationControllerDelegate() = default;
    virtual void peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController& picker) = 0;
    // True lets the picker go on to the person's details; this picker has no details page, so it then
    // stays on the list.
    virtual bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        PeoplePickerNavigationController& picker, const RecordRef& person) = 0;
    virtual bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        PeoplePickerNavigationController& picker, const RecordRef& person, std::int32_t property,
        std::int32_t identifier) = 0;
};

class PeoplePickerNavigationController : public ui::ViewController {
public:
    // Reads the address book of the installed device.
    PeoplePickerNavigationController();
    ~PeoplePickerNavigationController() override;

    std::string screenName() const override { return "PeoplePicker"; }
    void setPeoplePickerDelegate(std::weak_ptr<PeoplePickerNavigationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The people in list order.
    const std::vector<RecordRef>& people() const { return people_; }

    // What the user does. pick() chooses the first person listed as `displayName`; false when there is none.
    bool pick(const std::string& displayName);
    void selectPersonAtIndex(std::size_t index);
    void cancel();
    // Scrolls the list by `dy` points (positive shows later rows), kept within the list.
    void scrollBy(float dy);
    float scrollOffset() const;

    // Builds the title bar and the list on the plain root view.
    void viewDidLoad() override;
    // Opens the device's own picker, where there is one.
    void viewDidAppear(bool animated) override;

private:
    std::weak_ptr<PeoplePickerNavigationControllerDelegate> delegate_;
    bool devicePicks_;
    std::vector<RecordRef> people_;
    std::shared_ptr<PeopleListView> list_;
};

}  // namespace contacts
