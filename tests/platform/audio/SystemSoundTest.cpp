/*
 * Plays system sounds on a simulated phone and judges them by the entries that playing leaves in
 * the phone's journal. A sound is created from a file URL, which fills in an identifier, and is
 * then played by that identifier alone. The fixture gives each test a new phone, so journal checks
 * see that test's calls only. The last test needs no phone: it decodes the bundled sound files and
 * measures their samples.
 */
#include "platform/audio/SystemSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sndfile.hh>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "support/SimPhone.h"

using namespace audio;
using foundation::Bundle;
using foundation::URL;

namespace {

class SystemSoundTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone;
};

TEST_F(SystemSoundTest, ASoundFromTheResourcesPlaysUnderItsName) {
    SystemSoundID beep = 0, siren = 0;
    EXPECT_EQ(AudioServicesCreateSystemSoundID(Bundle::mainBundle().URLForResource("errorSound", "caf"), &beep),
              kAudioServicesNoError);
    EXPECT_EQ(AudioServicesCreateSystemSoundID(Bundle::mainBundle().URLForResource("sirenSound", "caf"), &siren),
              kAudioServicesNoError);
    EXPECT_NE(beep, 0u);
    EXPECT_NE(beep, siren);

    // Moving the clock on first makes the expected time differ from zero, so an entry without a
    // real time stamp fails.
    phone.runUntil(1.5);
    AudioServicesPlaySystemSound(beep);
    AudioServicesPlaySystemSound(siren);
    const auto sounds = phone.journal().all("sound");
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].field("name"), "errorSound");
    EXPECT_EQ(sounds[0].t, device::fromSeconds(1.5));
    EXPECT_EQ(sounds[1].field("name"), "sirenSound");
    EXPECT_EQ(phone.journal().count("vibrate"), 0u);
}

TEST_F(SystemSoundTest, FailedCreationLeavesTheSlotAtZeroAndZeroIsSilent) {
    const auto notAudio = std::filesystem::path(phone.device().storageFolder()) / "notes.caf";
    std::ofstream(notAudio) << "not a sound";
    // Each URL fails at a different stage: a lookup that finds nothing and gives null, a path with
    // no file, a file whose content is not audio, and a URL that is not a file's.
    const std::shared_ptr<URL> urls[] = {Bundle::mainBundle().URLForResource("noSuchSound", "caf"),
                                         URL::fileURLWithPath(phone.device().storageFolder() / "missing.caf"),
                                         URL::fileURLWithPath(notAudio),
                                         URL::URLWithString("http://example.com/errorSound.caf")};
    EXPECT_EQ(urls[0], nullptr);
    for (const auto& url : urls) {
        SystemSoundID slot = 0;
        EXPECT_NE(AudioServicesCreateSystemSoundID(url, &slot), kAudioServicesNoError)
            << (url ? url->absoluteString() : "null");
        EXPECT_EQ(slot, 0u);
    }
    // Neither 0 nor 77 was handed out here, as every creation failed. The whole journal must stay
    // empty, so a vibration would fail too.
    AudioServicesPlaySystemSound(0);
    AudioServicesPlaySystemSound(77);
    EXPECT_TRUE(phone.journal().entries().empty());
}

TEST_F(SystemSoundTest, VibrateIdentifierVibrates) {
    AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
    EXPECT_EQ(phone.journal().count("vibrate"), 1u);
    EXPECT_EQ(phone.journal().count("sound"), 0u);
}

TEST_F(SystemSoundTest, IdentifiersAreDistinctAndNeverTheVibrateOne) {
    const auto tiny = phone.device().storageFolder() / "tick.wav";
    {
        // The scope closes the file, so its header and data are complete before a sound is made
        // from it. With two channels, one frame is the two floats below.
        SndfileHandle out(tiny.string(), SFM_WRITE, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000);
        const float frame[] = {0.5f, -0.25f};
        ASSERT_EQ(out.writef(frame, 1), 1);
    }
    const auto url = URL::fileURLWithPath(tiny);
    std::set<SystemSoundID> ids;
    // The same URL is used each time, so identifiers must differ per creation and not per file.
    // The set drops duplicates: a single repeat would leave it at 4099.
    for (int i = 0; i < 4100; ++i) {
        SystemSoundID id = 0;
        ASSERT_EQ(AudioServicesCreateSystemSoundID(url, &id), kAudioServicesNoError);
        ASSERT_NE(id, kSystemSoundID_Vibrate);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 4100u);
    EXPECT_EQ(ids.count(0), 0u);
}

// The generated resources: the right format, the intended length, loud enough, not clipping, and silent at
// both ends so that playback starts and stops without a click.
TEST(SoundResources, AreShortCleanMonoCAF) {
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
    };
    for (const Case& c : {Case{"errorSound", 0.15, 0.2}, Case{"sirenSound", 2.5, 3.5}}) {
        const auto path = Bundle::ofThisProgram().pathForResource(c.name, "caf");
        ASSERT_TRUE(path) << c.name;
        SndfileHandle file(path->string());
        ASSERT_EQ(file.error(), SF_ERR_NO_ERROR) << c.name;
        EXPECT_EQ(file.format(), SF_FORMAT_CAF | SF_FORMAT_PCM_16) << c.name;
        EXPECT_EQ(file.channels(), 1) << c.name;
        EXPECT_EQ(file.samplerate(), 44100) << c.name;
        std::vector<float> samples(static_cast<std::size_t>(file.frames()));
        ASSERT_EQ(file.readf(samples.data(), file.frames()), file.frames());
        // In mono, samples and frames are the same count: 0.15 to 0.2 s means 6615 to 8820
        // samples.
        const double seconds = static_cast<double>(samples.size()) / 44100;
        EXPECT_GE(seconds, c.minSeconds) << c.name;
        EXPECT_LE(seconds, c.maxSeconds) << c.name;
        // Samples read as floats are scaled to the range -1 to 1, so the peak is a share of full
        // scale.
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.3f) << c.name;
        EXPECT_LT(peak, 0.95f) << c.name;
        EXPECT_LT(std::abs(samples.front()), 1e-3f) << c.name;
        EXPECT_LT(std::abs(samples.back()), 1e-3f) << c.name;
    }
}

}  // namespace
