#include "app/SetupViewController.h"

#include "app/Banner.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace app {
namespace {

constexpr float kBorderCornerRadius = 8.0f;
constexpr float kBorderWidth = 2.0f;
constexpr double kHideDelaySeconds = 0.5;

const std::string kFirstRunKey = "firstRun";
const std::string kContactKey = "contact";
const std::string kMessageKey = "message";
const std::string kNameKey = "name";
// The only value ever written under "firstRun": the settings have been saved.
const std::string kSavedMarker = "no";

}  // namespace

std::string extractDigits(const std::string& phoneNumber) {
    std::string digits;
    digits.reserve(phoneNumber.size());
    // Bytes of multi-byte UTF-8 characters are all >= 0x80, so no other script's digit can match.
    for (char c : phoneNumber)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

SetupViewController::SetupViewController(std::string nibName) : ViewController(std::move(nibName)) {}
SetupViewController::~SetupViewController() = default;

std::vector<ui::Outlet> SetupViewController::outlets() {
    return {ui::outlet("message", message, "TextView"), ui::outlet("contact", contact, "TextField"),
            ui::outlet("name", name, "Label")};
}

std::vector<ui::ActionSlot> SetupViewController::actions() {
    // The controls hold their actions; a weak link keeps them from holding the screen.
    auto weakSelf = weak_from_this();
    auto send = [weakSelf](void (SetupViewController::*operation)(const std::shared_ptr<ui::View>&)) {
        return [weakSelf, operation](const std::shared_ptr<ui::View>& sender) {
            if (auto self = std::static_pointer_cast<SetupViewController>(weakSelf.lock()))
                ((*self).*operation)(sender);
        };
    };
    return {
        {"addContact",
         [weakSelf](const std::shared_ptr<ui::View>&) {
             if (auto self = std::static_pointer_cast<SetupViewController>(weakSelf.lock())) self->addContact();
         }},
        {"done", send(&SetupViewController::done)},
        {"hideKeyboard", send(&SetupViewController::hideKeyboard)},
    };
}

void SetupViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    getDefaults();
    contact->layer().setCornerRadius(kBorderCornerRadius);
    contact->layer().setBorderWidth(kBorderWidth);
    message->layer().setCornerRadius(kBorderCornerRadius);
    message->layer().setBorderWidth(kBorderWidth);

    const float screenHeight = ui::Screen::mainScreen().bounds().height();
    auto banner = makeBanner(screenHeight, weak_from_this());
    view()->addSubview(banner);
    banner->loadRequest(ads::Request::request());
}

void SetupViewController::viewDidUnload() { ViewController::viewDidUnload(); }

bool SetupViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == ui::kInterfaceOrientationPortrait;
}

void SetupViewController::saveDefaults() {
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setValueForKey(kSavedMarker, kFirstRunKey);
    defaults.setValueForKey(contact->text(), kContactKey);
    defaults.setValueForKey(message->text(), kMessageKey);
    defaults.setValueForKey(name->text(), kNameKey);
    // A failed write is reported in the log by the store itself; the screen shows nothing.
    static_cast<void>(defaults.synchronize());
}

void SetupViewController::getDefaults() {
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    if (defaults.valueForKey(kFirstRunKey) != kSavedMarker) return;
    contact->setText(defaults.valueForKey(kContactKey).value_or(""));
    message->setText(defaults.valueForKey(kMessageKey).value_or(""));
    name->setText(defaults.valueForKey(kNameKey).value_or(""));
}

void SetupViewController::addContact() {
    auto picker = std::make_shared<contacts::PeoplePickerNavigationController>();
    picker->setPeoplePickerDelegate(std::static_pointer_cast<SetupViewController>(shared_from_this()));
    presentModalViewController(picker, true);
}

void SetupViewController::dismissPicker(const contacts::PeoplePickerNavigationController& picker) {
    // Only the picker this screen shows: a late callback must never dismiss the setup screen itself.
    if (modalViewController().get() == &picker) dismissModalViewControllerAnimated(true);
}

void SetupViewController::peoplePickerNavigationControllerDidCancel(
    contacts::PeoplePickerNavigationController& picker) {
    dismissPicker(picker);
}

bool SetupViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    contacts::PeoplePickerNavigationController& picker, const contacts::RecordRef& person) {
    const auto firstName = contacts::ABRecordCopyValue(person, contacts::kABPersonFirstNameProperty).text();
    const auto lastName = contacts::ABRecordCopyValue(person, contacts::kABPersonLastNameProperty).text();
    const auto phones = contacts::ABRecordCopyValue(person, contacts::kABPersonPhoneProperty).multiValue();
    // Only the first listed number counts. A person without any number still gives the name, and the
    // number field is emptied so that nothing of an earlier pick stays on screen.
    const auto number = contacts::ABMultiValueCopyValueAtIndex(phones, 0);
    contact->setText(number ? extractDigits(*number) : std::string());

    std::string shownName;
    if (firstName) shownName = *firstName;
    if (lastName) shownName += " " + *lastName;
    name->setText(shownName);

    dismissPicker(picker);
    return false;
}

bool SetupViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
    contacts::PeoplePickerNavigationController&, const contacts::RecordRef&, std::int32_t, std::int32_t) {
    return false;
}

bool SetupViewController::textViewShouldChangeTextInRangeReplacementText(ui::TextView& textView, ui::Range,
                                                                         const std::string& text) {
    // The return key gives up the keyboard instead of starting a new line; pasted line feeds go in.
    if (text == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void SetupViewController::done(const std::shared_ptr<ui::View>&) {
    contact->resignFirstResponder();
    message->resignFirstResponder();
    saveDefaults();
    auto self = std::static_pointer_cast<SetupViewController>(shared_from_this());
    foundation::performAfterDelay(self, kHideDelaySeconds, [self] { self->hideView(); });
}

void SetupViewController::hideKeyboard(const std::shared_ptr<ui::View>& sender) {
    if (sender) sender->resignFirstResponder();
}

void SetupViewController::hideView() {
    // An emergency screen that came over this one after Done must not be the screen that closes:
    // this screen closes once it is uncovered.
    if (modalViewController()) {
        closeWhenUncovered_ = true;
        return;
    }
    dismissModalViewControllerAnimated(true);
}

void SetupViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (!closeWhenUncovered_) return;
    closeWhenUncovered_ = false;
    hideView();
}

}  // namespace app
