#pragma once
// The default audio output (SDL audio): sounds handed to play() are mixed and played on SDL's audio
// thread, so play() only resamples and queues, never waits for the device.
//
// The stream is tagged as media ("music"), so a phone plays it at its media volume.
//
// Without an audio device (none present, or SDL cannot open one) every sound is silent, and `log` is told
// once when the output is made. Owns the SDL audio subsystem for its lifetime.

#include <memory>
#include <mutex>
#include <vector>

#include "devices/desktop/Mixer.h"
#include "devices/desktop/VCardReader.h"

namespace desktop {

class SoundOutput {
public:
    explicit SoundOutput(const LogLine& log);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool available() const { return device_ != 0; }
    int sampleRate() const { return rate_; }
    // Mono samples at `sampleRate`; returns at once.
    void play(const std::vector<float>& samples, int sampleRate);

private:
    static void fill(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;  // SDL_AudioDeviceID; 0 when there is no output
    int rate_ = 0;
    std::mutex mutex_;  // the mixer, shared with SDL's audio thread
    Mixer mixer_;
};

}  // namespace desktop
