// The drawing rules of the layer tree: stacking, geometry, fading, shadows, borders and corners, hiding.
#include <gtest/gtest.h>

#include <numbers>

#include "TreeFixtures.h"
#include "support/SimPhone.h"

namespace compositor_test {
namespace {

using pixels::near;

// Checks the compositor's drawing rules one at a time by rendering tiny trees and sampling single
// pixels. Each test places flat-coloured views or layers, calls render, and probes points chosen
// so that a wrong rule would give another colour there. Unless a test passes a scale, one point is
// one pixel, so frame coordinates can be read directly as pixel positions. Tests that loop over
// cases build a new tree per case, because views added to the shared root would stay for the next
// one.
class LayerTreeTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone_;  // the session the compositor keeps its pictures in
    // Has no background, so pixels no child covers are expected to be clear. Declared after
    // phone_, so it is created within the session and destroyed before it ends.
    std::shared_ptr<ui::View> root_ = std::make_shared<ui::View>(Rect(0, 0, 60, 60));
};

// One pair of overlapping siblings, red added first and blue second, with the colour that must win
// where they overlap.
struct StackingCase {
    const char* name;
    float zFirst, zSecond;
    // True adds the blue one straight to the root's layer with addSublayer, false adds it as a
    // subview; both kinds must sort together by z.
    bool secondIsStandaloneLayer;
    Color expectedInOverlap;
};

class StackingTest : public LayerTreeTest, public ::testing::WithParamInterface<StackingCase> {};

// Red spans x 0 to 20 and blue 10 to 30, so x 15 is the overlap, while 5 and 25 see one colour
// each and prove that both were drawn. With z 1 for red and 0 for blue, red wins although blue was
// added later.
TEST_P(StackingTest, OverlapShowsTheLayerInFront) {
    const auto& c = GetParam();
    auto first = colouredView({0, 0, 20, 10}, Color::redColor());
    first->layer().setZPosition(c.zFirst);
    root_->addSubview(first);
    if (c.secondIsStandaloneLayer) {
        auto layer = std::make_shared<FillLayer>(Color::blueColor());
        layer->setFrame({10, 0, 20, 10});
        layer->setZPosition(c.zSecond);
        root_->layer().addSublayer(layer);
    } else {
        auto second = colouredView({10, 0, 20, 10}, Color::blueColor());
        second->layer().setZPosition(c.zSecond);
        root_->addSubview(second);
    }
    auto image = render(*root_, 60, 60);
    EXPECT_TRUE(near(*image, 15, 5, c.expectedInOverlap)) << c.name;
    EXPECT_TRUE(near(*image, 5, 5, Color::redColor())) << c.name;
    EXPECT_TRUE(near(*image, 25, 5, Color::blueColor())) << c.name;
}

// The last argument turns each case's name into its test name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ZOrder, StackingTest,
                         ::testing::Values(StackingCase{"LaterChildAtLowerZGoesBehind", 1, 0, false, Color::redColor()},
                                           StackingCase{"EqualZKeepsChildOrder", 0, 0, false, Color::blueColor()},
                                           StackingCase{"LaterChildAtHigherZInFront", 0, 2, false, Color::blueColor()},
                                           StackingCase{"StandaloneLayerAddedLastCoversZ0", 0, 0, true,
                                                        Color::blueColor()},
                                           StackingCase{"StandaloneLayerAtZ0UnderZ1", 1, 0, true, Color::redColor()}),
                         [](const ::testing::TestParamInfo<StackingCase>& p) { return std::string(p.param.name); });

