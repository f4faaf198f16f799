// The walking test: the start request and its count-down, the sampling tick and the verdict.
#include <cstdio>

#include "app/Constants.h"
#include "app/Names.h"
#include "app/ViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"

namespace app {
namespace {

// A read-out in metres or metres per second, two decimals. Short enough for the string's own buffer, so a
// tick allocates nothing for it.
void showReadout(ui::Label& label, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    label.setText(text);
}

constexpr int kSignalNeeded = 2;                              // the lowest signal level a test runs with
constexpr std::int32_t kWalkPromptTicks = 250;                // 10 s of sampling
constexpr std::int32_t kNotWalkingTicks = 500;                // 20 s of sampling
constexpr float kFinishDistance = 25, kMinimumDistance = 10;  // metres

}  // namespace

void ViewController::start(const std::shared_ptr<ui::View>&) {
    // A test under way (counting down or sampling) keeps running: its one pending startTimer or its one
    // sampling timer stays the only one.
    if (isRuning) return;
    if (signalLevel < kSignalNeeded) {
        showAlert(names::kRefusedTitle, names::kRefusedMessage);
        return;
    }
    score = 0;
    count = 0;
    distance = 0;
    speed = 0;
    stat.emplace();
    isRuning = true;
    isWaiting = false;
    isPlaying = false;

    showReadout(*distanceLbl, distance);
    showReadout(*speedLbl, 0);

    showLabel("3");
    const auto receiver = shared_from_this();
    foundation::performAfterDelay(receiver, 1.0, [this] { showLabel("2"); });
    foundation::performAfterDelay(receiver, 2.0, [this] { showLabel("1"); });
    foundation::performAfterDelay(receiver, 3.0, [this] { showLabel("GO"); });
    foundation::performAfterDelay(receiver, 3.0, [this] { startTimer(); });
}

void ViewController::startTimer() {
    timer = foundation::Timer::scheduledTimer(0.04, shared_from_this(), [this] { sampleRotation(); });
}

void ViewController::endTest() {
    isRuning = false;
    timer->invalidate();
}

void ViewController::sampleRotation() {
    showReadout(*distanceLbl, distance);
    showReadout(*speedLbl, speed);

    if (signalLevel < kSignalNeeded) {
        endTest();
        showAlert(names::kTestTitle, names::kWeakSignalMessage);
        return;
    }

    const std::int32_t grade = swayGrade(valueX);
    score += static_cast<float>(grade);
    stat->push_back(grade);
    ++count;

    if (!isWaiting && count > kWalkPromptTicks && speed <= 0) {
        showLabel("WALK");
        isWaiting = true;
    }
    if (distance >= kFinishDistance && speed > 0) {
        endTest();
        checkScore();
    }
    if (count > kNotWalkingTicks && (speed <= 0 || distance < kMinimumDistance)) {
        endTest();
        showAlert(names::kNotWalkingTitle, names::kNotWalkingMessage);
    }
}

void ViewController::checkScore() {
    const double average = score / static_cast<float>(count);
    if (average < kPassMark) {
        // Played directly: the siren is not held back by the warning beep's once-a-second gate.
        audio::AudioServicesPlaySystemSound(soundObject[1]);
        foundation::performAfterDelay(shared_from_this(), 1.0, [this] { showEmergency(); });
        return;
    }
    showAlert(names::kTestTitle, names::kPassedMessage);
}

}  // namespace app
