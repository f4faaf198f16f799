// The announcement label: a fitted word at the centre that doubles and fades over one second, then goes.
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/Font.h"
#include "support/AppHarness.h"

using device::fromSeconds;
using testing_support::AppHarness;

namespace {

class Announcement : public ::testing::Test {
protected:
    // The announcement labels on the main view, in child order.
    std::vector<std::shared_ptr<ui::Label>> labels() {
        std::vector<std::shared_ptr<ui::Label>> out;
        for (const auto& child : vc.view()->subviews())
            if (auto label = std::dynamic_pointer_cast<ui::Label>(child); label && label->layer().zPosition() == 1000)
                out.push_back(label);
        return out;
    }
    AppHarness app;
    app::ViewController& vc = app.screen();
};

TEST_F(Announcement, IsFittedToItsWordAndStaysCentredWhileItGrowsAndFades) {
    const auto font = graphics::Font::fontWithName("HelveticaNeue-Bold", 90);
    double at = 1;
    for (const char* word : {"3", "GO", "WALK"}) {
        SCOPED_TRACE(word);
        app.runUntil(at);
        vc.showLabel(word);
        ASSERT_EQ(labels().size(), 1u);
        const auto label = labels()[0];
        EXPECT_EQ(label->text(), word);
        EXPECT_EQ(label->font(), font);
        EXPECT_EQ(label->bounds().size, font->sizeOfText(word));
        EXPECT_EQ(label->textAlignment(), ui::kTextAlignmentCenter);
        EXPECT_EQ(label->textColor(), graphics::Color::whiteColor());
        EXPECT_EQ(label->backgroundColor(), graphics::Color::clearColor());
        EXPECT_EQ(label->autoresizingMask(), ui::kAutoresizingFlexibleWidth);
        // A shadow is set up but given no opacity, so none is drawn.
        EXPECT_EQ(label->layer().shadowRadius(), 30);
        EXPECT_EQ(label->layer().shadowOffset(), (graphics::Size{20, 20}));
        EXPECT_EQ(label->layer().shadowOpacity(), 0);
        EXPECT_EQ(app.journal().last("announce")->field("text"), word);

        double lastScale = 1, lastAlpha = 1;
        for (double t : {0.0, 0.25, 0.5, 0.75, 0.99}) {
            app.runUntil(at + t);
            EXPECT_EQ(label->presentationCenter(), vc.center) << t;
            const auto scale = label->presentationTransform();
            EXPECT_EQ(scale.a, scale.d);
            EXPECT_GE(scale.a, lastScale);
            EXPECT_LT(scale.a, 2.0);
            EXPECT_LE(label->presentationAlpha(), lastAlpha);
            EXPECT_GT(label->presentationAlpha(), 0);
            lastScale = scale.a, lastAlpha = label->presentationAlpha();
        }
        EXPECT_GT(lastScale, 1.9);
        EXPECT_EQ(label->superview(), vc.view());
        app.runUntil(at + 1.0);
        EXPECT_TRUE(labels().empty());
        EXPECT_FALSE(label->superview());
        at += 2;
    }
}

TEST_F(Announcement, OverlappingWordsEachLiveTheirOwnSecondTheLaterOnTop) {
    app.runUntil(1.0);
    vc.showLabel("3");
    app.runUntil(1.5);
    vc.showLabel("2");
    auto both = labels();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->text(), "3");
    EXPECT_EQ(both[1]->text(), "2");
    const auto order = vc.view()->layer().sublayersInDrawingOrder();
    const auto drawn = [&](const std::shared_ptr<ui::Label>& l) {
        return std::find(order.begin(), order.end(), l->layerPointer());
    };
    EXPECT_LT(drawn(both[0]), drawn(both[1]));
    EXPECT_EQ(drawn(both[1]) + 1, order.end()) << "in front of everything";

    app.runUntil(2.0);
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->text(), "2");
    app.runUntil(2.5);
    EXPECT_TRUE(labels().empty());
}

}  // namespace
