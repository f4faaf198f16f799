#pragma once
// The emergency screen, shown after a failed test: phone the contact, send them the prepared text message
// through the message composer, or close the screen. The presentation owns it; a call or message
// tapped just before closing still goes out, because the delayed step holds the screen.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/messaging/MessageComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace ui {
class ActivityIndicatorView;
}

namespace app {

class EnergencyViewController : public ui::ViewController,
                                public messaging::MessageComposeViewControllerDelegate,
                                public ui::AlertViewDelegate {
public:
    explicit EnergencyViewController(std::string nibName);
    ~EnergencyViewController() override;

    // The contact's number and the message, handed over by the main screen; nullopt when none was.
    const std::optional<std::string>& contact() const { return contact_; }
    void setContact(std::optional<std::string> contact) { contact_ = std::move(contact); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    std::vector<ui::Outlet> outlets() override;
    std::vector<ui::ActionSlot> actions() override;

    // Actions of the layout's controls.
    void callNumber();
    void sendSMS();
    void closeEmergency();
    // Their second steps, half a second later.
    void call();
    void send();

    // messaging::MessageComposeViewControllerDelegate
    void messageComposeViewControllerDidFinishWithResult(messaging::MessageComposeViewController& controller,
                                                         int result) override;

private:
    std::shared_ptr<EnergencyViewController> self();
    // An alert titled "Trelvo" with the one button "Close".
    void showAlert(const std::string& text);

    std::optional<std::string> contact_;
    std::optional<std::string> message_;

public:
    // Filled by the layout: spins from the text-message tap until the composer shows.
    std::shared_ptr<ui::ActivityIndicatorView> act;
};

}  // namespace app
