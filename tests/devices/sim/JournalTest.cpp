// How journal entries print, as text and as JSON lines.
#include "devices/sim/Journal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Whatever bytes a field holds, both forms print, the JSON line parses back, and text that is UTF-8 is
// kept as it stands while every other byte shows as \xHH.
TEST(JournalLines, CarryAnyBytesAndStayValidJson) {
    struct Case {
        const char* name;
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"UTF-8 as it stands", "Grüße 電話 😀", "Grüße 電話 😀"},
        {"a stray byte",
         "a\xff"
         "b",
         "a\\xffb"},
        {"a cut sequence", "end \xc3", "end \\xc3"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::Entry entry{0, "log", {{"line", c.bytes}, {"buttons", std::vector<std::string>{c.bytes}}}};
        std::string json;
        ASSERT_NO_THROW(json = sim::formatJson(entry));
        const auto parsed = nlohmann::json::parse(json);
        EXPECT_EQ(parsed["line"], c.shown);
        EXPECT_EQ(parsed["buttons"][0], c.shown);
        std::string text;
        ASSERT_NO_THROW(text = sim::formatText(entry));
        EXPECT_NE(text.find(nlohmann::json(c.shown).dump()), std::string::npos) << text;
    }
}

}  // namespace
