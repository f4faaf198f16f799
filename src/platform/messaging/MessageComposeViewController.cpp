#include "platform/messaging/MessageComposeViewController.h"

#include "platform/device/Device.h"
#include "platform/graphics/Font.h"
#include "platform/messaging/MessageBubbleView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace messaging {
namespace {

constexpr float kStatusBarHeight = 20;
constexpr float kBarHeight = 44;
constexpr float kRecipientHeight = 36;
constexpr float kSendBarHeight = 44;
const graphics::Color kBarColor{0.97, 0.97, 0.97, 1};
const graphics::Color kTintColor{0.0, 0.48, 1.0, 1};

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

std::shared_ptr<ui::Button> barButton(graphics::Rect frame, const std::string& title, const std::string& action,
                                      std::function<void()> onTap) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(kTintColor);
    button->setFont(graphics::Font::boldSystemFont(17));
    button->setIdentifier(action);
    button->addAction(action, [onTap = std::move(onTap)](const std::shared_ptr<ui::View>&) { onTap(); });
    return button;
}

}  // namespace

MessageComposeViewController::MessageComposeViewController() = default;
MessageComposeViewController::~MessageComposeViewController() = default;

bool MessageComposeViewController::canSendText() { return device::current().canSendText(); }

void MessageComposeViewController::viewDidLoad() {
    view()->setBackgroundColor(graphics::Color::whiteColor());
    // Everything sits on one content view, which moves below the status bar while that shows.
    content_ = std::make_shared<ui::View>(view()->bounds());
    content_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    view()->addSubview(content_);
    auto root = content_;
    const auto bounds = root->bounds();

    auto bar = std::make_shared<ui::View>(graphics::Rect{0, 0, bounds.width(), kBarHeight});
    bar->setBackgroundColor(kBarColor);
    bar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    titleLabel_ = std::make_shared<ui::Label>(graphics::Rect{80, 0, bounds.width() - 160, kBarHeight});
    titleLabel_->setFont(graphics::Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(ui::kTextAlignmentCenter);
    titleLabel_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    bar->addSubview(titleLabel_);
    // The buttons call back through weak links: the views must not keep their controller alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto act = [weakSelf](void (MessageComposeViewController::*outcome)()) {
        return [weakSelf, outcome] {
            if (auto self = std::static_pointer_cast<MessageComposeViewController>(weakSelf.lock()))
                ((*self).*outcome)();
        };
    };
    auto cancelButton = barButton({bounds.width() - 80, 0, 80, kBarHeight}, "Cancel", "cancel",
                                  act(&MessageComposeViewController::userCancels));
    cancelButton->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
    bar->addSubview(cancelButton);
    root->addSubview(bar);

    recipientLabel_ =
        std::make_shared<ui::Label>(graphics::Rect{15, kBarHeight, bounds.width() - 30, kRecipientHeight});
    recipientLabel_->setFont(graphics::Font::systemFont(16));
    recipientLabel_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    root->addSubview(recipientLabel_);
    auto rule = std::make_shared<ui::View>(graphics::Rect{0, kBarHeight + kRecipientHeight, bounds.width(), 1});
    rule->setBackgroundColor(graphics::Color::lightGrayColor());
    rule->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    root->addSubview(rule);

    const float bodyTop = kBarHeight + kRecipientHeight + 12;
    bubble_ = std::make_shared<MessageBubbleView>(
        graphics::Rect{60, bodyTop, bounds.width() - 75, bounds.height() - bodyTop - kSendBarHeight - 12});
    bubble_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    root->addSubview(bubble_);

    auto sendBar =
        std::make_shared<ui::View>(graphics::Rect{0, bounds.height() - kSendBarHeight, bounds.width(), kSendBarHeight});
    sendBar->setBackgroundColor(kBarColor);
    sendBar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleTopMargin);
    auto sendButton = barButton({bounds.width() - 80, 0, 80, kSendBarHeight}, "Send", "send",
                                act(&MessageComposeViewController::userSends));
    sendButton->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
    sendBar->addSubview(sendButton);
    root->addSubview(sendBar);
}

void MessageComposeViewController::viewWillAppear(bool) {
    const auto bounds = view()->bounds();
    const float top = ui::Application::sharedApplication().isStatusBarHidden() ? 0 : kStatusBarHeight;
    content_->setFrame({0, top, bounds.width(), bounds.height() - top});
    titleLabel_->setText(title_);
    recipientLabel_->setText("To: " + joined(recipients_));
    bubble_->setText(body_);
    device::current().notice({"composer", {{"title", title_}, {"recipients", recipients_}, {"body", body_}}});
}

void MessageComposeViewController::userSends() {
    // The sheet stays up until the device reports the outcome; a second tap meanwhile sends nothing more.
    // A message handed to another application is not known to be sent: the device reports it as cancelled
    // (which claims nothing and shows no failure) rather than claim what nobody knows.
    if (sending_) return;
    sending_ = true;
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    device::current().sendTextReportingResult(recipients_, body_, [weakSelf](int result) {
        auto self = std::static_pointer_cast<MessageComposeViewController>(weakSelf.lock());
        if (!self) return;
        self->sending_ = false;
        self->finish(result == kMessageComposeResultSent || result == kMessageComposeResultCancelled
                         ? result
                         : kMessageComposeResultFailed);
    });
}

void MessageComposeViewController::userCancels() { finish(kMessageComposeResultCancelled); }

void MessageComposeViewController::userSendFails() { finish(kMessageComposeResultFailed); }

void MessageComposeViewController::finish(int result) {
    // The delegate dismisses the composer from inside the callback.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->messageComposeViewControllerDidFinishWithResult(*this, result);
}

}  // namespace messaging
