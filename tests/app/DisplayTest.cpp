// The display tick: the signal level, the sway band and the walking guide drawn into bg's image.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "support/AppHarness.h"

using testing_support::AppHarness;

namespace {

TEST(SignalLevel, RatesTheMeanOfTheTwoAccuracies) {
    struct Case {
        double horizontal, vertical;
        float signal;
        int level;
    };
    const Case cases[] = {
        {11, 11, 11, 4},    {11.5, 11.5, 11.5f, 3}, {30, 30, 30, 2}, {60, 60, 60, 1},
        {100, 100, 100, 0}, {20, -1, 9.5f, 4},      {65, -1, 32, 2}, {29.9, 30.1, 30, 2},
    };
    AppHarness app;
    auto& vc = app.screen();
    app.runFor(0.04);
    EXPECT_EQ(vc.signal, 0) << "no fix yet: both accuracies count as 0";
    EXPECT_EQ(vc.signalLevel, 4);
    EXPECT_EQ(vc.level->image(), graphics::Image::imageNamed("level.4.png"));

    double at = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " / " << c.vertical);
        app.addFix(at, AppHarness::fixAt(0, 1, c.horizontal, c.vertical));
        app.runUntil(at + 0.04);
        EXPECT_FLOAT_EQ(vc.signal, c.signal);
        EXPECT_EQ(vc.signalLevel, c.level);
        const auto expected = graphics::Image::imageNamed("level." + std::to_string(c.level) + ".png");
        ASSERT_TRUE(expected);
        EXPECT_EQ(vc.level->image(), expected);
        at += 1;
    }
}

// The guide's pixels: transparent outside the road and the marks.
class Guide : public ::testing::Test {
protected:
    graphics::Color pixel(int x, int y) { return app.screen().bg->image()->pixelAt(x, y); }
    // The road's opacity at a pixel row: from 30 % at the top of the screen to 70 % at the bottom.
    static double roadAlpha(int y) { return 0.3 + 0.4 * (y + 0.5) / 480.0; }

    void expectRoad(int x, int y) {
        const auto c = pixel(x, y);
        EXPECT_NEAR(c.alpha, roadAlpha(y), 0.01) << "(" << x << ", " << y << ") lies on the road";
    }
    void expectClear(int x, int y) { EXPECT_EQ(pixel(x, y).alpha, 0) << "(" << x << ", " << y << ") is clear"; }
    // A one-point line on a whole coordinate covers half of each of the two pixel rows (or columns) it straddles.
    void expectMark(int x, int y, graphics::Color band, double coverage = 0.5) {
        const auto c = pixel(x, y);
        EXPECT_NEAR(c.alpha, coverage, 0.01) << "(" << x << ", " << y << ") is on a mark";
        EXPECT_NEAR(c.red, band.red, 0.01) << "(" << x << ", " << y << ")";
        EXPECT_NEAR(c.green, band.green, 0.01) << "(" << x << ", " << y << ")";
        EXPECT_NEAR(c.blue, band.blue, 0.01) << "(" << x << ", " << y << ")";
    }

    AppHarness app;
};

// 320 x 480 with no sway: the road runs from x 60..260 at the bottom to 150..170 at y 253; the marks lie
// at y 227 and 253 from x 147 out to 10 and from 173 out to 310, and at x 147 and 173 from y 227 up to 90.
TEST_F(Guide, DrawsTheWorkedExampleOnTheFirstTick) {
    app.runUntil(0.04);
    const auto image = app.screen().bg->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    EXPECT_EQ(image->pixelHeight(), 480);
    EXPECT_EQ(image->scale(), 1.0);

    const struct {
        int x, y;
    } road[] = {{61, 479}, {258, 479}, {160, 479}, {100, 400}, {150, 260}, {160, 254}, {169, 254}},
      clear[] = {{58, 479}, {261, 479}, {85, 400}, {145, 260}, {160, 252}, {0, 0}, {319, 0}, {160, 240}, {160, 100}};
    for (const auto& p : road) expectRoad(p.x, p.y);
    for (const auto& p : clear) expectClear(p.x, p.y);

    const auto green = graphics::Color::greenColor();
    const struct {
        int x, y;
    } marks[] =
        {
            // Both rows of the horizontal marks, just outside the centre and at their outer ends.
            {144, 226},
            {144, 227},
            {140, 252},
            {140, 253},
            {10, 226},
            {11, 227},
            {174, 226},
            {180, 253},
            {309, 227},
            // Both columns of the vertical marks, near the centre and at their upper ends.
            {146, 220},
            {147, 220},
            {172, 220},
            {173, 210},
            {147, 90},
            {173, 90},
        },
      beyond[] = {{9, 227},  {310, 227}, {140, 225}, {140, 228}, {147, 89},
                  {173, 89}, {150, 227}, {134, 227}, {147, 228}};
    for (const auto& p : marks) expectMark(p.x, p.y, green);
    for (const auto& p : beyond) expectClear(p.x, p.y);
}

