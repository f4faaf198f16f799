// What the text controls and the activity indicator draw.
#include <gtest/gtest.h>

#include "platform/graphics/Font.h"
#include "platform/graphics/ImageCompare.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "support/SimPhone.h"

namespace {

using testing_support::SimPhone;

// Draws single controls into an image and checks them by the colour and place of their pixels. The
// draw helper calls drawContent directly at scale 1, so one pixel is one point and neither the
// compositor nor the view's hidden flag plays a part. boxOf then finds the area of the pixels that
// a colour test accepts, which is how the tests locate text and cursor. Becoming first responder
// switches the cursor on, and the phone's clock turns the activity indicator.
std::shared_ptr<graphics::Image> draw(ui::View& view) {
    graphics::ImageContext image(view.bounds().size, false, 1.0);
    view.drawContent(image.context());
    return image.image();
}

// The alpha limit keeps clear pixels out, the red limit white ones and the blue limit black ones.
// No colour can pass both this test and isInk, as one needs blue above 0.8 and the other below
// 0.5.
bool isCursorBlue(graphics::Color c) { return c.alpha > 0.5 && c.blue > 0.8 && c.red < 0.4 && c.green < 0.6; }
bool isInk(graphics::Color c) { return c.alpha > 0.5 && c.red < 0.5 && c.green < 0.5 && c.blue < 0.5; }

// The bounding box of the pixels that pass `test`; empty size when none does.
graphics::Rect boxOf(const graphics::Image& image, bool (*test)(graphics::Color)) {
    // The limits start inside out, so the first accepted pixel sets all four; maxX is still -1 at
    // the end only if no pixel was accepted.
    int minX = image.pixelWidth(), minY = image.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (test(image.pixelAt(x, y)))
                minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    if (maxX < 0) return {};
    // The limits are the indices of the outermost pixels, hence the + 1: columns 3 to 5 are 3
    // wide, and the box's maxX() is 6, one past the last column.
    return {static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
            static_cast<float>(maxY - minY + 1)};
}

class TextControlsDrawing : public ::testing::Test {
protected:
    SimPhone phone_;
};

TEST_F(TextControlsDrawing, FieldShowsPlaceholderWhileEmptyAndACursorAfterTheTextOnlyWhileEditing) {
    auto field = std::make_shared<ui::TextField>(graphics::Rect{0, 0, 200, 40});
    const auto blank = draw(*field);
    EXPECT_GT(blank->pixelAt(100, 20).red, 0.95) << "a white box";
    field->setPlaceholder("Phone number");
    // This band of red lies between the white box (above 0.95) and what isInk accepts (below 0.5),
    // so it picks out the grey text alone.
    const auto placeholder =
        boxOf(*draw(*field), [](graphics::Color c) { return c.alpha > 0.5 && c.red < 0.9 && c.red > 0.5; });
    EXPECT_GT(placeholder.width(), 50) << "grey placeholder text";

    field->setText("5550123");
    const auto idle = draw(*field);
    EXPECT_EQ(boxOf(*idle, isCursorBlue).width(), 0);
    const auto ink = boxOf(*idle, isInk);
    EXPECT_GT(ink.width(), 30);
    // Taking the placeholder away must change no pixel, which shows that it was not being drawn
    // under the text.
    field->setPlaceholder("");
    EXPECT_TRUE(graphics::samePixels(*draw(*field), *idle)) << "no placeholder behind the text";

    field->becomeFirstResponder();
    const auto cursor = boxOf(*draw(*field), isCursorBlue);
    // Stops the test here if no cursor was found, since the position of an empty box would mean
    // nothing.
    ASSERT_GT(cursor.height(), 10);
    EXPECT_NEAR(cursor.minX(), ink.maxX(), 4) << "the cursor follows the text";
    field->resignFirstResponder();
    EXPECT_TRUE(graphics::samePixels(*draw(*field), *idle));
}

TEST_F(TextControlsDrawing, TextViewWrapsAndPutsTheCursorAtTheEndOfTheLastLine) {
    auto view = std::make_shared<ui::TextView>(graphics::Rect{0, 0, 140, 200});
    view->setFont(graphics::Font::systemFont(17));
    view->setText("one two three four five six seven");
    const float lineHeight = view->font()->sizeOfText("X").height;
    const auto ink = boxOf(*draw(*view), isInk);
    // Two lines of ink cannot be taller than two line heights, so passing 2.5 takes at least a
    // third line.
    EXPECT_GT(ink.height(), 2.5 * lineHeight) << "the text wraps onto several lines";
    EXPECT_LE(ink.maxX(), 140 - 8 + 1) << "inside the view's inset";

    view->becomeFirstResponder();
    const auto drawn = draw(*view);
    const auto cursor = boxOf(*drawn, isCursorBlue);
    ASSERT_GT(cursor.height(), 10);
    // The tolerance is less than the distance between two lines, and the ink was measured before
    // editing began.
    EXPECT_NEAR(cursor.maxY(), ink.maxY(), lineHeight * 0.6) << "on the last line";
    // The last line's ink ends where the cursor starts.
    int lastInkX = -1;
    // The ink box covers all lines, so its right edge belongs to the longest one. Scanning just
    // the cursor's rows, left of the cursor, finds where the last line ends.
    for (int y = static_cast<int>(cursor.minY()); y < static_cast<int>(cursor.maxY()); ++y)
        for (int x = 0; x < static_cast<int>(cursor.minX()); ++x)
            if (isInk(drawn->pixelAt(x, y))) lastInkX = std::max(lastInkX, x);
    EXPECT_NEAR(cursor.minX(), lastInkX, 4);

    view->setText("first\n");
    const auto newLine = boxOf(*draw(*view), isCursorBlue);
    EXPECT_NEAR(newLine.minX(), 8, 2) << "after a line break the cursor starts the next line";
    EXPECT_GT(newLine.minY(), 8 + lineHeight * 0.8);
}

// A message of 268,889 characters, wider in all than the text engine's units hold in one layout: its first lines
// show, and while editing the view scrolls to its end with the cursor after the last word.
TEST_F(TextControlsDrawing, TextViewShowsAVeryLongMessageAndItsEndWhileEditing) {
    auto view = std::make_shared<ui::TextView>(graphics::Rect{0, 0, 300, 200});
    std::string text;
    while (text.size() < 268889) text += "Mom, I am walking home now. ";
    // The loop stops at 9604 sentences of 28 characters, 268,912 in all. Cutting to 268,885 leaves
    // 9603 sentences and an "M", and " end" brings the length to exactly 268,889.
    text.resize(268889 - 4);
    text += " end";
    view->setText(text);
    const float lineHeight = view->font()->sizeOfText("X").height;
    // The insets leave 184 of the 200 points for text. One line height of slack allows for a last
    // line that does not fit whole.
    EXPECT_GT(boxOf(*draw(*view), isInk).height(), 200 - 2 * 8 - lineHeight) << "lines of text from the top down";

    view->becomeFirstResponder();
    const auto drawn = draw(*view);
    const auto cursor = boxOf(*drawn, isCursorBlue);
    ASSERT_GT(cursor.height(), 10);
    EXPECT_NEAR(cursor.maxY(), 200 - 8, 2) << "the cursor's line is the last in sight";
    EXPECT_GT(boxOf(*drawn, isInk).height(), 200 - 2 * 8 - lineHeight) << "with the lines before it above";
    int lastInkX = -1;
    for (int y = static_cast<int>(cursor.minY()); y < static_cast<int>(cursor.maxY()); ++y)
        for (int x = 0; x < static_cast<int>(cursor.minX()); ++x)
            if (isInk(drawn->pixelAt(x, y))) lastInkX = std::max(lastInkX, x);
    EXPECT_NEAR(cursor.minX(), lastInkX, 4) << "right after the last word";

    view->deleteBackward();
    // Puts back the deleted "d" and adds a full stop, so the text grows by one character and the
    // cursor must end further right on the same line.
    view->insertText("d.");
    EXPECT_EQ(view->text(), text + ".");
    const auto typed = boxOf(*draw(*view), isCursorBlue);
    EXPECT_GT(typed.minX(), cursor.minX()) << "typing at the end moves the cursor on";
    EXPECT_NEAR(typed.maxY(), 200 - 8, 2);
}

TEST_F(TextControlsDrawing, ActivityIndicatorShowsOnlyWhileAnimatingAndTurnsWithTheClock) {
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(graphics::Rect{0, 0, 40, 40},
                                                               ui::ActivityIndicatorView::kStyleWhiteLarge);
    spinner->setIdentifier("act");
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    // A second start while already turning must add no journal entry; the list at the end has one
    // "act=true" for both calls.
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());

    const auto first = draw(*spinner);
    phone_.runFor(1.0 / 12);
    const auto step = draw(*spinner);
    // Together with the twelfth before it this makes one full second since the first picture.
    phone_.runFor(11.0 / 12);
    const auto turn = draw(*spinner);
    EXPECT_FALSE(graphics::samePixels(*first, *step)) << "a twelfth of a second moves the spokes on";
    EXPECT_TRUE(graphics::samePixels(*first, *turn)) << "a second is a whole turn";

    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Takes effect at once on an indicator that is already stopped and hidden.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden()) << "stays in view when it does not hide";

    std::vector<std::string> journal;
    for (const auto& e : phone_.journal().all("activity"))
        journal.push_back(e.field("view") + "=" + e.field("animating"));
    EXPECT_EQ(journal, (std::vector<std::string>{"act=true", "act=false", "act=true", "act=false"}));
}

}  // namespace
