// The main screen's set-up, its appearance and its navigation to the other two screens.
#include "app/ViewController.h"

#include "app/Banner.h"
#include "app/EnergencyViewController.h"
#include "app/Names.h"
#include "app/SetupViewController.h"
#include "platform/ads/BannerView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace app {

ViewController::ViewController(std::string nibName) : ui::ViewController(std::move(nibName)) {}
ViewController::~ViewController() = default;

std::shared_ptr<ViewController> ViewController::self() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
}

std::vector<ui::Outlet> ViewController::outlets() {
    return {
        ui::outlet("cross", cross, "ImageView"),
        ui::outlet("dash", dash, "ImageView"),
        ui::outlet("level", level, "ImageView"),
        ui::outlet(names::kSpeedLabel, speedLbl, "Label"),
        ui::outlet(names::kDistanceLabel, distanceLbl, "Label"),
        ui::outlet("sttLbl", sttLbl, "Label"),
        ui::outlet("startBtn", startBtn, "Button"),
        ui::outlet("setupBtn", setupBtn, "Button"),
        ui::outlet("emergency", emergency, "View"),
    };
}

std::vector<ui::ActionSlot> ViewController::actions() {
    // The buttons live in this screen's view, so they never outlive the screen.
    return {
        {"start", [this](const std::shared_ptr<ui::View>& sender) { start(sender); }},
        {"setup", [this](const std::shared_ptr<ui::View>&) { setup(); }},
    };
}

void ViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const auto root = view();

    isPlaying = false;
    isRuning = false;
    distance = 0.0f;
    screen = ui::Screen::mainScreen().bounds();

    // The banner is 320 points wide on every screen, its bottom edge on the screen's.
    auto banner = makeBanner(screen.height(), weak_from_this());
    banner->setBackgroundColor(graphics::Color::blackColor());
    root->addSubview(banner);
    banner->layer().setZPosition(6.0f);
    banner->loadRequest(ads::Request::request());

    winW = screen.width();
    winH = screen.height();
    center = {winW / 2, winH / 2};

    initSound();

    auto& accelerometer = motion::Accelerometer::sharedAccelerometer();
    accelerometer.setUpdateInterval(0.04);
    accelerometer.setDelegate(std::weak_ptr<motion::AccelerometerDelegate>(self()));

    // Added after the banner, so it lies on top in child order; an image view takes no touches, so taps
    // still reach the buttons and the banner beneath it.
    setBg(std::make_shared<ui::ImageView>(graphics::Image::imageNamed("cross.png")));
    bg->setFrame(screen);
    root->addSubview(bg);
    bg->layer().setZPosition(1.0f);

    cross->layer().setZPosition(2.0f);
    dash->layer().setZPosition(3.0f);
    speedLbl->layer().setZPosition(4.0f);
    distanceLbl->layer().setZPosition(5.0f);
    startBtn->layer().setZPosition(7.0f);
    setupBtn->layer().setZPosition(8.0f);
    sttLbl->layer().setZPosition(9.0f);
    level->layer().setZPosition(10.0f);

    for (const auto& readout : {distanceLbl, speedLbl}) {
        auto& layer = readout->layer();
        layer.setShadowRadius(3.0f);
        layer.setShadowColor(graphics::Color::greenColor());
        layer.setShadowOpacity(0.85f);
        layer.setShadowOffset({0, 0});
    }

    locationManager = std::make_shared<location::LocationManager>();
    locationManager->setDesiredAccuracy(location::kCLLocationAccuracyBest);
    locationManager->setDistanceFilter(location::kCLDistanceFilterNone);
    locationManager->setPurpose("For best results please use this app outdoors.");
    locationManager->setDelegate(std::weak_ptr<location::LocationManagerDelegate>(self()));
    locationManager->startUpdatingLocation();

    // The display timer holds this screen and runs for the life of the process; nothing keeps it.
    foundation::Timer::scheduledTimer(0.04, shared_from_this(), [this] { drawInfo(); });

    startCamera();
}

void ViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    // Only a missing contact opens the setup screen; an empty one is copied like any other.
    if (!defaults.valueForKey("contact")) {
        foundation::performAfterDelay(shared_from_this(), 2.0, [this] { setup(); });
        return;
    }
    contact = defaults.valueForKey("contact");
    message = defaults.valueForKey("message");
    name = defaults.valueForKey("name");
}

void ViewController::viewDidUnload() { ui::ViewController::viewDidUnload(); }

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == ui::kInterfaceOrientationPortrait;
}

void ViewController::setup() {
    auto setupScreen = std::make_shared<SetupViewController>(names::kSetupScreen);
    setupScreen->setModalTransitionStyle(ui::kModalTransitionStyleFlipHorizontal);
    presentModalViewController(setupScreen, true);
}

void ViewController::showEmergency() {
    auto emergencyScreen = std::make_shared<EnergencyViewController>(names::kEmergencyScreen);
    emergencyScreen->setModalTransitionStyle(ui::kModalTransitionStyleCrossDissolve);
    emergencyScreen->setContact(contact);
    emergencyScreen->setMessage(message);
    // The screen that matters most to a user who may be impaired is never lost behind another one: it
    // comes over whatever screen is in front (the setup screen, the address book ...), and closing it
    // returns there. An alert on screen stays in front of it until closed, as every alert does.
    auto front = frontmostViewController();
    for (auto shown = front; shown; shown = shown->presentingViewController())
        if (std::dynamic_pointer_cast<EnergencyViewController>(shown)) {
            foundation::log("Not presenting EnergencyViewController: one is already shown");
            return;
        }
    front->presentModalViewController(emergencyScreen, true);
}

void ViewController::showAlert(const std::string& title, const std::string& text) {
    std::make_shared<ui::AlertView>(title, text, std::weak_ptr<ui::AlertViewDelegate>(self()), std::nullopt,
                                    std::vector<std::string>{"Close"})
        ->show();
}

}  // namespace app
