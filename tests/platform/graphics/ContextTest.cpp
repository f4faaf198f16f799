// Pixel checks of the drawing calls, in the ways the display tick and the compositor use them.
#include "platform/graphics/Context.h"

#include <gtest/gtest.h>

#include "Pixels.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "support/SimPhone.h"

using graphics::Color;
using graphics::ImageContext;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

const float kRoadColors[] = {0, 0, 0, 0.3f, 1, 1, 1, 0.7f};
// The two stops of kRoadColors as Color values. The gradient tests compare pixels with these, so a
// change to one must be made to the other.
const Color kTopColor{0, 0, 0, 0.3}, kBottomColor{1, 1, 1, 0.7};

graphics::Gradient roadGradient() { return {graphics::ColorSpace::deviceRGB(), kRoadColors, nullptr, 2}; }

// Samples both corners on the diagonal and the middle, with nothing drawn in either context.
TEST(ImageContextTest, NonOpaqueStartsTransparentAndOpaqueStartsBlack) {
    ImageContext clear(Size{8, 8}, false, 1.0);
    ImageContext opaque(Size{8, 8}, true, 1.0);
    for (Point p : {Point{0, 0}, Point{4, 4}, Point{7, 7}}) {
        EXPECT_TRUE(pixels::near(*clear.image(), int(p.x), int(p.y), Color::clearColor()));
        EXPECT_TRUE(pixels::near(*opaque.image(), int(p.x), int(p.y), Color::blackColor()));
    }
}

TEST(ImageContextTest, ScaleGivesPixelsPerPointAndDrawsInPoints) {
    ImageContext ctx(Size{10, 5}, false, 2.0);
    // Five points at scale 2 cover pixel columns 0 to 9.
    ctx.context().fillRect(Rect(0, 0, 5, 5), Color::redColor());  // the left half, in points
    auto image = ctx.image();
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->pixelHeight(), 10);
    EXPECT_EQ(image->size(), (Size{10, 5}));
    // Column 9 is the last red one and column 10 the first clear one, so an edge that is off by a
    // single pixel fails here. Row 9 is the last of the ten.
    EXPECT_TRUE(pixels::near(*image, 9, 9, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 10, 0, Color::clearColor()));
}

TEST(ImageContextTest, ImageTakenKeepsItsPixelsWhenTheContextDrawsOn) {
    ImageContext ctx(Size{4, 4}, false, 1.0);
    ctx.context().fillRect(Rect(0, 0, 4, 4), Color::redColor());
    auto first = ctx.image();
    ctx.context().fillRect(Rect(0, 0, 4, 4), Color::greenColor());
    auto second = ctx.image();
    // The first image is read only after the context has drawn green over the same area, so it
    // fails if the two still share pixels.
    EXPECT_TRUE(pixels::near(*first, 1, 1, Color::redColor()));
    EXPECT_TRUE(pixels::near(*second, 1, 1, Color::greenColor()));
}

TEST(ImageContextTest, FunctionStackNestsAndUnwinds) {
    // With no context begun, both calls answer null.
    EXPECT_EQ(graphics::currentContext(), nullptr);
    EXPECT_EQ(graphics::imageFromCurrentImageContext(), nullptr);
    graphics::beginImageContextWithOptions(Size{3, 3}, false, 1.0);
    // Kept to check by address that the very same context is current again once the nested one has
    // ended.
    graphics::Context* outer = graphics::currentContext();
    ASSERT_NE(outer, nullptr);
    outer->fillRect(Rect(0, 0, 3, 3), Color::blueColor());

    graphics::beginImageContextWithOptions(Size{5, 2}, false, 1.0);
    EXPECT_NE(graphics::currentContext(), outer);
    // The width of 5 tells the nested context from the outer one, which is 3 wide.
    EXPECT_EQ(graphics::imageFromCurrentImageContext()->pixelWidth(), 5);
    graphics::endImageContext();

    ASSERT_EQ(graphics::currentContext(), outer);
    auto image = graphics::imageFromCurrentImageContext();
    // The blue was drawn before the nested context began, so this shows that the nesting left the
    // outer pixels alone.
    EXPECT_TRUE(pixels::near(*image, 1, 1, Color::blueColor()));
    graphics::endImageContext();
    EXPECT_EQ(graphics::currentContext(), nullptr);
    graphics::endImageContext();  // on an empty stack: nothing happens
    // The image outlives its context.
    EXPECT_TRUE(pixels::near(*image, 2, 2, Color::blueColor()));
}

