// A small synthetic screen held to its golden picture: one of each drawing rule in one frame.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "TreeFixtures.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "support/Golden.h"
#include "support/SimPhone.h"

namespace compositor_test {
namespace {

// Builds one small screen, renders it at two pixels per point and holds the picture to a stored
// golden. Both tests draw the same tree from emptied compositor caches: the first expects a match,
// the second recolours one view and checks that the comparison fails and leaves its pictures
// behind. Children are added in an order other than their z order, so the frame also depends on
// sorting: backdrop 0, bar 1, card 2, faded group 3, readout 4.
std::shared_ptr<ui::View> syntheticTree() {
    auto root = colouredView({0, 0, 120, 90}, Color{0.1, 0.1, 0.2, 1});

    auto backdrop = std::make_shared<FillLayer>(Color{0.2, 0.35, 0.2, 1});  // a camera-like layer at z 0
    backdrop->setFrame({0, 45, 120, 45});
    root->layer().addSublayer(backdrop);

    auto card = colouredView({8, 8, 50, 34}, Color{0.95, 0.9, 0.3, 1});
    card->layer().setCornerRadius(8);
    card->layer().setBorderWidth(2);
    card->layer().setBorderColor(Color{0.6, 0.2, 0.1, 1});
    card->layer().setZPosition(2);
    // Must stay the first subview: the mismatch test finds the card as subviews()[0]. The backdrop
    // does not count, since it is added as a bare sublayer.
    root->addSubview(card);

    auto readout = std::make_shared<ui::Label>(graphics::Rect(64, 10, 50, 24));
    readout->setFont(graphics::Font::boldSystemFont(18));
    readout->setTextColor(Color::whiteColor());
    readout->setText("4.2");
    readout->layer().setShadowColor(Color::greenColor());
    readout->layer().setShadowOpacity(0.85f);
    readout->layer().setShadowRadius(3);
    readout->layer().setShadowOffset({0, 0});
    readout->layer().setZPosition(4);
    root->addSubview(readout);

    auto bar = colouredView({20, 64, 80, 6}, Color{0.9, 0.3, 0.3, 1});
    bar->setTransform(graphics::AffineTransform::rotation(std::numbers::pi / 6));
    bar->layer().setZPosition(1);
    root->addSubview(bar);

    auto faded = std::make_shared<ui::View>(graphics::Rect(70, 50, 40, 30));
    faded->addSubview(colouredView({0, 0, 25, 30}, Color::blueColor()));
    faded->addSubview(colouredView({15, 0, 25, 30}, Color::whiteColor()));
    // The children overlap at x 15 to 25 of this view. Alpha on the parent fades them as one
    // picture, so the overlap is white at 0.6 with no blue in it.
    faded->setAlpha(0.6f);
    faded->layer().setZPosition(3);
    root->addSubview(faded);
    return root;
}

// The session the compositor keeps its pictures in.
class GoldenFrameTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone_;
};

TEST_F(GoldenFrameTest, SyntheticTreeMatchesItsGolden) {
    ui::Compositor::clearCaches();
    auto root = syntheticTree();
    // Text rasterisation may move a few edge pixels between font builds; everything else is exact.
    testing_support::expectMatchesGolden(*render(*root, 120, 90, 2.0), "compositor-synthetic", {2, 0.002});
}

TEST_F(GoldenFrameTest, MismatchFailsAndWritesTheActualAndDiffPictures) {
    if (const char* v = std::getenv("TRELVO_UPDATE_GOLDENS"); v && std::string(v) == "1")
        GTEST_SKIP() << "would overwrite the golden with a wrong picture";
    ui::Compositor::clearCaches();
    auto root = syntheticTree();
    root->subviews()[0]->setBackgroundColor(Color::redColor());  // the card
    const auto output = std::filesystem::temp_directory_path() / "trelvo-golden-mismatch";
    // Pictures left by an earlier run would otherwise satisfy the file checks below.
    std::filesystem::remove_all(output);
    setenv("TRELVO_GOLDEN_OUTPUT", output.c_str(), 1);

    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The reporter catches the expected failure in results, so it does not fail this test;
        // normal reporting returns when the scope closes.
        testing_support::expectMatchesGolden(*render(*root, 120, 90, 2.0), "compositor-synthetic", {2, 0.002});
    }
    unsetenv("TRELVO_GOLDEN_OUTPUT");
    // Fatal, because reading result 0 of an empty array would abort the program.
    ASSERT_EQ(results.size(), 1);
    const std::string message = results.GetTestPartResult(0).message();
    EXPECT_NE(message.find("differs from golden"), std::string::npos) << message;
    EXPECT_NE(message.find((output / "compositor-synthetic.diff.png").string()), std::string::npos) << message;
    auto diff = graphics::Image::fromPNG(output / "compositor-synthetic.diff.png");
    auto actual = graphics::Image::fromPNG(output / "compositor-synthetic.actual.png");
    ASSERT_TRUE(diff && actual);
    // At scale 2 this pixel is point (30, 25), inside the card, which spans 8 to 58 by 8 to 42.
    // Pixel (200, 20) below is point (100, 10), well to the right of it.
    EXPECT_TRUE(pixels::near(*actual, 60, 50, Color::redColor())) << "the actual picture as drawn";
    EXPECT_TRUE(pixels::near(*diff, 60, 50, Color::redColor())) << "differing pixel marked";
    EXPECT_FALSE(pixels::near(*diff, 200, 20, Color::redColor())) << "matching pixel not marked";
    std::filesystem::remove_all(output);
}

}  // namespace
}  // namespace compositor_test
