// The sound cues: the sound table, the warning beep's once-a-second gate and what clears it.
#include <gtest/gtest.h>

#include "platform/foundation/URL.h"
#include "support/AppHarness.h"

using device::fromSeconds;
using testing_support::AppHarness;

namespace {

std::vector<sim::Entry> between(const std::vector<sim::Entry>& entries, device::Nanos from, device::Nanos to) {
    std::vector<sim::Entry> out;
    for (const auto& e : entries)
        if (e.t >= from && e.t <= to) out.push_back(e);
    return out;
}

TEST(SoundTable, HoldsTheBeepAndTheSirenInTheFirstTwoSlots) {
    AppHarness app;
    auto& vc = app.screen();
    ASSERT_TRUE(vc.soundUrl[0] && vc.soundUrl[1]);
    EXPECT_EQ(vc.soundUrl[0]->path().filename(), "errorSound.caf");
    EXPECT_EQ(vc.soundUrl[1]->path().filename(), "sirenSound.caf");
    EXPECT_NE(vc.soundObject[0], 0u);
    EXPECT_NE(vc.soundObject[1], 0u);
    EXPECT_NE(vc.soundObject[0], vc.soundObject[1]);
    for (std::size_t i = 2; i < 10; ++i) {
        EXPECT_FALSE(vc.soundUrl[i]) << i;
        EXPECT_EQ(vc.soundObject[i], 0u) << i;
    }
}

TEST(WarningBeep, SoundsWithAVibrationAtMostOnceASecondInTheRedBand) {
    AppHarness app;
    app.setSway(0.5);
    app.runUntil(1.0);
    EXPECT_TRUE(app.journal().all("sound").empty()) << "no beep while no test is under way";

    app.tapStartAt(1.02);
    app.runUntil(1.1);
    const auto first = app.journal().first("sound");
    ASSERT_TRUE(first);
    const device::Nanos b = first->t;
    EXPECT_LE(b - fromSeconds(1.02), fromSeconds(0.04)) << "the first display tick of the test beeps";
    app.runUntil(b + fromSeconds(2.5));

    const auto beeps = between(app.entries("sound", "name", "errorSound"), b, b + fromSeconds(2.5));
    const auto buzzes = between(app.journal().all("vibrate"), b, b + fromSeconds(2.5));
    ASSERT_EQ(beeps.size(), 3u);
    ASSERT_EQ(buzzes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const device::Nanos due = b + static_cast<device::Nanos>(i) * fromSeconds(1.0);
        EXPECT_GE(beeps[i].t, due);
        EXPECT_LE(beeps[i].t, due + fromSeconds(0.04));
        EXPECT_EQ(buzzes[i].t, beeps[i].t);
    }
}

TEST(WarningBeep, AStartClearsTheGateAtOnce) {
    AppHarness app;
    auto& vc = app.screen();
    app.setSway(0.5);
    app.runUntil(1.0);
    vc.isPlaying = true;  // as if a beep had just sounded; its pausePlaying is still to come
    app.tapStartAt(1.0);
    EXPECT_FALSE(vc.isPlaying);
    app.runUntil(1.04);
    EXPECT_EQ(app.entries("sound", "name", "errorSound").size(), 1u);
}

TEST(Siren, IsPlayedWhileTheBeepsGateIsClosed) {
    AppHarness app;
    auto& vc = app.screen();
    app.runFor(0.04);
    vc.start(nullptr);
    vc.startTimer();  // ticked by hand from here on
    vc.isPlaying = true;
    vc.valueX = 0.5f;
    vc.distance = 30;
    vc.speed = 1;
    vc.sampleRotation();
    EXPECT_EQ(app.entries("sound", "name", "sirenSound").size(), 1u);
    EXPECT_TRUE(app.journal().all("vibrate").empty()) << "the siren comes without a vibration";
    EXPECT_TRUE(vc.isPlaying);
}

}  // namespace
