// The walking test: start request, count-down, sampling ticks, the three ends and the verdict.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/EnergencyViewController.h"
#include "platform/ui/Label.h"
#include "support/AppHarness.h"

using device::fromSeconds;
using testing_support::AppHarness;

namespace {

std::string twoDecimals(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// Starts a test and its sampling timer at once, without the count-down; the caller then ticks by hand, so
// the sway and the walk are exactly what each case sets.
void startSamplingByHand(AppHarness& app) {
    app.runFor(0.04);  // the first display tick rates the signal: no fix yet, level 4
    app.screen().start(nullptr);
    app.screen().startTimer();
}

class TickedByHand : public ::testing::Test {
protected:
    void SetUp() override { startSamplingByHand(app); }
    AppHarness app;
    app::ViewController& vc = app.screen();
};

TEST_F(TickedByHand, GradesTheSwayAgainstDoubleBoundsAtSinglePrecisionEdges) {
    struct Case {
        const char* what;
        float valueX;
        int grade;
    };
    const Case cases[] = {
        {"still", 0.0f, 3},
        {"float nearest 0.07 lies above 0.07", 0.07f, 2},
        {"float nearest -0.07 lies below -0.07", -0.07f, 2},
        {"largest float not above 0.07", std::nextafter(0.07f, 0.0f), 3},
        {"unsteady", 0.1f, 2},
        {"float nearest 0.12 lies below 0.12", 0.12f, 2},
        {"float nearest -0.12 lies above -0.12", -0.12f, 2},
        {"smallest float above 0.12f", std::nextafter(0.12f, 1.0f), 1},
        {"very unsteady to the left", -0.5f, 1},
    };
    float expectedScore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vc.valueX = c.valueX;
        vc.sampleRotation();
        ASSERT_TRUE(vc.stat);
        EXPECT_EQ(vc.stat->back(), c.grade);
        expectedScore += static_cast<float>(c.grade);
    }
    EXPECT_EQ(vc.count, static_cast<int>(std::size(cases)));
    EXPECT_EQ(vc.stat->size(), std::size(cases));
    EXPECT_EQ(vc.score, expectedScore);
}

TEST(Verdict, PassesFromAnAverageOfExactlyTwoPointNine) {
    struct Case {
        const char* what;
        int threes, twos, ones;
        bool passes;
    };
    const Case cases[] = {
        {"29 over 10", 9, 1, 0, true},
        {"58 over 20 with two grades 2", 18, 2, 0, true},
        {"58 over 20 with one grade 1", 19, 0, 1, true},
        {"57 over 20", 17, 3, 0, false},
        {"all steady", 10, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app;
        auto& vc = app.screen();
        startSamplingByHand(app);
        std::vector<float> sways(static_cast<std::size_t>(c.threes), 0.0f);
        sways.insert(sways.end(), static_cast<std::size_t>(c.twos), 0.1f);
        sways.insert(sways.end(), static_cast<std::size_t>(c.ones), 0.5f);
        vc.speed = 1.2f;
        for (std::size_t i = 0; i < sways.size(); ++i) {
            // The walk reaches 25 m in the last tick, which finishes the test.
            vc.distance = i + 1 == sways.size() ? 25.0f : 3.0f;
            vc.valueX = sways[i];
            vc.sampleRotation();
        }
        EXPECT_FALSE(vc.isRuning);
        EXPECT_EQ(vc.count, static_cast<int>(sways.size()));
        EXPECT_EQ(app.entries("alert", "message", "Great!\nIt's seems that you are not drunk.").size(),
                  c.passes ? 1u : 0u);
        EXPECT_EQ(app.entries("sound", "name", "sirenSound").size(), c.passes ? 0u : 1u);
    }
}

TEST(StartRequest, NeedsASignalLevelOfTwo) {
    struct Case {
        double accuracy;
        int level;
        bool starts;
    };
    for (const Case& c : {Case{50, 2, true}, Case{80, 1, false}, Case{150, 0, false}}) {
        SCOPED_TRACE(c.accuracy);
        AppHarness app;
        app.addFix(0.5, 0, 0, c.accuracy);
        app.tapStartAt(1.0);
        auto& vc = app.screen();
        ASSERT_EQ(vc.signalLevel, c.level);
        EXPECT_EQ(vc.isRuning, c.starts);
        EXPECT_EQ(vc.stat.has_value(), c.starts);
        EXPECT_EQ(app.journal().count("announce"), c.starts ? 1u : 0u);
        const auto refusals = app.entries("alert", "title", "Trelvo Test can not start");
        ASSERT_EQ(refusals.size(), c.starts ? 0u : 1u);
        if (!c.starts) {
            EXPECT_EQ(refusals[0].field("message"), "Weak GPS Signal...\nPlease use it outdoors.");
            EXPECT_EQ(refusals[0].field("buttons"), "Close");
        }
    }
}

TEST(CountDown, AnnouncesEachWordASecondApartAndSamplesFromOneTickAfterGo) {
    AppHarness app;
    auto& vc = app.screen();
    app.tapStartAt(1.0);
    EXPECT_EQ(vc.distanceLbl->text(), "0.00");
    EXPECT_EQ(vc.speedLbl->text(), "0.00");

    app.runUntil(app.sampleTick(0) - 1);
    const auto words = app.journal().all("announce");
    ASSERT_EQ(words.size(), 3u);
    app.runUntil(app.sampleTick(1) - 1);
    EXPECT_EQ(vc.count, 0);
    app.runUntil(app.sampleTick(1));
    EXPECT_EQ(vc.count, 1);

    const auto all = app.journal().all("announce");
    const char* expected[] = {"3", "2", "1", "GO"};
    ASSERT_EQ(all.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i)].field("text"), expected[i]);
        EXPECT_EQ(all[static_cast<std::size_t>(i)].t, fromSeconds(1.0 + i));
    }
}

