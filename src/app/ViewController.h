#pragma once
// The main screen and the walking test.
//
// The screen shows the camera's picture behind a drawn walking guide, the sway indicator, the signal level,
// the speed and distance read-outs and the start and setup buttons. A test: the start request checks the
// satellite signal and counts down "3", "2", "1", "GO"; a sampling timer then grades the filtered sideways
// sway 25 times a second while the location feed sums the distance; 25 m walked while moving gives the
// verdict (an alert, or the siren and the emergency screen); a weak signal or a user who does not walk
// ends the test early with an alert.
//
// The operations are split by concern over ViewController*.cpp: set-up and navigation, the test run, the
// sensors, the display tick, the sound cues, the camera backdrop and the announcement label.
//
// Choices where the behaviour is ours to settle:
// - A start request while a test counts down or samples (isRuning) is ignored: nothing changes, so the
//   pending startTimer stays the only one and at most one sampling timer ever runs.
// - `phase` is kept within one dash period (15 points). A single-precision phase that grew for ever would
//   stop changing after about a week of display ticks and freeze the dashes; the wrapped phase draws
//   exactly the same dashes.
// - The announcement label's layer gets a shadow radius and offset but no opacity, so it casts no shadow.
// - Each announcement is also posted for screen readers.
//
// Ownership: the application delegate holds the screen; so do the display timer (for the life of the
// process) and the sampling timer while it runs. The screen is the (weakly held) delegate of the shared
// accelerometer, its location manager and its alerts. Everything runs on the main thread except the
// start of the camera capture.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/SystemSound.h"
#include "platform/graphics/Geometry.h"
#include "platform/location/LocationManager.h"
#include "platform/motion/Accelerometer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace capture {
class CaptureSession;
class VideoPreviewLayer;
}  // namespace capture

namespace foundation {
class Timer;
class URL;
}  // namespace foundation

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

namespace app {

class ViewController : public ui::ViewController,
                       public motion::AccelerometerDelegate,
                       public location::LocationManagerDelegate,
                       public ui::AlertViewDelegate {
public:
    explicit ViewController(std::string nibName);
    ~ViewController() override;

    // Camera backdrop.
    std::shared_ptr<capture::CaptureSession> captureSession;
    std::shared_ptr<capture::VideoPreviewLayer> captureLayer;
    // Sway (g) after the low-pass filter, the filter's previous output, and the x of the guide's lower end.
    float valueX = 0, valueY = 0, pointX = 0;
    // Screen size in points and its centre.
    float winW = 0, winH = 0;
    graphics::Point center;
    // A cue sounded less than a second ago; a test counts down or samples; "WALK" was shown in this test.
    bool isPlaying = false;
    bool isRuning = false;
    bool isWaiting = false;
    // Views of the layout.
    std::shared_ptr<ui::ImageView> cross, dash, level;
    std::shared_ptr<ui::Label> speedLbl, distanceLbl, sttLbl;
    std::shared_ptr<ui::Button> startBtn, setupBtn;
    std::shared_ptr<ui::View> emergency;
    std::shared_ptr<location::LocationManager> locationManager;
    // Sound slots: 0 the warning beep, 1 the siren, 2 to 9 unused.
    std::array<std::shared_ptr<foundation::URL>, 10> soundUrl{};
    std::array<audio::SystemSoundID, 10> soundObject{};
    // Metres walked in this test and the latest speed (m/s, negative when the service has none).
    float distance = 0, speed = 0;
    // Copies of the stored settings, taken each time the screen appears; nullopt when none is stored.
    std::optional<std::string> contact, message, name;
    // The grades of this test, one per tick; none until the first test.
    std::optional<std::vector<int>> stat;
    // The sampling timer (stopped, but still referenced, after a test).
    std::shared_ptr<foundation::Timer> timer;
    // Ticks sampled in this test and the satellite signal level (0 to 4, 4 best).
    std::int32_t count = 0;
    std::int32_t signalLevel = 0;
    // Sum of this test's grades, and the mean of the current location's accuracies (m).
    float score = 0, signal = 0;
    graphics::Rect screen;
    // Dash phase of the marks, 0 at launch; advanced by half a point every display tick (see drawInfo). The
    // screen lives as long as the application, so it is the phase of the whole run.
    float phase = 0.0f;
    // Full-screen view that shows the drawn walking guide.
    std::shared_ptr<ui::ImageView> bg;

    void setBg(std::shared_ptr<ui::ImageView> view) { bg = std::move(view); }
    void setCross(std::shared_ptr<ui::ImageView> view) { cross = std::move(view); }

    // Screen life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    std::vector<ui::Outlet> outlets() override;
    std::vector<ui::ActionSlot> actions() override;

    // Navigation.
    void setup();
    void showEmergency();

    // The test run.
    void start(const std::shared_ptr<ui::View>& sender);
    void startTimer();
    void sampleRotation();
    void checkScore();

    // Sensors.
    void accelerometerDidAccelerate(motion::Accelerometer& accelerometer,
                                    const motion::Acceleration& acceleration) override;
    void locationManagerDidUpdateToLocationFromLocation(location::LocationManager& manager,
                                                        std::shared_ptr<const location::Location> newLocation,
                                                        std::shared_ptr<const location::Location> oldLocation) override;

    // The display tick.
    void drawInfo();

    // Sound cues.
    void initSound();
    void playSound(std::int32_t slot);
    void pausePlaying();

    // Camera backdrop.
    void startCamera();
    void stopCamera();

    // A large word at the centre that grows and fades out over a second.
    void showLabel(const std::string& text);

private:
    std::shared_ptr<ViewController> self();
    void endTest();
    void showAlert(const std::string& title, const std::string& text);
};

}  // namespace app
