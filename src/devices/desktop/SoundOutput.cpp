#include "devices/desktop/SoundOutput.h"

#include <SDL.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace desktop {

namespace {

constexpr const char* kMediaRole = "music";

// The stream is the app's media: on a phone the sounds then play at the volume the system gives media (and
// a desktop's mixer lists the app by name). SDL's PipeWire output takes the role from its hint; its
// PulseAudio output does not, so the role also goes to libpulse's own setting, which PipeWire's PulseAudio
// server honours too. Set before SDL starts the audio, on the thread that starts it.
void tagStreamAsMedia() {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Trelvo");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kMediaRole);
    const char* given = std::getenv("PULSE_PROP");
    std::string properties = given ? given : "";
    if (properties.find("media.role") != std::string::npos) return;  // the person's own choice stands
    properties += std::string(properties.empty() ? "" : " ") + "media.role=" + kMediaRole;
    ::setenv("PULSE_PROP", properties.c_str(), 1);
}

}  // namespace

SoundOutput::SoundOutput(const LogLine& log) {
    tagStreamAsMedia();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (log) log(std::string("no audio output (") + SDL_GetError() + "): sounds are silent");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SoundOutput::fill;
    want.userdata = this;
    // SDL converts to whatever the device takes, so the mixer always works in mono float at 48 kHz.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        if (log) log(std::string("no audio output (") + SDL_GetError() + "): sounds are silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
}

SoundOutput::~SoundOutput() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // stops the audio thread before the mixer goes
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundOutput::play(const std::vector<float>& samples, int sampleRate) {
    if (device_ == 0) return;
    auto voice = Mixer::resample(samples, sampleRate, rate_);
    const std::lock_guard lock(mutex_);
    mixer_.add(std::move(voice));
}

void SoundOutput::fill(void* self, unsigned char* stream, int bytes) {
    auto& output = *static_cast<SoundOutput*>(self);
    const std::lock_guard lock(output.mutex_);
    output.mixer_.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
}

}  // namespace desktop