// Not walking, in three ways: the prompt comes after the 250th tick while the user stands still (at most
// once), and the 501st tick ends the test without a verdict whenever the user stands still or has walked
// less than 10 m, even past 25 m.
TEST(NotWalking, PromptsAfterTick250AndEndsTheTestInTick501) {
    struct Case {
        const char* what;
        double speed, metres;
        bool prompts;
        const char* speedText;
    };
    const Case cases[] = {
        {"standing still", 0, 0, true, "0.00"},
        {"25 m covered while standing still", 0, 30, true, "0.00"},
        {"no valid speed never finishes", -1, 30, true, "-1.00"},
        {"moving but less than 10 m", 1.5, 6, false, "1.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app;
        auto& vc = app.screen();
        app.addFix(0.5, 0, c.speed);
        app.addFix(2.0, c.metres / 2, c.speed);
        app.addFix(6.0, c.metres, c.speed);
        app.tapStartAt(1.0);

        app.runUntil(app.sampleTick(250));
        EXPECT_TRUE(app.entries("announce", "text", "WALK").empty());
        app.runUntil(app.sampleTick(251));
        const auto walk = app.entries("announce", "text", "WALK");
        ASSERT_EQ(walk.size(), c.prompts ? 1u : 0u);
        if (c.prompts) {
            EXPECT_EQ(walk[0].t, app.sampleTick(251));
        }

        app.runUntil(app.sampleTick(500));
        EXPECT_TRUE(vc.isRuning);
        EXPECT_EQ(app.journal().count("alert"), 0u);
        app.runUntil(app.sampleTick(501));
        const auto failed = app.entries("alert", "title", "Trelvo Test Failed");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].t, app.sampleTick(501));
        EXPECT_EQ(failed[0].field("message"), "You are not walking!\nPlease start over.");
        EXPECT_FALSE(vc.isRuning);
        EXPECT_EQ(vc.speedLbl->text(), c.speedText);

        app.runFor(1.0);  // the sampling timer has stopped
        EXPECT_EQ(vc.count, 501);
        EXPECT_EQ(vc.stat->size(), 501u);
        EXPECT_EQ(app.entries("announce", "text", "WALK").size(), c.prompts ? 1u : 0u);
        EXPECT_TRUE(app.entries("sound", "name", "sirenSound").empty());
        EXPECT_EQ(app.journal().count("alert"), 1u);
    }
}

