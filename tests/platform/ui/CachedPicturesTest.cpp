// Kept pictures (text of labels and buttons, shadowed layers) must look exactly like fresh drawing and
// must never outlive a change of what they show.
#include <gtest/gtest.h>

#include <functional>

#include "TreeFixtures.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageCompare.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/SimPhone.h"

namespace compositor_test {
namespace {

// The session the compositor keeps its pictures in.
class CachedPicturesTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone_;
};

std::shared_ptr<ui::Label> label(const std::string& text) {
    auto l = std::make_shared<ui::Label>(Rect(10, 10, 60, 30));
    l->setFont(graphics::Font::boldSystemFont(20));
    l->setTextColor(Color::whiteColor());
    l->setText(text);
    return l;
}

// With no offset the blurred shadow spreads evenly on all sides of the content, so it stays
// visible around the view's edges.
void giveShadow(ui::View& v) {
    v.layer().setShadowColor(Color::greenColor());
    v.layer().setShadowOpacity(0.85f);
    v.layer().setShadowRadius(3);
    v.layer().setShadowOffset({0, 0});
}

// One view and one change to it. `change` gets the base class and casts it down unchecked, so it
// must name the type that `make` builds.
struct ChangeCase {
    const char* name;
    std::function<std::shared_ptr<ui::View>()> make;
    std::function<void(ui::View&)> change;
};

TEST_F(CachedPicturesTest, AChangeShowsAtOnceAndLooksLikeFreshDrawing) {
    const ChangeCase cases[] = {
        {"label text", [] { return label("11"); }, [](ui::View& v) { static_cast<ui::Label&>(v).setText("88"); }},
        {"label colour", [] { return label("11"); },
         [](ui::View& v) { static_cast<ui::Label&>(v).setTextColor(Color::redColor()); }},
        {"shadowed label text",
         [] {
             auto l = label("0.00");
             giveShadow(*l);
             return l;
         },
         [](ui::View& v) { static_cast<ui::Label&>(v).setText("0.75"); }},
        {"shadowed view colour",
         [] {
             auto v = colouredView({10, 10, 20, 20}, Color::redColor());
             giveShadow(*v);
             return v;
         },
         [](ui::View& v) { v.setBackgroundColor(Color::blueColor()); }},
        {"button title",
         [] {
             auto b = std::make_shared<ui::Button>(Rect(10, 10, 60, 30));
             b->setTitle("Start");
             return b;
         },
         [](ui::View& v) { static_cast<ui::Button&>(v).setTitle("Stop"); }},
    };
    for (const auto& c : cases) {
        // Empties the kept pictures, so that nothing from the case before can serve this one and
        // `before` is drawn anew.
        ui::Compositor::clearCaches();
        auto root = std::make_shared<ui::View>(Rect(0, 0, 80, 50));
        auto view = c.make();
        root->addSubview(view);
        auto before = render(*root, 80, 50);
        // The second render may use pictures kept by the first, and must give the same pixels.
        EXPECT_TRUE(graphics::samePixels(*before, *render(*root, 80, 50))) << c.name << ": drawing is repeatable";
        c.change(*view);
        // Rendered with the pictures from before the change still kept. This is the step where a
        // stale one would show up.
        auto after = render(*root, 80, 50);
        // Forces the next render to draw the changed view from nothing, as the measure for
        // `after`.
        ui::Compositor::clearCaches();
        auto fresh = render(*root, 80, 50);
        // Without this check a change that did nothing would pass, since `after` and `fresh` would
        // agree anyway.
        EXPECT_FALSE(graphics::samePixels(*before, *after)) << c.name << ": the change shows";
        EXPECT_TRUE(graphics::samePixels(*after, *fresh)) << c.name << ": kept and fresh pictures agree";
    }
}

TEST_F(CachedPicturesTest, KeptLabelPictureIsPixelExactOnWholePoints) {
    for (double scale : {1.0, 2.0}) {
        ui::Compositor::clearCaches();
        auto root = std::make_shared<ui::View>(Rect(0, 0, 80, 50));
        auto l = label("42.0");
        ASSERT_LE(l->sizeThatFits().width, l->bounds().width()) << "text inside the bounds, where the picture is kept";
        root->addSubview(l);
        auto composed = render(*root, 80, 50, scale);

        // Draws the label without the compositor. drawContent works in the label's own
        // coordinates, so the context is first moved by the label's origin, (10, 10).
        graphics::ImageContext direct({80, 50}, false, scale);
        direct.context().translate(10, 10);
        l->drawContent(direct.context());
        EXPECT_TRUE(graphics::samePixels(*composed, *direct.image())) << "scale " << scale;
    }
}

TEST_F(CachedPicturesTest, PictureOffTheGridIsMovedToTheNearestPixelNotBlurred) {
    ui::Compositor::clearCaches();
    auto root = std::make_shared<ui::View>(Rect(0, 0, 80, 50));
    auto l = label("42");
    root->addSubview(l);
    auto onGrid = render(*root, 80, 50);
    l->setCenter({l->center().x + 0.4f, l->center().y});  // less than half a pixel: snaps back
    EXPECT_TRUE(graphics::samePixels(*onGrid, *render(*root, 80, 50)));
    // The moves add up: 0.4 + 0.2 = 0.6, past the half, so the picture goes to the next pixel.
    l->setCenter({l->center().x + 0.2f, l->center().y});  // now 0.6 off: one pixel to the right
    auto shifted = render(*root, 80, 50);
    // Both edges must move by the same one pixel. A picture smeared over two columns would not
    // keep the width of its ink.
    const auto a = pixels::inkBox(*onGrid, 0.5), b = pixels::inkBox(*shifted, 0.5);
    EXPECT_EQ(b.minX, a.minX + 1);
    EXPECT_EQ(b.maxX, a.maxX + 1);
    EXPECT_EQ(b.minY, a.minY);
}

TEST_F(CachedPicturesTest, WideShadowBlurredAtLowResolutionMatchesTheFullBlur) {
    // A wide blur is computed on a reduced copy of the content; it must land where the full blur lands.
    for (double scale : {1.0, 2.0}) {
        ui::Compositor::clearCaches();
        auto root = std::make_shared<ui::View>(Rect(0, 0, 160, 160));
        auto square = colouredView({40, 40, 50, 30}, Color::whiteColor());
        square->layer().setShadowColor(Color::blackColor());
        square->layer().setShadowOpacity(1);
        square->layer().setShadowRadius(30);
        square->layer().setShadowOffset({20, 20});
        root->addSubview(square);
        auto composed = render(*root, 160, 160, scale);

        // The square's content alone, at its own size, as the source for both the shadow and the
        // picture laid over it.
        graphics::ImageContext contentContext({50, 30}, false, scale);
        contentContext.context().fillRect({0, 0, 50, 30}, Color::whiteColor());
        auto content = contentContext.image();
        graphics::ImageContext direct({160, 160}, false, scale);
        direct.context().translate(40, 40);
        // The shadow goes down first and the content over it. In the other order the shadow, moved
        // by only 20 points, would darken the part of the square it overlaps.
        direct.context().drawShadowOf(*content, {20, 20}, 30, Color::blackColor(), 1);
        direct.context().drawImage(*content, {0, 0, 50, 30});
        auto expected = direct.image();

        double worst = 0;
        // Looks at every second pixel in both directions, a quarter of them. A blur this wide
        // changes slowly, so a shadow in the wrong place would still be caught.
        for (int y = 0; y < expected->pixelHeight(); y += 2)
            for (int x = 0; x < expected->pixelWidth(); x += 2)
                worst = std::max(worst, std::abs(composed->pixelAt(x, y).alpha - expected->pixelAt(x, y).alpha));
        // A small difference is allowed, because the reduced copy cannot give exactly the same
        // values as the full blur.
        EXPECT_LT(worst, 0.03) << "scale " << scale;
        // The square covers x 40 to 90 and y 40 to 70, and its shadow before blurring x 60 to 110
        // and y 60 to 90. The point (100, 85) is therefore in the shadow alone, and the check
        // fails if no shadow is drawn at all.
        EXPECT_GT(pixels::alphaAt(*composed, int(100 * scale), int(85 * scale)), 0.3) << "shadow beyond the content";
    }
}

}  // namespace
}  // namespace compositor_test
