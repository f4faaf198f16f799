#include "app/EnergencyViewController.h"

#include "app/Banner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace app {
namespace {

constexpr double kStepDelaySeconds = 0.5;
constexpr int kStatusBarAnimationSlide = 2;

const std::string kAlertTitle = "Trelvo";
const std::string kAlertButton = "Close";
const std::string kNoContactText = "No emergency contact is set up. Please choose one on the setup screen.";
const std::string kCannotTextText = "This phone cannot send text messages. Please call your contact instead.";
const std::string kSendFailedText = "Failed to send SMS!";

}  // namespace

EnergencyViewController::EnergencyViewController(std::string nibName) : ViewController(std::move(nibName)) {}
EnergencyViewController::~EnergencyViewController() = default;

std::vector<ui::Outlet> EnergencyViewController::outlets() { return {ui::outlet("act", act, "ActivityIndicatorView")}; }

std::vector<ui::ActionSlot> EnergencyViewController::actions() {
    // The controls hold their actions; a weak link keeps them from holding the screen.
    auto weakSelf = weak_from_this();
    auto send = [weakSelf](void (EnergencyViewController::*operation)()) {
        return [weakSelf, operation](const std::shared_ptr<ui::View>&) {
            if (auto self = std::static_pointer_cast<EnergencyViewController>(weakSelf.lock())) ((*self).*operation)();
        };
    };
    return {
        {"callNumber", send(&EnergencyViewController::callNumber)},
        {"sendSMS", send(&EnergencyViewController::sendSMS)},
        {"closeEmergency", send(&EnergencyViewController::closeEmergency)},
    };
}

void EnergencyViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const float screenHeight = ui::Screen::mainScreen().bounds().height();
    auto banner = makeBanner(screenHeight, weak_from_this());
    view()->addSubview(banner);
    banner->loadRequest(ads::Request::request());
}

void EnergencyViewController::viewDidUnload() { ViewController::viewDidUnload(); }

bool EnergencyViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == ui::kInterfaceOrientationPortrait;
}

std::shared_ptr<EnergencyViewController> EnergencyViewController::self() {
    return std::static_pointer_cast<EnergencyViewController>(shared_from_this());
}

void EnergencyViewController::callNumber() {
    // The delayed call holds the screen, so the call goes out even if the screen closes meanwhile.
    auto screen = self();
    foundation::performAfterDelay(screen, kStepDelaySeconds, [screen] { screen->call(); });
}

void EnergencyViewController::call() {
    if (!contact_) {
        showAlert(kNoContactText);
        return;
    }
    // The number goes into the URL percent-encoded, so whatever it holds stays one telephone number.
    auto url = foundation::URL::URLWithString("tel://" + foundation::percentEncodeForTelephoneURI(*contact_));
    static_cast<void>(ui::Application::sharedApplication().openURL(url));
}

void EnergencyViewController::sendSMS() {
    act->startAnimating();
    auto screen = self();
    foundation::performAfterDelay(screen, kStepDelaySeconds, [screen] { screen->send(); });
}

void EnergencyViewController::send() {
    // Closed in the meantime: a composer cannot show over a screen that is going away.
    if (isBeingDismissed() || !view()->window()) {
        act->stopAnimating();
        return;
    }
    auto composer = std::make_shared<messaging::MessageComposeViewController>();
    if (!messaging::MessageComposeViewController::canSendText()) {
        act->stopAnimating();
        showAlert(kCannotTextText);
        return;
    }
    if (!contact_) {
        act->stopAnimating();
        showAlert(kNoContactText);
        return;
    }
    ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, kStatusBarAnimationSlide);
    composer->setTitle("Emergency SMS");
    composer->setBody(message_.value_or(""));
    composer->setRecipients({*contact_});
    composer->setMessageComposeDelegate(self());
    presentModalViewController(composer, true);
    act->stopAnimating();
}

void EnergencyViewController::messageComposeViewControllerDidFinishWithResult(
    messaging::MessageComposeViewController& controller, int result) {
    // Only the composer this screen shows: a late result must never dismiss the emergency screen itself.
    if (modalViewController().get() == &controller) dismissModalViewControllerAnimated(true);
    switch (result) {
        case messaging::kMessageComposeResultCancelled: foundation::log("Message cancelled"); break;
        case messaging::kMessageComposeResultSent: foundation::log("Message sent"); break;
        default: showAlert(kSendFailedText); break;
    }
}

void EnergencyViewController::closeEmergency() {
    ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, kStatusBarAnimationSlide);
    dismissModalViewControllerAnimated(true);
}

void EnergencyViewController::showAlert(const std::string& text) {
    std::make_shared<ui::AlertView>(kAlertTitle, text, self(), std::nullopt, std::vector<std::string>{kAlertButton})
        ->show();
}

}  // namespace app