TEST_F(LayerTreeTest, TransformTurnsAndScalesAboutTheCentre) {
    struct Case {
        const char* name;
        graphics::AffineTransform transform;
        std::vector<graphics::Point> covered, uncovered;
    };
    // The bar covers x 10 to 50, y 28 to 32. A quarter turn about its centre gives x 28 to 32, y
    // 10 to 50. Scaling by 0.5 gives x 20 to 40; scaling about the frame's corner would instead
    // give 10 to 30 and wrongly cover x 18.
    const Case cases[] = {
        {"untransformed bar lies across", {}, {{12, 30}, {47, 30}}, {{30, 12}, {30, 47}}},
        {"quarter turn stands it upright",
         graphics::AffineTransform::rotation(std::numbers::pi / 2),
         {{30, 12}, {30, 47}},
         {{12, 30}, {47, 30}}},
        {"scale 0.5 keeps it centred",
         graphics::AffineTransform::scale(0.5, 0.5),
         {{21, 30}, {38, 30}},
         {{18, 30}, {41, 30}, {30, 12}}},
    };
    for (const auto& c : cases) {
        auto bar = colouredView({10, 28, 40, 4}, Color::greenColor());  // centre (30, 30)
        bar->setTransform(c.transform);
        auto tree = std::make_shared<ui::View>(Rect(0, 0, 60, 60));
        tree->addSubview(bar);
        auto image = render(*tree, 60, 60);
        for (auto p : c.covered) EXPECT_TRUE(near(*image, int(p.x), int(p.y), Color::greenColor())) << c.name;
        for (auto p : c.uncovered) EXPECT_TRUE(near(*image, int(p.x), int(p.y), Color::clearColor())) << c.name;
    }
}

// Frames are relative to the parent, for views and bare layers alike. The red view at 5 inside a
// parent at 20 starts at 25, and the blue layer at 15 starts at 35. Pixel (6, 6) would be red if
// the parent's origin were ignored.
TEST_F(LayerTreeTest, PlacementFollowsNestedViewsAndStandaloneFrames) {
    auto outer = colouredView({20, 20, 30, 30}, Color::clearColor());
    auto inner = colouredView({5, 5, 4, 4}, Color::redColor());
    auto layer = std::make_shared<FillLayer>(Color::blueColor());
    layer->setFrame({15, 15, 4, 4});
    outer->addSubview(inner);
    outer->layer().addSublayer(layer);
    root_->addSubview(outer);
    auto image = render(*root_, 60, 60);
    EXPECT_TRUE(near(*image, 26, 26, Color::redColor()));
    EXPECT_TRUE(near(*image, 36, 36, Color::blueColor()));
    EXPECT_TRUE(near(*image, 6, 6, Color::clearColor()));
}

// The upper row fades a parent with two children, the lower row a single view that draws both
// fills itself. Fading each fill separately would leave red under the blue and give the overlap an
// alpha of 0.75 (0.5 + 0.5 * 0.5) instead of 0.5.
TEST_F(LayerTreeTest, AlphaFadesASubtreeOrAContentAsOne) {
    // Red over 0..20, blue over 10..30: at half alpha the overlap must be blue at 0.5, not a mix.
    const Color halfRed = Color::redColor().withAlpha(0.5), halfBlue = Color::blueColor().withAlpha(0.5);
    {
        auto parent = std::make_shared<ui::View>(Rect(0, 0, 30, 10));
        parent->addSubview(colouredView({0, 0, 20, 10}, Color::redColor()));
        parent->addSubview(colouredView({10, 0, 20, 10}, Color::blueColor()));
        parent->setAlpha(0.5f);
        root_->addSubview(parent);
    }
    {
        auto leaf = std::make_shared<TwoFillView>(Rect(0, 20, 30, 10));
        leaf->setAlpha(0.5f);
        root_->addSubview(leaf);
    }
    auto image = render(*root_, 60, 60);
    for (int y : {5, 25}) {
        EXPECT_TRUE(near(*image, 5, y, halfRed, 0.03)) << "row " << y;
        EXPECT_TRUE(near(*image, 15, y, halfBlue, 0.03)) << "row " << y;
        EXPECT_TRUE(near(*image, 25, y, halfBlue, 0.03)) << "row " << y;
    }
}

