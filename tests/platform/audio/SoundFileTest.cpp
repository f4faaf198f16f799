// The sound-file reader against libsndfile: every coding it takes gives the same samples libsndfile reads
// (the bundled sounds among them, bit for bit), and what it does not take is refused without blocking.
#include "platform/audio/SoundFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <sndfile.hh>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "support/ScratchFolder.h"

namespace {

using audio::PcmLayout;
using testing_support::ScratchFolder;

// What libsndfile reads from the file, mixed down to mono the way the reader does it.
std::vector<float> libsndfileMono(const std::filesystem::path& file) {
    SndfileHandle in(file.string());
    if (in.error() != SF_ERR_NO_ERROR || in.frames() <= 0) return {};
    std::vector<float> interleaved(static_cast<std::size_t>(in.frames() * in.channels()));
    in.readf(interleaved.data(), in.frames());
    std::vector<float> mono(static_cast<std::size_t>(in.frames()));
    for (std::size_t f = 0; f < mono.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < in.channels(); ++c)
            sum += interleaved[f * static_cast<std::size_t>(in.channels()) + static_cast<std::size_t>(c)];
        mono[f] = sum / static_cast<float>(in.channels());
    }
    return mono;
}

// Full scale both ways, zero, small values and a sweep between, per channel a little different.
std::vector<float> testSignal(int channels, int frames) {
    std::vector<float> s(static_cast<std::size_t>(channels * frames));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[static_cast<std::size_t>(f * channels + c)] =
                f == 0   ? -1.0f
                : f == 1 ? 0.999f
                : f == 2 ? 0.0f
                         : static_cast<float>(std::sin(0.37 * f + c) * (0.2 + 0.1 * c));
    return s;
}

