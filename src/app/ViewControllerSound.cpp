// The sound cues: the warning beep with a vibration, at most once a second, and the siren's slot.
#include "app/Names.h"
#include "app/ViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Timer.h"

namespace app {

void ViewController::initSound() {
    static const char* const files[] = {names::kErrorSound, names::kSirenSound};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        soundUrl[i] = foundation::Bundle::mainBundle().URLForResource(files[i], "caf");
        // A sound that cannot be created leaves its slot at 0, which plays nothing.
        audio::AudioServicesCreateSystemSoundID(soundUrl[i], &soundObject[i]);
    }
}

void ViewController::playSound(std::int32_t slot) {
    if (isPlaying) return;
    isPlaying = true;
    audio::AudioServicesPlaySystemSound(soundObject[static_cast<std::size_t>(slot)]);
    audio::AudioServicesPlaySystemSound(audio::kSystemSoundID_Vibrate);
    foundation::performAfterDelay(shared_from_this(), 1.0, [this] { pausePlaying(); });
}

void ViewController::pausePlaying() { isPlaying = false; }

}  // namespace app
