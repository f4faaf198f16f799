// A text laid out once in pieces and changed in place: the same lines, carets and pixels as one layout of the
// whole text, however it was edited.
#include "platform/graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/ImageCompare.h"
#include "platform/graphics/ImageContext.h"
#include "support/SimPhone.h"

namespace {

using graphics::Color;
using graphics::Font;
using graphics::TextLayout;

constexpr float kWidth = 180;

// Text is laid out by the session's text system.
class TextLayoutTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone;
};

// Several kilobytes (many pieces) of paragraphs, blank lines, accented and wide characters, a word longer than
// a line and runs of spaces, the same for a given seed.
std::string mixedText(std::size_t bytes, unsigned seed) {
    static const char* const words[] = {"call", "me",   "please,", "I", "am",  "walking", "home", "tonight",
                                        "über", "café", "日本語",  "a", "no.", "42",      "(ok)", "well-known"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        const auto pick = random() % 40;
        if (pick == 0)
            text += "\n";
        else if (pick == 1)
            text += "\n\n";
        else if (pick == 2)
            text += std::string(70, 'w') + " ";
        else if (pick == 3)
            text += "   ";
        else
            text += std::string(words[random() % std::size(words)]) + " ";
    }
    return text;
}

std::shared_ptr<graphics::Image> drawWhole(const Font& font, const std::string& text, float height) {
    graphics::ImageContext image({kWidth, height}, false, 1.0);
    font.drawText(image.context(), text, {0, 0, kWidth, height}, Color::blackColor(), graphics::kTextAlignmentLeft,
                  false, true);
    return image.image();
}

std::shared_ptr<graphics::Image> drawLaidOut(const TextLayout& layout, float height) {
    graphics::ImageContext image({kWidth, height}, false, 1.0);
    layout.draw(image.context(), {0, 0}, Color::blackColor(), {0, 0, kWidth, height});
    return image.image();
}

TEST_F(TextLayoutTest, PiecesDrawTheSamePixelsAndEndWhereOneLayoutOfTheWholeTextEnds) {
    const auto font = Font::systemFont(17);
    for (const std::string& text : {std::string("one two three four five six seven"), std::string("first\n"),
                                    std::string("\n\nthird line"), mixedText(12000, 1)}) {
        TextLayout layout(font, kWidth);
        layout.setText(text);
        const float height = font->sizeOfText(text, kWidth).height;
        EXPECT_EQ(std::ceil(layout.caretAt(text.size()).bottom), height) << text.substr(0, 40);
        EXPECT_TRUE(graphics::samePixels(*drawLaidOut(layout, height + 20), *drawWhole(*font, text, height + 20)))
            << text.size() << " bytes: " << text.substr(0, 40);
    }
}

TEST_F(TextLayoutTest, CaretsStandWhereTheTextBeforeThemEnds) {
    const auto font = Font::systemFont(17);
    TextLayout layout(font, kWidth);
    const float line = font->sizeOfText("X").height;
    const auto at = [&](std::size_t index) { return layout.caretAt(index); };
    layout.setText("");
    EXPECT_EQ(at(0).x, 0);
    EXPECT_NEAR(at(0).bottom, line, 1);

    layout.setText("one two\nthree");
    EXPECT_EQ(at(0).top, 0);
    EXPECT_NEAR(at(7).x, font->sizeOfText("one two").width, 1) << "before the newline: the end of the first line";
    EXPECT_EQ(at(8).x, 0) << "after it: the start of the next";
    EXPECT_NEAR(at(8).top, at(7).bottom, 0.01);
    EXPECT_NEAR(at(13).x, font->sizeOfText("three").width, 1);

    layout.setText("one two three four five six seven eight nine ten");
    std::size_t wrap = 1;  // the first word on the second line
    while (wrap < layout.text().size() && at(wrap).top == 0) ++wrap;
    ASSERT_LT(wrap, layout.text().size()) << "the text wraps";
    EXPECT_EQ(layout.text()[wrap - 1], ' ') << "between words";
    EXPECT_EQ(at(wrap).x, 0) << "a caret at a wrap starts the next line";
    EXPECT_GT(at(wrap - 1).x, at(wrap - 2).x) << "the one before it ends the first line";
    EXPECT_EQ(at(1000).x, at(layout.text().size()).x) << "clamped to the text";
}

// After each change the layout is the one a fresh layout of the new text gives: a change may pull a word up to
// the line above, push words down, join or split paragraphs, or change the whole text.
TEST_F(TextLayoutTest, ChangesLayOutAsAFreshLayoutOfTheNewText) {
    const auto font = Font::systemFont(17);
    std::string text = mixedText(6000, 2);
    TextLayout edited(font, kWidth);
    edited.setText(text);
    const float height = font->sizeOfText(text, kWidth).height + 400;

    std::mt19937 random(7);
    struct Edit {
        std::size_t location, length;
        std::string replacement;
    };
    std::vector<Edit> edits = {
        {0, 0, "Start "},
        {text.find(' ', 3000), 1, ""},              // two words become one, which may not fit its line any more
        {2000, 0, "a-rather-long-inserted-word "},  // pushes words down
        {text.find('\n'), 1, ""},                   // joins two paragraphs
        {1500, 0, "\n"},
        {100, 3000, "x"},  // most of the text at once
        {text.size() - 500, 0, std::string(400, 'z')},
    };
    for (int i = 0; i < 12; ++i) {  // and small random typing and deleting
        const std::size_t at = random() % 2000;
        edits.push_back(random() % 2 ? Edit{at, 0, i % 3 ? "ab " : " "} : Edit{at, 1 + random() % 8, ""});
    }
    for (std::size_t n = 0; n < edits.size(); ++n) {
        auto e = edits[n];
        e.location = std::min(e.location, text.size());
        while (e.location > 0 && (static_cast<unsigned char>(text[e.location]) & 0xC0) == 0x80) --e.location;
        e.length = std::min(e.length, text.size() - e.location);
        while (e.location + e.length < text.size() &&
               (static_cast<unsigned char>(text[e.location + e.length]) & 0xC0) == 0x80)
            ++e.length;
        text.replace(e.location, e.length, e.replacement);
        edited.replace(e.location, e.length, e.replacement);
        ASSERT_EQ(edited.text(), text);

        TextLayout fresh(font, kWidth);
        fresh.setText(text);
        for (std::size_t index : {e.location, e.location + e.replacement.size(), text.size() / 2, text.size()}) {
            const auto got = edited.caretAt(index), want = fresh.caretAt(index);
            EXPECT_EQ(got.x, want.x) << "edit " << n << ", caret " << index;
            EXPECT_EQ(got.top, want.top) << "edit " << n << ", caret " << index;
        }
        EXPECT_TRUE(graphics::samePixels(*drawLaidOut(edited, height), *drawLaidOut(fresh, height))) << "edit " << n;
    }
}

}  // namespace
