// Messages shown on a terminal: text as it stands, control characters and stray bytes escaped.
#include "cli/PlainText.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainText, ShowsTextAsItStandsAndEscapesControlsAndStrayBytes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"s.json:1:2: Grüße 電話 😀 \"x\" \\", "s.json:1:2: Grüße 電話 😀 \"x\" \\"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b]0;title\x07", "\\u001b]0;title\\u0007"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"del\x7f", "del\\u007f"},
        {"csi\xc2\x9b"
         "2J and nbsp\xc2\xa0",
         "csi\\u009b2J and nbsp\xc2\xa0"},
        {"stray\xff\xc3", "stray\\xff\\xc3"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::plainText(c.text), c.shown) << c.text;
}

}  // namespace
