// Sounds mixed and played through SDL audio: overlapping sounds add and clip, any sample rate plays at the
// output's, and a machine without audio stays silent with one log line.
#include "devices/desktop/SoundOutput.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "cli/ProgramRunner.h"
#include "devices/desktop/LiveProgram.h"
#include "devices/desktop/Mixer.h"

namespace {

using desktop::Mixer;

TEST(MixerTest, OverlappingVoicesAddAndClipThenFallSilent) {
    Mixer mixer;
    mixer.add({0.5f, 0.5f, 0.5f});
    float out[2];
    mixer.mix(out, 2);
    EXPECT_EQ(out[0], 0.5f);
    mixer.add({0.25f, 0.75f, -0.5f});  // joins the first voice's last sample
    float more[4];
    mixer.mix(more, 4);
    EXPECT_EQ(more[0], 0.75f);
    EXPECT_EQ(more[1], 0.75f);
    EXPECT_EQ(more[2], -0.5f);
    EXPECT_EQ(more[3], 0.0f);
    EXPECT_TRUE(mixer.idle());
    mixer.add({0.9f});
    mixer.add({0.9f});
    mixer.add({-0.2f});
    mixer.mix(more, 1);
    EXPECT_EQ(more[0], 1.0f);
}

TEST(MixerTest, ResamplingKeepsTheDurationAndTheShape) {
    const std::vector<float> ramp{0.0f, 0.5f, 1.0f, 0.5f};
    struct Case {
        int from, to;
        std::vector<float> expected;
    } cases[] = {
        {24000, 48000, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.5f}},
        {48000, 24000, {0.0f, 1.0f}},
        {48000, 48000, ramp},
    };
    for (auto& c : cases) EXPECT_EQ(Mixer::resample(ramp, c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

// SDL's disk driver writes what would be played to a file, in the output's own format (mono float here).
TEST(SoundOutputTest, PlaysMixedSoundsThroughTheAudioDevice) {
    testing_support::ScratchFolder dir;
    const auto file = dir / "audio.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    std::vector<std::string> log;
    {
        desktop::SoundOutput output([&](const std::string& line) { log.push_back(line); });
        ASSERT_TRUE(output.available()) << (log.empty() ? "" : log[0]);
        const int rate = output.sampleRate();
        output.play(std::vector<float>(rate / 10, 0.25f), rate);     // 0.1 s
        output.play(std::vector<float>(rate / 20, 0.5f), rate / 2);  // the same 0.1 s at half the rate
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::filesystem::file_size(file) < sizeof(float) * static_cast<std::size_t>(rate / 5) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::unsetenv("SDL_AUDIODRIVER");
    const auto bytes = testing_support::readAll(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    // Everything of both sounds was played, mixed (SDL may have asked for a buffer between the two calls,
    // so they need not start on the same sample): 0.1 s at 0.25 plus 0.1 s at 0.5 at 48 kHz, the second
    // resampled from 24 kHz.
    double sum = 0;
    for (float s : samples) sum += s;
    EXPECT_NEAR(sum, 4800 * 0.25 + 4800 * 0.5, 1.0);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0.75f);
    EXPECT_TRUE(log.empty());
}

// A PulseAudio server of the test's own, with a null sink: the stream SDL opens for the app reaches it
// tagged as media, so a phone's policy plays it at the media volume.
TEST(SoundOutputTest, TheStreamReachesThePulseAudioServerAsMedia) {
    if (::access("/usr/bin/pulseaudio", X_OK) != 0 || ::access("/usr/bin/pactl", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio and pactl are not installed (scripts/setup-debian.sh installs them)";
    testing_support::ScratchFolder dir;
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    const auto socket = dir / "pulse";
    const std::string server = "unix:" + socket.string();
    testing_support::LiveProgram pulseaudio(
        {"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
         "-L", "module-null-sink", "-L", "module-native-protocol-unix socket=" + socket.string() + " auth-anonymous=1"},
        {"HOME=" + dir.path().string(), "XDG_RUNTIME_DIR=" + (dir / "run").string()}, dir / "pulseaudio.log");
    ASSERT_TRUE(testing_support::eventually([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10)))
        << testing_support::readAll(dir / "pulseaudio.log");
    ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    ::setenv("PULSE_SERVER", server.c_str(), 1);
    ::unsetenv("PULSE_PROP");
    std::vector<std::string> log;
    std::string streams;
    {
        desktop::SoundOutput output([&](const std::string& line) { log.push_back(line); });
        ASSERT_TRUE(output.available()) << (log.empty() ? "" : log[0]);
        testing_support::eventually(
            [&] {
                std::filesystem::remove(dir / "streams.txt");
                testing_support::runToEnd({"/usr/bin/pactl", "-s", server, "list", "sink-inputs"}, {},
                                          dir / "streams.txt");
                streams = testing_support::readAll(dir / "streams.txt");
                return streams.find("media.role") != std::string::npos;
            },
            std::chrono::seconds(10));
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("PULSE_SERVER");
    EXPECT_NE(streams.find("media.role = \"music\""), std::string::npos) << streams;
    EXPECT_NE(streams.find("application.name = \"Trelvo\""), std::string::npos) << streams;
}

TEST(SoundOutputTest, NoAudioDeviceIsSilenceAndOneLogLine) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<std::string> log;
    {
        desktop::SoundOutput output([&](const std::string& line) { log.push_back(line); });
        EXPECT_FALSE(output.available());
        output.play(std::vector<float>(100, 0.5f), 48000);
        output.play(std::vector<float>(100, 0.5f), 48000);
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no audio output"), std::string::npos) << log[0];
}

}  // namespace
