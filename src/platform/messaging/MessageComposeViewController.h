#pragma once
// The system's text-message composer: a modal sheet prepared with a title, recipients and a body. Once
// presented, the user sends, cancels or the send fails; the composer then tells its delegate the result
// and the delegate dismisses it. The presentation owns the composer; the delegate is not held.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {
class Label;
}

namespace messaging {

class MessageBubbleView;
class MessageComposeViewController;

// Result codes of a finished composer.
enum MessageComposeResult : int {
    kMessageComposeResultCancelled = 0,
    kMessageComposeResultSent = 1,
    kMessageComposeResultFailed = 2,
};

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController& controller,
                                                                 int result) = 0;
};

class MessageComposeViewController : public ui::ViewController {
public:
    MessageComposeViewController();
    ~MessageComposeViewController() override;

    // Whether the device can send text messages at all.
    static bool canSendText();

    std::string screenName() const override { return "MessageComposer"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // What the user does on the sheet. userSends() hands the message to the device and finishes with the
    // device's result (sent or failed) when it comes.
    void userSends();
    void userCancels();
    void userSendFails();

    // Builds the sheet on the plain root view: title bar with Cancel, recipient line, body bubble, Send.
    void viewDidLoad() override;
    // Shows and journals the prepared message as the sheet comes up.
    void viewWillAppear(bool animated) override;

private:
    void finish(int result);

    std::shared_ptr<ui::View> content_;
    std::shared_ptr<ui::Label> titleLabel_, recipientLabel_;
    std::shared_ptr<MessageBubbleView> bubble_;

    std::string title_;
    std::string body_;
    std::vector<std::string> recipients_;
    std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
    bool sending_ = false;
};

}  // namespace messaging
