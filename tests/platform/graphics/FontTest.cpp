// Fonts: the names the application uses resolve to a Helvetica-like face, and text is measured and placed
// as a label needs it.
#include "platform/graphics/Font.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Pixels.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/FontName.h"
#include "platform/graphics/ImageContext.h"
#include "support/ScratchFolder.h"
#include "support/SimPhone.h"

using graphics::Color;
using graphics::Font;
using graphics::FontRequest;
using graphics::ImageContext;
using graphics::Rect;
using graphics::Size;

namespace {

const std::set<std::string> kHelveticaLike = {"Nimbus Sans", "TeX Gyre Heros", "Liberation Sans"};

// Fonts belong to the session's text system.
class FontTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone;
};

TEST(FontNameTest, PostScriptNamesSplitIntoFamilyAndStyle) {
    struct Case {
        std::string name;
        FontRequest want;
    } cases[] = {
        {"HelveticaNeue-Bold", {"Helvetica Neue", 700, false, false}},
        {"HelveticaNeue-BoldItalic", {"Helvetica Neue", 700, true, false}},
        {"HelveticaNeue-UltraLight", {"Helvetica Neue", 200, false, false}},
        {"HelveticaNeue-Light", {"Helvetica Neue", 300, false, false}},
        {"HelveticaNeue-Medium", {"Helvetica Neue", 500, false, false}},
        {"HelveticaNeue-CondensedBold", {"Helvetica Neue", 700, false, true}},
        {"Helvetica-Oblique", {"Helvetica", 400, true, false}},
        {"Arial-BoldMT", {"Arial", 700, false, false}},
        {"TimesNewRomanPSMT", {"Times New Roman", 400, false, false}},
        {"HelveticaNeue", {"Helvetica Neue", 400, false, false}},
        {"Helvetica Neue", {"Helvetica Neue", 400, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(graphics::parseFontName(c.name), c.want) << c.name;
}

TEST_F(FontTest, HelveticaNeueBoldResolvesToABoldHelveticaLikeFace) {
    for (const auto& font : {Font::fontWithName("HelveticaNeue-Bold", 90), Font::boldSystemFont(17)}) {
        EXPECT_TRUE(kHelveticaLike.count(font->familyResolved())) << font->familyResolved();
        EXPECT_NE(font->styleResolved().find("Bold"), std::string::npos) << font->styleResolved();
    }
    auto regular = Font::systemFont(17);
    EXPECT_TRUE(kHelveticaLike.count(regular->familyResolved())) << regular->familyResolved();
    EXPECT_EQ(regular->styleResolved().find("Bold"), std::string::npos) << regular->styleResolved();
}

// Start-up reads only the folders the application's faces.conf names (the bundled faces and the fallbacks),
// not every font of the system.
TEST_F(FontTest, OnlyTheFoldersOfTheBundledFacesAndFallbacksAreLoaded) {
    Font::systemFont(17)->sizeOfText("x");  // the text system is made, its configuration current
    const auto faces = testing_support::readAll(foundation::Bundle::mainBundle().root() / "fonts" / "faces.conf");
    std::vector<std::string> folders;
    const std::regex dir("<dir>([^<]+)</dir>");
    for (auto it = std::sregex_iterator(faces.begin(), faces.end(), dir); it != std::sregex_iterator(); ++it)
        folders.push_back((*it)[1].str() + "/");
    ASSERT_FALSE(folders.empty());
    const FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    std::set<std::string> families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        ASSERT_EQ(FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file), FcResultMatch);
        const std::string path = reinterpret_cast<const char*>(file);
        EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
            return path.rfind(f, 0) == 0;
        })) << path;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            families.insert(reinterpret_cast<const char*>(family));
    }
    for (const char* family : {"Nimbus Sans", "TeX Gyre Heros", "Liberation Sans", "Droid Sans Fallback", "Symbola"})
        EXPECT_TRUE(families.count(family)) << family;
}

TEST_F(FontTest, FontsAreSharedPerNameAndSizeAndUnusedSizesAreForgotten) {
    auto held = Font::fontWithName("HelveticaNeue-Bold", 90);
    EXPECT_EQ(Font::fontWithName("HelveticaNeue-Bold", 90), held);
    EXPECT_NE(Font::fontWithName("HelveticaNeue-Bold", 45), held);
    // A label shrinking its text tries many sizes; each still comes back usable and the held one stays shared.
    for (int i = 0; i < 200; ++i) {
        auto font = Font::fontWithName("HelveticaNeue-Bold", 10 + i * 0.25);
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->sizeOfText("3").width, 0);
    }
    EXPECT_EQ(Font::fontWithName("HelveticaNeue-Bold", 90), held);
}

TEST_F(FontTest, DigitAtNinetyPointsHasHelveticaMetrics) {
    // Helvetica's digits advance 0.556 em (DejaVu Sans Bold's 0.696 em would give 63); a line is 1 to 1.25 em.
    const Size three = Font::fontWithName("HelveticaNeue-Bold", 90)->sizeOfText("3");
    EXPECT_GE(three.width, 49);
    EXPECT_LE(three.width, 52);
    EXPECT_GE(three.height, 89);
    EXPECT_LE(three.height, 115);
    EXPECT_EQ(three.width, std::ceil(three.width));
}

