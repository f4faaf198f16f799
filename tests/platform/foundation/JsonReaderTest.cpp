/*
 * Holds the JSON reader to its exact error messages, places and typed values. Constructing a
 * JsonDocument parses the text and throws a JsonError on bad input; values are then reached from
 * root(), and a read of the wrong type throws the same error with the value's line, column and
 * path. The places are also compared with a plain recount from the start of the text. The last
 * test covers reading files, where readWholeFile returns its error and JsonDocument::fromFile
 * throws it.
 */
#include "platform/foundation/JsonReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/foundation/WholeFile.h"
#include "support/SimPhone.h"

namespace {

using foundation::JsonDocument;
using foundation::JsonError;
using foundation::JsonValue;

// Bad text is found by the constructor alone, with no value read. Text that parses gives
// "accepted", which matches no expected message, so a missing rejection shows up as a plain
// mismatch.
std::string rejection(const std::string& text) {
    try {
        JsonDocument document("d.json", text);
    } catch (const JsonError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(JsonReaderTest, RejectsBadTextAtItsPlaceInOneForm) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"", "d.json:1:1: the text ends where a value is expected"},
        {"{\"a\": 1,\n \"b\" 2}", "d.json:2:6: b: unexpected '2'; expected ':'"},
        {"[1, 2,]", "d.json:1:7: [2]: unexpected ']'; expected a value"},
        {"{\"list\": [1, {\"x\": tru}]}", "d.json:1:20: list[1].x: unexpected 't'; expected a value"},
        {"[1] 2", "d.json:1:5: unexpected '2' after the document's value"},
        {"{\"a\": [1, 2", "d.json:1:12: a[1]: the text ends inside a list; expected ',' or ']'"},
        {"{\"a\": 1, \"b\": 2, \"a\": 3}", "d.json:1:18: the key \"a\" appears twice"},
        {"{\"o\": {\"k\": 1, \"\\u006b\": 2}}", "d.json:1:16: o: the key \"k\" appears twice"},
        {"[1e400]", "d.json:1:2: [0]: 1e400 is beyond the range of a number (about 1.8e308)"},
        {"[-2E+309]", "d.json:1:2: [0]: -2E+309 is beyond the range of a number (about 1.8e308)"},
        {"[01]", "d.json:1:2: [0]: a number must not start with 0 (write 7, not 07)"},
        {"[1.]", "d.json:1:2: [0]: a number needs digits after its decimal point"},
        {"[-]", "d.json:1:2: [0]: a number needs a digit after '-'"},
        {"[\"tab\there\"]", "d.json:1:6: [0]: a control character in a string (write it as an escape such as \\n)"},
        {"[\"\\q\"]", "d.json:1:3: [0]: unknown escape '\\q'"},
        {"[\"\\ud800\"]", "d.json:1:3: [0]: a high surrogate \\ud800 without its low half"},
        {"[\"\\udc00\"]", "d.json:1:3: [0]: a lone low surrogate \\udc00"},
        {"[\"\xC3\"]", "d.json:1:3: [0]: a byte that is not UTF-8 in a string"},
        {"[\"\xC0\xAF\"]", "d.json:1:3: [0]: a byte that is not UTF-8 in a string"},
        {"[\"open", "d.json:1:2: [0]: the string is never closed"},
        // Columns count characters: "é" is two bytes and one column.
        {"{\"é\": x}", "d.json:1:7: é: unexpected 'x'; expected a value"},
        // A byte-order mark is skipped: places and the duplicate check work as without it.
        {"\xEF\xBB\xBF{\"a\": 1,\n\"a\": 2}", "d.json:2:1: the key \"a\" appears twice"},
        {"\xEF\xBB\xBF{\"a\": }", "d.json:1:7: a: unexpected '}'; expected a value"},
        {"{\"odd key\": [x]}", "d.json:1:14: [\"odd key\"][0]: unexpected 'x'; expected a value"},
        {std::string(300, '[') + std::string(300, ']'), "d.json:1:257: " +
                                                            [] {
                                                                // 256 levels are allowed, so the bracket in column
                                                                // 257 is the first one too many. The 256 lists
                                                                // around it are each at their first element.
                                                                std::string path;
                                                                for (int i = 0; i < 256; ++i) path += "[0]";
                                                                return path;
                                                            }() +
                                                            ": nested deeper than 256 levels of lists and objects"},
    };
    for (const auto& c : cases) EXPECT_EQ(rejection(c.text), c.message) << c.text;
}

