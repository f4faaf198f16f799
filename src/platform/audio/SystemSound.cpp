#include "platform/audio/SystemSound.h"

#include <filesystem>
#include <map>
#include <optional>
#include <sndfile.hh>
#include <string>
#include <vector>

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

// The sound of a file libsndfile can read, not decoded yet; nothing when it cannot.
std::optional<SystemSound> open(const std::filesystem::path& path) {
    SndfileHandle file(path.string());
    if (!file || file.error() != SF_ERR_NO_ERROR || file.frames() <= 0 || file.channels() <= 0 ||
        file.samplerate() <= 0)
        return std::nullopt;
    return SystemSound{path.stem().string(), path, {}, file.samplerate(), false};
}

// The file's frames averaged across channels (none when it cannot be read after all).
void decode(SystemSound& sound) {
    sound.decoded = true;
    SndfileHandle file(sound.path.string());
    if (!file || file.error() != SF_ERR_NO_ERROR || file.frames() <= 0 || file.channels() <= 0) return;
    const auto channels = static_cast<std::size_t>(file.channels());
    std::vector<float> interleaved(static_cast<std::size_t>(file.frames()) * channels);
    const sf_count_t read = file.readf(interleaved.data(), file.frames());
    if (read <= 0) return;
    sound.samples.resize(static_cast<std::size_t>(read));
    for (std::size_t frame = 0; frame < sound.samples.size(); ++frame) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += interleaved[frame * channels + c];
        sound.samples[frame] = sum / static_cast<float>(channels);
    }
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