TEST(WeakSignal, EndsTheTestInATickThatUpdatesTheReadoutsAndGradesNothing) {
    AppHarness app;
    auto& vc = app.screen();
    app.addFix(0.5, 0, 0);
    app.tapStartAt(1.0);
    app.runUntil(app.sampleTick(100));
    // A fix with a poor accuracy, 12 m further on, arrives between ticks.
    app.addFix(device::toSeconds(app.sampleTick(100)) + 0.01, AppHarness::fixAt(12.35, 1.4, 80, 80));
    app.runUntil(app.sampleTick(110));

    const auto ended = app.entries("alert", "title", "Trelvo Test");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].field("message"), "Weak GPS Signal...\nPlease use this App outdoors.");
    EXPECT_FALSE(vc.isRuning);
    // The ending tick counted nothing: every tick before it did.
    const auto ticksBefore = static_cast<int>((ended[0].t - app.sampleTick(0)) / fromSeconds(0.04)) - 1;
    EXPECT_EQ(vc.count, ticksBefore);
    EXPECT_EQ(vc.stat->size(), static_cast<std::size_t>(ticksBefore));
    EXPECT_EQ(vc.score, 3.0f * static_cast<float>(ticksBefore));
    EXPECT_EQ(vc.distanceLbl->text(), twoDecimals(vc.distance));
    EXPECT_NEAR(vc.distance, 12.35, 0.05);
    EXPECT_EQ(vc.speedLbl->text(), "1.40");
    EXPECT_TRUE(app.entries("sound", "name", "sirenSound").empty());
    EXPECT_EQ(app.journal().count("alert"), 1u);
}

// A start request during a test is ignored: one count-down, one sampling timer, and the end of the test
// stops it.
TEST(StartRequest, IsIgnoredWhileATestIsUnderWay) {
    AppHarness app;
    auto& vc = app.screen();
    app.addFix(0.5, 0, 0);
    app.tapStartAt(1.0);
    for (double t : {1.5, 2.9, 4.0}) {  // counting down, and the instant the first tick is due
        app.runUntil(t);
        app.user().tap("startBtn");
    }
    EXPECT_EQ(app.entries("announce", "text", "3").size(), 1u);

    app.runUntil(app.sampleTick(10) + fromSeconds(0.02));
    const auto samplingTimer = vc.timer;
    vc.valueX = 0;
    app.user().tap("startBtn");
    app.user().tap("startBtn");
    EXPECT_EQ(vc.count, 10);
    for (int k : {11, 20, 40}) {
        app.runUntil(app.sampleTick(k));
        EXPECT_EQ(vc.count, k) << "one tick every 0.04 s";
    }
    EXPECT_EQ(vc.timer, samplingTimer);
    EXPECT_EQ(app.entries("announce", "text", "3").size(), 1u);

    // A weak signal ends the test; nothing samples afterwards.
    app.addFix(device::toSeconds(app.sampleTick(40)) + 0.01, AppHarness::fixAt(1, 0, 200, 200));
    app.runUntil(app.sampleTick(50));
    ASSERT_FALSE(vc.isRuning);
    const int counted = vc.count;
    app.runFor(2.0);
    EXPECT_EQ(vc.count, counted);
    EXPECT_FALSE(vc.timer->isValid());
}

TEST(FailedTest, SoundsTheSirenAndOpensTheEmergencyScreenASecondLater) {
    AppHarness app;
    auto& vc = app.screen();
    app.setSway(0.5);
    // 30 m walked during the count-down: the first tick finishes the test.
    app.addFix(1.1, 0, 1.5);
    app.addFix(2.0, 15, 1.5);
    app.addFix(3.0, 30, 1.5);
    app.tapStartAt(1.02);
    app.runUntil(app.sampleTick(1));

    EXPECT_FALSE(vc.isRuning);
    EXPECT_EQ(vc.count, 1);
    const auto siren = app.entries("sound", "name", "sirenSound");
    ASSERT_EQ(siren.size(), 1u);
    EXPECT_EQ(siren[0].t, app.sampleTick(1));
    // The warning beep sounded less than a second before: the siren is not held back by its gate.
    const auto beeps = app.entries("sound", "name", "errorSound");
    ASSERT_FALSE(beeps.empty());
    EXPECT_LT(siren[0].t - beeps.back().t, fromSeconds(1.0));

    app.runUntil(app.sampleTick(1) + fromSeconds(1.0) - 1);
    EXPECT_EQ(app.journal().count("present"), 0u);
    app.runUntil(app.sampleTick(1) + fromSeconds(1.0));
    const auto presented = app.journal().last("present");
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->field("screen"), "EnergencyViewController");
    EXPECT_EQ(presented->field("transition"), "crossDissolve");
    auto emergencyScreen = std::dynamic_pointer_cast<app::EnergencyViewController>(vc.modalViewController());
    ASSERT_TRUE(emergencyScreen);
    EXPECT_EQ(emergencyScreen->contact(), "5550123");
    EXPECT_EQ(emergencyScreen->message(), "Help me");
}

}  // namespace