TEST(JsonReaderTest, DeepNestingIsRejectedWithoutExhaustingTheStack) {
    // Far beyond any stack a recursive reader could use.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    EXPECT_NE(rejection(deep).find("nested deeper than 256 levels"), std::string::npos);
    // These objects are never closed, so the depth limit must be reported long before the end of
    // the text is reached.
    const std::string objects = [] {
        std::string s;
        for (int i = 0; i < 200'000; ++i) s += "{\"a\":";
        return s;
    }();
    EXPECT_NE(rejection(objects).find("nested deeper than 256 levels"), std::string::npos);
}

// A place is the same whatever was asked before it: in text order (which counts a line's columns on from the last
// place), backwards, across lines and at random, in characters after any byte-order mark.
TEST(JsonReaderTest, PlacesAreTheSameInWhateverOrderTheyAreAsked) {
    // Characters of two, three and four bytes make columns differ from byte offsets, and the empty
    // third line gives a line with no characters of its own.
    const std::string body =
        "[\"\xC3\xA9t\xC3\xA9\", 1, \"\xF0\x9F\x98\x80\", 2,\n 3, \"\xE2\x82\xAC\", 4,\n\n  [5, \"x\"]]";
    // The mark is put in front of the body only here, so the offsets passed to placeAt count from
    // the first byte after it.
    const JsonDocument d("d.json", "\xEF\xBB\xBF" + body);
    // Recounts from the start on every call, so it has no remembered place to get wrong. Bytes of
    // the form 10xxxxxx continue a character and add no column: offset 4, the "t" after the
    // two-byte "é", is column 4.
    const auto expected = [&](std::size_t offset) {
        foundation::TextPlace place;
        for (std::size_t i = 0; i < offset; ++i) {
            if (body[i] == '\n') {
                ++place.line;
                place.column = 1;
            } else if ((static_cast<unsigned char>(body[i]) & 0xC0) != 0x80) {
                ++place.column;
            }
        }
        return place;
    };
    std::vector<std::size_t> offsets;
    // Keeps only offsets where a character starts, plus the end of the text, which is a valid
    // place to ask for.
    for (std::size_t i = 0; i <= body.size(); ++i)
        if ((static_cast<unsigned char>(body[i < body.size() ? i : 0]) & 0xC0) != 0x80 || i == body.size())
            offsets.push_back(i);
    // Going forwards and then backwards asks for the end twice in a row, which covers a repeated
    // offset. The fixed seed makes the random part the same on each run.
    std::vector<std::size_t> order = offsets;
    order.insert(order.end(), offsets.rbegin(), offsets.rend());
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) order.push_back(offsets[random() % offsets.size()]);
    for (const auto offset : order) {
        const auto place = d.placeAt(offset), want = expected(offset);
        ASSERT_EQ(std::pair(place.line, place.column), std::pair(want.line, want.column)) << "offset " << offset;
    }
    // The places of values, as a reader asks for them.
    const auto list = d.root();
    using Place = std::pair<std::size_t, std::size_t>;
    const auto at = [](const JsonValue& v) { return Place(v.place().line, v.place().column); };
    EXPECT_EQ(at(list.element(5)), Place(2, 5));
    EXPECT_EQ(at(list.element(2)), Place(1, 12));
    EXPECT_EQ(at(list.element(0)), Place(1, 2));
    EXPECT_EQ(at(list.element(7).element(1)), Place(4, 7));
}