void writeWithLibsndfile(const std::filesystem::path& file, int format, int channels, int rate, int frames) {
    SndfileHandle out(file.string(), SFM_WRITE, format, channels, rate);
    ASSERT_EQ(out.error(), SF_ERR_NO_ERROR) << out.strError();
    const auto signal = testSignal(channels, frames);
    ASSERT_EQ(out.writef(signal.data(), frames), frames);
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(SoundFileTest, EveryLinearPcmCodingReadsAsLibsndfileReadsIt) {
    struct Case {
        const char* name;
        int format, channels, rate;
        int bytesPerSample;
    };
    const Case cases[] = {
        {"caf-s8.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_S8, 1, 8000, 1},
        {"caf-16.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 44100, 2},
        {"caf-16-le.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 22050, 2},
        {"caf-24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, 48000, 3},
        {"caf-32.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_32, 3, 44100, 4},
        {"caf-float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 2, 44100, 4},
        {"caf-double-le.caf", SF_FORMAT_CAF | SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE, 1, 96000, 8},
        {"wav-u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8000, 1},
        {"wav-16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2},
        {"wav-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 3},
        {"wav-32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 44100, 4},
        {"wav-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 4},
        {"wav-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, 8},
        {"wavex-16.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 4, 44100, 2},
        {"wavex-float.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 44100, 4},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        const auto file = folder / c.name;
        writeWithLibsndfile(file, c.format, c.channels, c.rate, 301);
        const auto layout = audio::readPcmLayout(file);
        ASSERT_TRUE(layout) << c.name;
        EXPECT_EQ(layout->sampleRate, c.rate) << c.name;
        EXPECT_EQ(layout->channels, c.channels) << c.name;
        EXPECT_EQ(layout->bytesPerSample, c.bytesPerSample) << c.name;
        EXPECT_EQ(layout->frames, 301u) << c.name;
        const auto sound = audio::readMonoSound(file);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->sampleRate, c.rate) << c.name;
        EXPECT_TRUE(sameBits(sound->samples, libsndfileMono(file))) << c.name;
    }
}

TEST(SoundFileTest, BundledSoundsDecodeBitForBitAsLibsndfileDecodesThem) {
    for (const char* name : {"errorSound", "sirenSound"}) {
        const auto path = foundation::Bundle::ofThisProgram().pathForResource(name, "caf");
        ASSERT_TRUE(path) << name;
        const auto sound = audio::readMonoSound(*path);
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->sampleRate, 44100) << name;
        const auto reference = libsndfileMono(*path);
        ASSERT_FALSE(reference.empty()) << name;
        EXPECT_TRUE(sameBits(sound->samples, reference)) << name;
    }
}

// A file cut short keeps the whole frames it still holds; one cut inside its first frame holds none.
TEST(SoundFileTest, ACutFileKeepsItsWholeFrames) {
    ScratchFolder folder;
    const auto whole = folder / "whole.wav";
    writeWithLibsndfile(whole, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 10);
    const auto full = audio::readMonoSound(whole);
    ASSERT_TRUE(full);
    const auto bytes = testing_support::readAll(whole);
    const std::size_t dataStart = bytes.size() - 10 * 4;
    struct Case {
        std::size_t keep;
        std::size_t frames;
    };
    for (const Case c : {Case{dataStart + 4 * 7 + 3, 7}, Case{dataStart + 3, 0}}) {
        const auto cut = folder.write("cut.wav", bytes.substr(0, c.keep));
        const auto sound = audio::readMonoSound(cut);
        if (c.frames == 0) {
            EXPECT_FALSE(sound) << c.keep;
            continue;
        }
        ASSERT_TRUE(sound) << c.keep;
        EXPECT_EQ(sound->samples,
                  std::vector<float>(full->samples.begin(), full->samples.begin() + static_cast<long>(c.frames)));
    }
}

TEST(SoundFileTest, WhatIsNotALinearPcmCafOrWavIsRefused) {
    ScratchFolder folder;
    writeWithLibsndfile(folder / "ulaw.caf", SF_FORMAT_CAF | SF_FORMAT_ULAW, 1, 8000, 50);
    writeWithLibsndfile(folder / "adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000, 505);
    writeWithLibsndfile(folder / "aiff.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000, 50);
    writeWithLibsndfile(folder / "good.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 8000, 50);
    const auto good = testing_support::readAll(folder / "good.caf");
    auto withDescription = [&good](const std::string& patch, std::size_t at) {
        auto bytes = good;
        bytes.replace(at, patch.size(), patch);
        return bytes;
    };
    // The description follows the 8-byte file header and the 12-byte chunk header: rate, format, flags,
    // bytes and frames per packet, channels, bits.
    constexpr std::size_t kDescription = 20;
    folder.write("text.caf", "not a sound at all");
    folder.write("header-only.caf", good.substr(0, 8));
    folder.write("no-data.caf", good.substr(0, kDescription + 32));
    folder.write("zero-rate.caf", withDescription(std::string(8, '\0'), kDescription));
    folder.write("no-channels.caf", withDescription(std::string(4, '\0'), kDescription + 24));
    folder.write("twelve-bits.caf", withDescription(std::string("\0\0\0\x0c", 4), kDescription + 28));
    folder.write("version-2.caf", withDescription(std::string("\0\x02", 2), 4));
    ::mkdir((folder / "folder.caf").c_str(), 0700);
    ::mkfifo((folder / "fifo.caf").c_str(), 0600);  // opening it for reading must not wait for a writer

    for (const char* name :
         {"ulaw.caf", "adpcm.wav", "aiff.aiff", "text.caf", "header-only.caf", "no-data.caf", "zero-rate.caf",
          "no-channels.caf", "twelve-bits.caf", "version-2.caf", "folder.caf", "fifo.caf", "missing.caf"}) {
        EXPECT_FALSE(audio::readPcmLayout(folder / name)) << name;
        EXPECT_FALSE(audio::readMonoSound(folder / name)) << name;
    }
    EXPECT_TRUE(audio::readMonoSound(folder / "good.caf"));
}

}  // namespace