// The square spans 20 to 30, so an offset of 8 puts its shadow at 28 to 38. Pixel 34 lies outside
// the square and far enough inside the shadow for the small blur to leave it nearly full green.
// Pixel 16 would be hit if the offset were applied backwards.
TEST_F(LayerTreeTest, ShadowLiesBehindAtItsOffsetInItsColour) {
    struct Case {
        float opacity;
        bool shadowExpected;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
        auto tree = std::make_shared<ui::View>(Rect(0, 0, 60, 60));
        auto square = colouredView({20, 20, 10, 10}, Color::whiteColor());
        square->layer().setShadowColor(Color::greenColor());
        square->layer().setShadowOpacity(c.opacity);
        square->layer().setShadowRadius(1);
        square->layer().setShadowOffset({8, 8});
        tree->addSubview(square);
        auto image = render(*tree, 60, 60);
        EXPECT_TRUE(near(*image, 25, 25, Color::whiteColor())) << "content stays in front, opacity " << c.opacity;
        EXPECT_TRUE(near(*image, 34, 34, c.shadowExpected ? Color::greenColor() : Color::clearColor(), 0.1))
            << "opacity " << c.opacity;
        EXPECT_TRUE(near(*image, 16, 16, Color::clearColor())) << "nothing on the far side, opacity " << c.opacity;
    }
}

TEST_F(LayerTreeTest, ShadowTakesTheShapeOfTheContentAndSublayers) {
    // A square in the middle of clear bounds, and a sublayer bar: the shadow follows those, not the bounds.
    auto view = std::make_shared<CentreSquareView>(Rect(10, 10, 20, 20));
    auto bar = std::make_shared<FillLayer>(Color::redColor());
    bar->setFrame({0, 18, 20, 2});
    view->layer().addSublayer(bar);
    view->layer().setShadowColor(Color::blueColor());
    view->layer().setShadowOpacity(1);
    // No blur, so the shadow has hard edges and each probe is either full blue or clear.
    view->layer().setShadowRadius(0);
    view->layer().setShadowOffset({0, 12});
    root_->addSubview(view);
    auto image = render(*root_, 60, 60);
    EXPECT_TRUE(near(*image, 20, 20, Color::whiteColor()));
    EXPECT_TRUE(near(*image, 20, 32, Color::blueColor())) << "shadow of the square";
    EXPECT_TRUE(near(*image, 12, 40, Color::blueColor())) << "shadow of the sublayer";
    // The bounds moved down by 12 would cover y 22 to 42, so a shadow cast from them would colour
    // this pixel. The content 12 points above it, at (12, 21), is clear.
    EXPECT_TRUE(near(*image, 12, 33, Color::clearColor())) << "no shadow where the bounds are clear";
}

// The square spans x 20 to 30 and its shadow 24 to 34. At x 27 both are present, and green would
// show through if content and shadow were faded separately; x 32 has shadow alone.
TEST_F(LayerTreeTest, ShadowedLayerFadesWithItsShadow) {
    auto square = colouredView({20, 20, 10, 10}, Color::whiteColor());
    square->layer().setShadowColor(Color::greenColor());
    square->layer().setShadowOpacity(1);
    square->layer().setShadowRadius(0);
    square->layer().setShadowOffset({4, 0});
    square->setAlpha(0.5f);
    root_->addSubview(square);
    auto image = render(*root_, 60, 60);
    // Where content covers shadow only the content shows, at the view's alpha.
    EXPECT_TRUE(near(*image, 27, 25, Color::whiteColor().withAlpha(0.5), 0.03));
    EXPECT_TRUE(near(*image, 32, 25, Color::greenColor().withAlpha(0.5), 0.03));
}

