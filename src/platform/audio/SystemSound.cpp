#include "platform/audio/SystemSound.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/SoundFile.h"
#include "platform/device/Device.h"
#include "platform/foundation/SessionSlot.h"

namespace audio {
namespace {

// A sound's file is checked when the sound is created and decoded when it is first played: most runs never
// play most of their sounds.
struct SystemSound {
    std::string name;  // the file's stem, as the device reports what it plays
    std::filesystem::path path;
    std::vector<float> samples;
    int sampleRate = 0;
    bool decoded = false;
};

}  // namespace

class SystemSounds {
public:
    std::map<SystemSoundID, SystemSound> sounds;
    SystemSoundID nextID = 1;

    SystemSoundID add(SystemSound sound) {
        if (nextID == kSystemSoundID_Vibrate) ++nextID;
        const SystemSoundID id = nextID++;
        sounds.emplace(id, std::move(sound));
        return id;
    }
};

namespace {

SystemSounds& registry() { return foundation::SessionSlot<SystemSounds>::current(); }

// The sound of a file the reader takes, not decoded yet; nothing when it is not one.
std::optional<SystemSound> open(const std::filesystem::path& path) {
    const auto layout = readPcmLayout(path);
    if (!layout) return std::nullopt;
    return SystemSound{path.stem().string(), path, {}, layout->sampleRate, false};
}

// The file's frames averaged across channels (none when it cannot be read after all).
void decode(SystemSound& sound) {
    sound.decoded = true;
    if (auto mono = readMonoSound(sound.path)) sound.samples = std::move(mono->samples);
}

}  // namespace

OSStatus AudioServicesCreateSystemSoundID(const std::shared_ptr<foundation::URL>& url, SystemSoundID* outID) {
    if (!url || !url->isFileURL() || !outID) return kAudioServicesSystemSoundUnspecifiedError;
    auto sound = open(url->path());
    if (!sound) return kAudioFileUnspecifiedError;
    *outID = registry().add(std::move(*sound));
    return kAudioServicesNoError;
}

void AudioServicesPlaySystemSound(SystemSoundID id) {
    if (id == kSystemSoundID_Vibrate) {
        device::current().vibrate();
        return;
    }
    auto& sounds = registry().sounds;
    const auto it = sounds.find(id);
    if (it == sounds.end()) return;
    if (!it->second.decoded) decode(it->second);
    device::current().playSound(it->second.name, it->second.samples, it->second.sampleRate);
}

std::shared_ptr<SystemSounds> makeSystemSounds() { return std::make_shared<SystemSounds>(); }

}  // namespace audio