// Begins contexts without ending them and lets the session go. The stack must be empty afterwards,
// and a new session must start with nothing current.
TEST(ImageContextTest, AContextLeftOpenEndsWithItsSession) {
    {
        testing_support::SimPhone phone;
        graphics::beginImageContextWithOptions(Size{3, 3}, false, 1.0);
        graphics::Context* open = graphics::currentContext();
        ASSERT_NE(open, nullptr);
        graphics::beginImageContextWithOptions(Size{5, 2}, false, 1.0);
        // Puts the first context on the stack a second time. The session then ends with three
        // entries standing for two contexts, and clearing up must cope with the repeat. The
        // pointer is not used again after the block.
        graphics::pushContext(*open);
    }
    EXPECT_EQ(graphics::currentContext(), nullptr) << "nothing of the session is current after it";
    testing_support::SimPhone next;
    EXPECT_EQ(graphics::currentContext(), nullptr);
    EXPECT_EQ(graphics::imageFromCurrentImageContext(), nullptr);
    graphics::beginImageContextWithOptions(Size{4, 4}, false, 1.0);
    // The width of 4 matches neither of the contexts left open before, which were 3 and 5 wide.
    EXPECT_EQ(graphics::imageFromCurrentImageContext()->pixelWidth(), 4);
    graphics::endImageContext();
    EXPECT_EQ(graphics::currentContext(), nullptr) << "one end closes the one context the session opened";
}

TEST(GradientTest, ClippedGradientRunsFromTopColourToBottomColourOnlyInsideTheClip) {
    ImageContext ctx(Size{40, 100}, false, 1.0);
    auto& g = ctx.context();
    {
        // Ends the clip when the block closes, which the red fill at the end of the test depends
        // on.
        graphics::StateSaver saved(g);
        // Covers columns 10 to 29 over the full height. The left side is not drawn, so the clip
        // has to close it.
        g.moveToPoint(10, 0), g.addLineToPoint(30, 0), g.addLineToPoint(30, 100), g.addLineToPoint(10, 100);
        g.clip();
        g.drawLinearGradient(roadGradient(), Point{20, 0}, Point{20, 100}, 0);
    }
    auto image = ctx.image();
    // The centre of row 0 is already 0.5 / 100 along the gradient, so the colour is not exactly
    // the first stop, hence the tolerance. The same holds for row 99 at the other end.
    EXPECT_TRUE(pixels::near(*image, 20, 0, kTopColor, 0.03));
    EXPECT_TRUE(pixels::near(*image, 20, 99, kBottomColor, 0.03));
    // Colour and alpha are each averaged on their own: grey (0 + 1) / 2 = 0.5 and alpha (0.3 +
    // 0.7) / 2 = 0.5. Blending premultiplied colours would give 0.35 / 0.5 = 0.7 grey, well
    // outside the tolerance.
    EXPECT_TRUE(pixels::near(*image, 20, 50, Color{0.5, 0.5, 0.5, 0.5}, 0.05));  // unpremultiplied blend halfway
    // Columns 9 and 30 are the nearest ones outside the clip on either side.
    for (int y : {0, 50, 99}) {
        EXPECT_TRUE(pixels::near(*image, 9, y, Color::clearColor()));
        EXPECT_TRUE(pixels::near(*image, 30, y, Color::clearColor()));
    }
    // The clip is gone after the restore.
    g.fillRect(Rect(0, 0, 5, 5), Color::redColor());
    // The point (2, 2) lies left of the old clip, so red can appear there only if the clip is
    // really gone.
    EXPECT_TRUE(pixels::near(*ctx.image(), 2, 2, Color::redColor()));
}