// The box spans 10 to 50. Its top left curve is centred on (20, 20) with radius 10, and the middle
// of pixel (11, 11) is about 12 away, so it stays clear. The 2 point border lies inside the
// bounds: x 10 to 12 on the left, y 48 to 50 at the bottom.
TEST_F(LayerTreeTest, BorderAndRoundedCorners) {
    struct Case {
        bool masksToBounds;
        bool overflowingChildVisible;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        auto tree = std::make_shared<ui::View>(Rect(0, 0, 60, 60));
        auto box = colouredView({10, 10, 40, 40}, Color::blueColor());
        box->layer().setCornerRadius(10);
        box->layer().setBorderWidth(2);
        box->layer().setBorderColor(Color::redColor());
        box->layer().setMasksToBounds(c.masksToBounds);
        // In root coordinates this child covers x 5 to 10, y 40 to 45, wholly outside the box, so
        // masking must remove it entirely.
        box->addSubview(colouredView({-5, 30, 5, 5}, Color::greenColor()));  // sticks out on the left
        tree->addSubview(box);
        auto image = render(*tree, 60, 60);
        const char* mode = c.masksToBounds ? "masked" : "unmasked";
        EXPECT_TRUE(near(*image, 10, 10, Color::clearColor())) << "corner pixel, " << mode;
        EXPECT_TRUE(near(*image, 11, 11, Color::clearColor()))
            << "inside the square corner, outside the curve, " << mode;
        EXPECT_TRUE(near(*image, 10, 25, Color::redColor())) << "left edge, " << mode;
        EXPECT_TRUE(near(*image, 30, 48, Color::redColor())) << "bottom edge, " << mode;
        EXPECT_TRUE(near(*image, 30, 30, Color::blueColor())) << "inside, " << mode;
        EXPECT_TRUE(near(*image, 7, 42, c.overflowingChildVisible ? Color::greenColor() : Color::clearColor())) << mode;
    }
}

TEST_F(LayerTreeTest, HiddenAndTransparentViewsAreNotDrawn) {
    auto hidden = colouredView({0, 0, 10, 10}, Color::redColor());
    hidden->setHidden(true);
    auto clear = colouredView({20, 0, 10, 10}, Color::redColor());
    clear->setAlpha(0);
    // Only the parent is hidden; its red child is not, so a clear pixel there shows that hiding
    // reaches descendants.
    auto hiddenParent = std::make_shared<ui::View>(Rect(40, 0, 10, 10));
    hiddenParent->addSubview(colouredView({0, 0, 10, 10}, Color::redColor()));
    hiddenParent->setHidden(true);
    // A control: without it, a render that drew nothing at all would pass the three clear checks.
    auto shown = colouredView({0, 20, 10, 10}, Color::redColor());
    for (auto& v : {hidden, clear, hiddenParent, shown}) root_->addSubview(v);
    auto image = render(*root_, 60, 60);
    EXPECT_TRUE(near(*image, 5, 5, Color::clearColor()));
    EXPECT_TRUE(near(*image, 25, 5, Color::clearColor()));
    EXPECT_TRUE(near(*image, 45, 5, Color::clearColor()));
    EXPECT_TRUE(near(*image, 5, 25, Color::redColor()));
}

// The square's points 10 to 15 become pixels 20 to 30 at scale 2. Pixel 29 is the last one covered
// and 30 the first outside, so an error of one pixel at the far edge is caught.
TEST_F(LayerTreeTest, ScaleOfTheContextGivesPixelsPerPoint) {
    root_->addSubview(colouredView({10, 10, 5, 5}, Color::redColor()));
    auto image = render(*root_, 30, 30, 2.0);
    ASSERT_EQ(image->pixelWidth(), 60);
    EXPECT_TRUE(near(*image, 20, 20, Color::redColor()));
    EXPECT_TRUE(near(*image, 29, 29, Color::redColor()));
    EXPECT_TRUE(near(*image, 30, 30, Color::clearColor()));
}

}  // namespace
}  // namespace compositor_test