TEST(JsonReaderTest, TypedAccessReadsValuesAndNamesTheirPlaceWhenWrong) {
    const JsonDocument d("d.json",
                         "{\"n\": -12.5e1, \"i\": 42, \"s\": \"a\\n\\u00e9\\ud83d\\ude00\", \"b\": false,\n"
                         " \"list\": [1, [2, 3], {\"k\": null}], \"tiny\": 1e-400, \"big\": 18446744073709551615}");
    const auto root = d.root();
    EXPECT_EQ(root.find("n")->number(), -125);
    EXPECT_EQ(root.find("i")->integer(), 42);
    EXPECT_EQ(root.find("s")->string(), "a\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_FALSE(root.find("b")->boolean());
    // A number too small to represent reads as 0, whereas one too large is rejected when the text
    // is parsed.
    EXPECT_EQ(root.find("tiny")->number(), 0);
    // This is the largest 64-bit unsigned value. Going through a double would round it up to 2^64,
    // so it has to be read as an integer.
    EXPECT_EQ(root.find("big")->unsignedInteger(), 18446744073709551615u);
    EXPECT_FALSE(root.has("missing"));
    const auto list = *root.find("list");
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(root.size(), 7u);
    std::vector<JsonValue::Kind> kinds;
    for (auto e : list.elements()) kinds.push_back(e.kind());
    EXPECT_EQ(kinds, (std::vector{JsonValue::Kind::Number, JsonValue::Kind::Array, JsonValue::Kind::Object}));
    EXPECT_EQ(list.element(1).element(1).number(), 3);
    EXPECT_EQ(list.element(2).find("k")->kind(), JsonValue::Kind::Null);
    // Members come in the order of the text, not sorted by key.
    std::vector<std::string> keys;
    for (const auto& m : root.members()) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"n", "i", "s", "b", "list", "tiny", "big"}));

    // The read is wrapped in a function so that it throws inside the try block below and not while
    // the table is built.
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // A type error quotes the value as written, escapes included, while choice() shows the decoded
    // string with a real line break. Whole numbers are judged by their form: -12.5e1 equals -125
    // and is still refused.
    const Case cases[] = {
        {[&] { (void)root.find("s")->number(); },
         "d.json:1:30: s: must be a number, not the string \"a\\n\\u00e9\\ud83d\\ude00\""},
        {[&] { (void)root.find("n")->integer(); }, "d.json:1:7: n: must be a whole number, not -12.5e1"},
        {[&] { (void)root.find("n")->unsignedInteger(); },
         "d.json:1:7: n: must be a whole number of 0 or more, not -12.5e1"},
        {[&] { (void)list.element(2).find("k")->boolean(); },
         "d.json:2:28: list[2].k: must be true or false, not null"},
        {[&] { (void)list.element(1).string(); }, "d.json:2:14: list[1]: must be a string, not a list"},
        {[&] { list.element(2).expectArray(); }, "d.json:2:22: list[2]: must be a list, not an object"},
        {[&] { (void)list.element(3); }, "d.json:2:10: list: has no element 3"},
        {[&] {
             // The place here is that of the key, column 52, where a wrong type gives the place of
             // the value.
             root.onlyKeys({"n", "i", "s", "b", "list", "tiny"}, "the test");
         },
         "d.json:2:52: unknown key \"big\" in the test (known: n, i, s, b, list, tiny)"},
        {[&] {
             (void)root.find("s")->choice({"x", "y"});
         },
         "d.json:1:30: s: must be one of \"x\", \"y\", not \"a\n\xC3\xA9\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "accepted, expected " << c.message;
        } catch (const JsonError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(JsonReaderTest, WholeFileReadIsBoundedAndReadsOnlyRegularFiles) {
    sim::TemporaryFolder folder;
    const auto file = folder.path() / "f.json";
    { std::ofstream(file) << "[1, 2]"; }
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        std::size_t limit;
        std::string error;
    };
    // The file holds six bytes, so a limit of 6 just admits it and 5 does not. The message gives
    // the limit in whole MiB, which makes 5 bytes 0.
    const Case cases[] = {
        {file, 6, ""},
        {file, 5, "it is larger than 0 MiB"},
        {folder.path(), 100, "it is a folder"},
        {fifo, 100, "it is not a regular file"},  // refused at once, not waited on for a writer
        {"/dev/zero", 100, "it is not a regular file"},
        {folder.path() / "none", 100, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto read = foundation::readWholeFile(c.path, c.limit);
        EXPECT_EQ(read.error, c.error) << c.path;
        if (c.error.empty()) {
            EXPECT_EQ(read.text, "[1, 2]");
        }
    }
    // The same reading through fromFile: the error arrives as a JsonError that starts with the
    // path and has no line or column, since no text was read.
    EXPECT_EQ(JsonDocument::fromFile(file, 100).root().size(), 2u);
    try {
        (void)JsonDocument::fromFile(fifo, 100);
        ADD_FAILURE() << "read a FIFO";
    } catch (const JsonError& e) {
        EXPECT_EQ(std::string(e.what()), fifo.string() + ": cannot read it: it is not a regular file");
    }
}

}  // namespace