TEST_F(Guide, ColoursTheMarksBySwayBandAndSwingsTheRoad) {
    struct Case {
        float sway;
        graphics::Color band;
    };
    auto& vc = app.screen();
    const Case cases[] = {
        {0, graphics::Color::greenColor()},      {0.07f, graphics::Color::yellowColor()},
        {-0.1f, graphics::Color::yellowColor()}, {0.12f, graphics::Color::yellowColor()},
        {-0.13f, graphics::Color::redColor()},   {0.5f, graphics::Color::redColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sway);
        vc.valueX = c.sway;
        vc.pointX = vc.winW / 2 + c.sway * (vc.winW / 2);
        vc.drawInfo();
        expectMark(140, 227, c.band);
        expectMark(147, 210, c.band);
    }
    // At 0.5 the lower edge runs from 140 to 340: the part beyond the image is not drawn.
    expectRoad(141, 479);
    expectRoad(319, 479);
    expectClear(138, 479);
    EXPECT_TRUE(app.journal().all("sound").empty()) << "no warning beep while no test is under way";
}

TEST_F(Guide, ShiftsTheDashesByHalfAPointEachTick) {
    // The first dash of the upper left mark runs from x 147 out to 137 at phase 0, and starts half a point
    // further into the pattern on each later tick, leaving pixel column 137 full, half, then not covered.
    const double coverage[] = {0.5, 0.25, 0};
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        app.runUntil(0.04 * tick);
        EXPECT_NEAR(pixel(137, 227).alpha, coverage[tick - 1], 0.01);
        EXPECT_EQ(app.screen().phase, 0.5f * static_cast<float>(tick));
    }
}

TEST(GuideRuns, EachRunStartsItsDashesAtPhaseZero) {
    {
        AppHarness first;
        first.runUntil(0.2);
        ASSERT_NE(first.screen().phase, 0.0f);
    }
    AppHarness next;
    EXPECT_EQ(next.screen().phase, 0.0f);
    next.runUntil(0.04);
    EXPECT_EQ(next.screen().phase, 0.5f) << "the first display tick of a run draws with phase 0";
}

TEST_F(Guide, WrapsThePhaseByTheDashPeriodWithoutChangingTheDashes) {
    auto& vc = app.screen();
    auto picture = [&](float startPhase) {
        vc.phase = startPhase;
        vc.drawInfo();
        return vc.bg->image();
    };
    const auto wrapped = picture(2.5f);
    const float wrappedNext = vc.phase;
    const auto unwrapped = picture(15.0f * 3 + 2.5f);
    EXPECT_EQ(vc.phase, wrappedNext);
    EXPECT_EQ(wrappedNext, 3.0f);
    ASSERT_EQ(wrapped->pixelWidth(), unwrapped->pixelWidth());
    bool same = true;
    for (int y = 0; y < wrapped->pixelHeight() && same; ++y)
        for (int x = 0; x < wrapped->pixelWidth() && same; ++x)
            same = wrapped->pixelAt(x, y) == unwrapped->pixelAt(x, y);
    EXPECT_TRUE(same) << "phases 15 apart draw the same dashes";

    // A phase that had grown unwrapped to 2^23 (2^24 ticks, about a week) could no longer take the half point.
    vc.phase = 8388608.0f;
    ASSERT_EQ(static_cast<float>(vc.phase + 0.5), vc.phase);
    float previous = vc.phase;
    for (int tick = 0; tick < 40; ++tick) {
        vc.drawInfo();
        ASSERT_NE(vc.phase, previous) << "tick " << tick;
        ASSERT_GE(vc.phase, 0.0f);
        ASSERT_LT(vc.phase, 15.0f);
        previous = vc.phase;
    }
}

}  // namespace