// Each option is tried alone, then both and neither, so an option that switches on the wrong end
// is caught.
TEST(GradientTest, ExtendsBeyondItsEndPointsOnlyAsTheOptionsAsk) {
    struct Case {
        int options;
        bool before, after;
    } cases[] = {
        {0, false, false},
        {graphics::kGradientDrawsBeforeStartLocation, true, false},
        {graphics::kGradientDrawsAfterEndLocation, false, true},
        {graphics::kGradientDrawsBeforeStartLocation | graphics::kGradientDrawsAfterEndLocation, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ImageContext ctx(Size{10, 100}, false, 1.0);
        // The gradient runs from row 30 to row 70 of 100, which leaves 30 rows free on each side
        // to look for the extension.
        ctx.context().drawLinearGradient(roadGradient(), Point{5, 30}, Point{5, 70}, c.options);
        auto image = ctx.image();
        EXPECT_TRUE(pixels::near(*image, 5, 10, c.before ? kTopColor : Color::clearColor()));
        EXPECT_TRUE(pixels::near(*image, 5, 90, c.after ? kBottomColor : Color::clearColor()));
        // Row 31 is (31.5 - 30) / 40 = 0.0375 along and row 68 is 0.9625 along, so both lie within
        // 0.05 of their end colours whatever the options.
        EXPECT_TRUE(pixels::near(*image, 5, 31, kTopColor, 0.05));
        EXPECT_TRUE(pixels::near(*image, 5, 68, kBottomColor, 0.05));
    }
}

TEST(ClipTest, ClipClosesAnOpenFigureAndEmptiesThePath) {
    // The road's shape: four points, never closed by hand.
    ImageContext ctx(Size{100, 100}, false, 1.0);
    auto& g = ctx.context();
    // The missing side is the bottom edge, from (90, 100) back to (10, 100).
    g.moveToPoint(10, 100), g.addLineToPoint(45, 20), g.addLineToPoint(55, 20), g.addLineToPoint(90, 100);
    g.clip();
    g.fillRect(Rect(0, 0, 100, 100), Color::whiteColor());
    g.fillPath();  // the path was emptied: nothing more to fill
    auto image = ctx.image();
    EXPECT_TRUE(pixels::near(*image, 50, 98, Color::whiteColor()));  // along the closing edge
    EXPECT_TRUE(pixels::near(*image, 50, 25, Color::whiteColor()));
    // The left edge has reached about x 32 at row 50, so this point is outside the road but inside
    // its bounding box. It would be white if the clip used the box.
    EXPECT_TRUE(pixels::near(*image, 12, 50, Color::clearColor()));
    EXPECT_TRUE(pixels::near(*image, 50, 10, Color::clearColor()));
}

TEST(StrokeTest, DashPatternAndPhasePlaceInkAlongTheLine) {
    const float dashes[] = {10, 5};
    struct Case {
        float phase;
        float fromX, toX;           // the marks run away from the centre, in either direction
        // With phase 0.5 the dashes change in the middle of columns 9 and 14. Such half covered
        // columns are left out, as they are neither full ink nor clear.
        std::vector<int> ink, gap;  // pixel columns
    } cases[] = {
        {0, 0, 60, {2, 7, 17, 22, 32}, {12, 27, 42}},
        {5, 0, 60, {2, 12, 17, 27}, {7, 22, 37}},
        {0.5f, 0, 60, {1, 8, 16}, {11, 13}},
        {0, 60, 0, {57, 52, 42}, {47, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " from " << c.fromX);
        ImageContext ctx(Size{60, 20}, false, 1.0);
        auto& g = ctx.context();
        g.setStrokeColor(Color::greenColor());
        g.setLineWidth(1);
        g.setLineDash(c.phase, dashes, 2);
        // At y 10.5 a line of width 1 covers row 10 exactly; on a whole y it would be spread over
        // two rows at half strength.
        g.moveToPoint(c.fromX, 10.5f), g.addLineToPoint(c.toX, 10.5f);
        g.strokePath();
        auto image = ctx.image();
        for (int x : c.ink) EXPECT_TRUE(pixels::near(*image, x, 10, Color::greenColor())) << "x " << x;
        for (int x : c.gap) EXPECT_TRUE(pixels::near(*image, x, 10, Color::clearColor())) << "x " << x;
        EXPECT_TRUE(pixels::near(*image, c.ink.front(), 9, Color::clearColor()));  // width 1: one row
    }
}

// Cairo puts a context into an error state when it is given a negative dash or only zeros, and
// ignores all drawing after that. The dashes must therefore be stopped before they reach Cairo.
TEST(StrokeTest, ZeroOrNegativeDashesDrawSolidAndKeepTheContextWorking) {
    const float zeros[] = {0, 0}, negative[] = {4, -1};
    for (const float* dashes : {zeros, negative}) {
        ImageContext ctx(Size{30, 4}, false, 1.0);
        auto& g = ctx.context();
        g.setLineDash(0, dashes, 2);
        g.moveToPoint(0, 1.5f), g.addLineToPoint(30, 1.5f);
        g.strokePath();
        // Drawn after the line to show that the context still accepts drawing.
        g.fillRect(Rect(0, 3, 30, 1), Color::redColor());
        auto image = ctx.image();
        // No stroke colour was set, so this also relies on a new context stroking in opaque black.
        // The columns are spread along the line so that a gap would show.
        for (int x : {1, 6, 15, 28}) EXPECT_TRUE(pixels::near(*image, x, 1, Color::blackColor()));
        EXPECT_TRUE(pixels::near(*image, 15, 3, Color::redColor()));
    }
}

TEST(StateTest, RestoreBringsBackColoursTransformAndClip) {
    ImageContext ctx(Size{20, 20}, false, 1.0);
    auto& g = ctx.context();
    g.setFillColor(Color::redColor());
    {
        graphics::StateSaver saved(g);
        g.setFillColor(Color::greenColor());
        g.translate(10, 10);
        // Under the translation this clip covers pixels 10 to 14 in both directions.
        g.clipToRect(Rect(0, 0, 5, 5));
        // Without the clip this fill would reach pixel 19, which the check at (17, 17) would
        // notice. It names no colour and so uses the current fill colour, green.
        g.fillRect(Rect(0, 0, 10, 10));
    }
    // Names no colour either. It comes out red at the origin only if fill colour, transform and
    // clip have all been restored.
    g.fillRect(Rect(0, 0, 5, 5));
    auto image = ctx.image();
    EXPECT_TRUE(pixels::near(*image, 2, 2, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 12, 12, Color::greenColor()));
    EXPECT_TRUE(pixels::near(*image, 17, 17, Color::clearColor()));
}

TEST(StateTest, UnbalancedRestoreIsIgnored) {
    ImageContext ctx(Size{4, 4}, false, 1.0);
    auto& g = ctx.context();
    // An unmatched cairo_restore() puts a Cairo context into an error state in which nothing more
    // is drawn. The blue fill afterwards shows that this did not happen.
    g.restoreGState();
    g.fillRect(Rect(0, 0, 4, 4), Color::blueColor());
    EXPECT_TRUE(pixels::near(*ctx.image(), 1, 1, Color::blueColor()));
}

TEST(TransparencyLayerTest, OverlappingShapesCompositeOnceAtTheLayersOpacity) {
    ImageContext ctx(Size{20, 10}, false, 1.0);
    auto& g = ctx.context();
    g.beginTransparencyLayer();
    g.fillRect(Rect(0, 0, 15, 10), Color::whiteColor());
    // The shapes share columns 5 to 14. The samples below take one column from the first shape
    // alone, one from the overlap and one from the second alone.
    g.fillRect(Rect(5, 0, 15, 10), Color::whiteColor());
    g.endTransparencyLayer(0.5);
    auto image = ctx.image();
    // Drawn one by one at 0.5 the overlap would reach 0.75.
    for (int x : {2, 10, 17}) EXPECT_TRUE(pixels::near(*image, x, 5, Color{1, 1, 1, 0.5}));
}

TEST(RoundedRectTest, CornersAreCutAndBorderLiesInside) {
    ImageContext ctx(Size{40, 40}, false, 1.0);
    auto& g = ctx.context();
    g.setFillColor(Color::blueColor());
    g.addRoundedRect(Rect(0, 0, 40, 40), 10);
    g.fillPath();
    // The border must lie wholly within the rectangle, so a width of 2 fills rows 0 and 1 and
    // leaves row 2 blue. A stroke centred on the edge would cover only row 0.
    g.strokeRoundedRect(Rect(0, 0, 40, 40), 10, 2, Color::redColor());
    auto image = ctx.image();
    EXPECT_TRUE(pixels::near(*image, 0, 0, Color::clearColor()));
    EXPECT_TRUE(pixels::near(*image, 20, 0, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 20, 1, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 20, 2, Color::blueColor()));
    EXPECT_TRUE(pixels::near(*image, 20, 20, Color::blueColor()));

    ImageContext clipped(Size{40, 40}, false, 1.0);
    // A radius of 20 on a 40 by 40 square leaves a circle. The centre of pixel (3, 3) is about
    // 23.3 from the middle, beyond the radius, so it is cut off.
    clipped.context().clipToRoundedRect(Rect(0, 0, 40, 40), 20);
    clipped.context().fillRect(Rect(0, 0, 40, 40), Color::whiteColor());
    EXPECT_TRUE(pixels::near(*clipped.image(), 3, 3, Color::clearColor()));
    EXPECT_TRUE(pixels::near(*clipped.image(), 20, 20, Color::whiteColor()));
}

}  // namespace