TEST_F(FontTest, SizeOfTextGrowsWithTextAndLines) {
    auto font = Font::fontWithName("HelveticaNeue-Bold", 90);
    const Size one = font->sizeOfText("3"), go = font->sizeOfText("GO"), walk = font->sizeOfText("WALK");
    EXPECT_LT(one.width, go.width);
    EXPECT_LT(go.width, walk.width);
    EXPECT_EQ(one.height, walk.height);
    const Size twoLines = font->sizeOfText("WALK\nGO");
    EXPECT_EQ(twoLines.width, walk.width);
    EXPECT_NEAR(twoLines.height, 2 * walk.height, 2);
    EXPECT_EQ(font->sizeOfText(""), (Size{0, 0}));
    const Size small = Font::fontWithName("HelveticaNeue-Bold", 45)->sizeOfText("WALK");
    EXPECT_NEAR(small.width, walk.width / 2, 1);

    auto body = Font::systemFont(14);
    const std::string message = "Please come and pick me up, I should not drive";
    const Size wrapped = body->sizeOfText(message, 120);
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GE(wrapped.height, 3 * body->sizeOfText("P").height);
}

TEST_F(FontTest, CentredTextIsCentredByItsInk) {
    auto font = Font::fontWithName("HelveticaNeue-Bold", 90);
    for (const std::string text : {"3", "1", "GO"}) {
        SCOPED_TRACE(text);
        const Size size = font->sizeOfText(text);
        ImageContext ctx(Size{size.width + 40, size.height + 40}, false, 1.0);
        const Rect rect(20, 20, size.width, size.height);
        font->drawText(ctx.context(), text, rect, Color::whiteColor(), graphics::kTextAlignmentCenter);
        auto image = ctx.image();
        const auto ink = pixels::inkBox(*image);
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR(ink.midX(), rect.midX(), 1.0);
        EXPECT_NEAR(ink.midY(), rect.midY(), 1.0);
        EXPECT_GT(ink.maxY - ink.minY, 0.6 * 90);  // cap height, give or take
        int solid = 0;
        for (int y = ink.minY; y <= ink.maxY; ++y)
            for (int x = ink.minX; x <= ink.maxX; ++x)
                if (pixels::alphaAt(*image, x, y) > 0.99 && pixels::near(*image, x, y, Color::whiteColor())) ++solid;
        EXPECT_GT(solid, 200);  // the strokes are solid white
    }
}

TEST_F(FontTest, AlignmentPlacesLinesAgainstTheChosenSide) {
    auto font = Font::systemFont(20);
    const Rect rect(10, 10, 200, 40);
    struct Case {
        int alignment;
        double wantMinX, wantMaxX;  // where the ink should start or end (-1: not checked)
    } cases[] = {{graphics::kTextAlignmentLeft, rect.minX(), -1}, {graphics::kTextAlignmentRight, -1, rect.maxX()}};
    for (const auto& c : cases) {
        ImageContext ctx(Size{220, 60}, false, 1.0);
        font->drawText(ctx.context(), "HIH", rect, Color::blackColor(), c.alignment, false);
        const auto ink = pixels::inkBox(*ctx.image());
        ASSERT_FALSE(ink.empty());
        if (c.wantMinX >= 0) {
            EXPECT_NEAR(ink.minX, c.wantMinX, 3) << "left";
        }
        if (c.wantMaxX >= 0) {
            EXPECT_NEAR(ink.maxX + 1, c.wantMaxX, 3) << "right";
        }
        EXPECT_NEAR(ink.minY, rect.minY(), 8);  // top aligned: the caps start just under the line's top
    }
}

// Whatever a user types shows: CJK, emoji, Arabic and Hebrew find a face in every font the screens use, instead
// of boxes.
TEST_F(FontTest, TypedCjkEmojiAndArabicHaveAFaceToShowThem) {
    const std::string texts[] = {"Grüße, Łódź", "電話してください", "助けて 😀🚑", "ありがとう ☎ ✉",
                                 "Ещё раз",     "اتصل بي من فضلك",  "תתקשר אליי"};
    for (const auto& font :
         {Font::systemFont(14), Font::boldSystemFont(17), Font::fontWithName("HelveticaNeue-Bold", 34)})
        for (const auto& text : texts) EXPECT_EQ(font->unknownGlyphs(text), 0) << font->name() << ": " << text;
}

// The text system is the session's: the fonts a session made go with it, the next session makes its own, and
// outside a session there is no text system to make one.
TEST(FontSessionTest, FontsLiveAndDieWithTheirSession) {
    std::weak_ptr<Font> kept;
    std::string family;
    {
        testing_support::SimPhone phone;
        auto font = Font::boldSystemFont(17);
        family = font->familyResolved();
        kept = font;
    }
    EXPECT_TRUE(kept.expired());
    EXPECT_THROW(Font::boldSystemFont(17), std::logic_error);
    testing_support::SimPhone next;
    const auto font = Font::boldSystemFont(17);
    EXPECT_EQ(font->familyResolved(), family);
    EXPECT_EQ(Font::boldSystemFont(17), font);
}

}  // namespace
