// Synthesises the application's sound resources into OUTDIR: "errorSound.caf", a short warning beep, and
// "sirenSound.caf", a rising and falling wail. Both are 16-bit mono CAF at 44.1 kHz, and each also as MP3
// ("errorSound.mp3", "sirenSound.mp3") for browsers, which decode it themselves (every engine decodes MP3).
//
// Every sample is computed from its index (t = n / rate) and each tone's phase from the closed-form integral
// of its frequency, so nothing accumulates rounding; envelopes start and end at exactly zero, so no clicks.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sndfile.hh>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;

// A raised-cosine ramp from 0 at x = 0 to 1 at x = 1.
double ramp(double x) { return x <= 0 ? 0 : x >= 1 ? 1 : 0.5 - 0.5 * std::cos(std::numbers::pi * x); }

// Rises over `attack` seconds and falls over `release` seconds at the end of a sound `length` seconds long.
double fade(double t, double length, double attack, double release) {
    return ramp(t / attack) * ramp((length - t) / release);
}

// 880 Hz with a little second harmonic, a 4 ms attack and an exponential decay that a final
// raised-cosine release takes to zero.
std::vector<float> warningBeep() {
    constexpr double length = 0.18, frequency = 880, decay = 0.06;
    const auto count = static_cast<std::size_t>(length * kSampleRate);
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double tone = 0.8 * std::sin(kTwoPi * frequency * t) + 0.2 * std::sin(kTwoPi * 2 * frequency * t);
        const double envelope = fade(t, length, 0.004, 0.03) * std::exp(-t / decay);
        samples[n] = static_cast<float>(0.85 * envelope * tone);
    }
    return samples;
}

// A wail sweeping 600 -> 1200 -> 600 Hz twice in 3 s: f(t) = centre - depth * cos(2 pi t / period), whose
// phase integral is 2 pi (centre t - depth period / (2 pi) sin(2 pi t / period)). Odd harmonics give it edge.
std::vector<float> siren() {
    constexpr double length = 3.0, period = 1.5, centre = 900, depth = 300;
    const auto count = static_cast<std::size_t>(length * kSampleRate);
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const double phase = kTwoPi * (centre * t - depth * period / kTwoPi * std::sin(kTwoPi * t / period));
        const double tone = 0.75 * std::sin(phase) + 0.2 * std::sin(3 * phase) + 0.05 * std::sin(5 * phase);
        samples[n] = static_cast<float>(1.25 * fade(t, length, 0.02, 0.05) * tone);
    }
    return samples;
}

bool write(const std::filesystem::path& file, const std::vector<float>& samples, int format) {
    SndfileHandle out(file.string(), SFM_WRITE, format, 1, kSampleRate);
    if (!out || out.error() != SF_ERR_NO_ERROR) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", file.c_str(),
                     out ? out.strError() : "out of memory");
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    if (out.writef(samples.data(), count) != count) {
        std::fprintf(stderr, "make_sounds: cannot write %s: %s\n", file.c_str(), out.strError());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    constexpr int kCaf = SF_FORMAT_CAF | SF_FORMAT_PCM_16, kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    bool ok = true;
    for (const auto& [name, samples] : {std::pair{"errorSound", warningBeep()}, std::pair{"sirenSound", siren()}})
        ok = write(dir / (std::string(name) + ".caf"), samples, kCaf) &&
             write(dir / (std::string(name) + ".mp3"), samples, kMp3) && ok;
    return ok ? 0 : 1;
}
