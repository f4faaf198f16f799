#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using foundation::URL;

namespace {

TEST(URL, AcceptsWellFormedTextAsWritten) {
    struct Case {
        std::string text, scheme;
    };
    // The last case shows that a scheme may hold digits, '+', '-' and '.' after its first letter,
    // and that nothing need follow the colon.
    for (const Case& c : {Case{"tel://555%200123", "tel"}, Case{"http://example.com:80/a/b?q=1&r=(2)#top", "http"},
                          Case{"file:///tmp/x.caf", "file"}, Case{"mailto:someone@example.com", "mailto"},
                          Case{"x-app+v1.2:", "x-app+v1.2"}}) {
        auto url = URL::URLWithString(c.text);
        ASSERT_NE(url, nullptr) << c.text;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
    }
}

TEST(URL, RejectsTextThatIsNotAURL) {
    // A '%' needs two hex digits after it, so both a cut-off "%2" and "%zz" fail; one '#' may
    // start a fragment, but a second is refused.
    for (const std::string text : {"", "5550123", "://x", "1tel:5", "tel//5550123", "tel://555 0123", "tel://555\t0123",
                                   "tel://555\n", "tel://55%2", "tel://55%zz", "http://x/\xC3\xA4", "tel://<5>",
                                   "http://x/a\"b", "http://x/a#b#c", "http://x/a\\b", "http://x/{a}"}) {
        EXPECT_EQ(URL::URLWithString(text), nullptr) << text;
    }
}

TEST(URL, FileURLsEncodeThePathAndGiveItBack) {
    // Left as they are, '#' and '?' would end the path and start a fragment or query; the two-byte
    // letter becomes two escapes, %C3%A4.
    const std::filesystem::path path = "/tmp/some dir/sound \xC3\xA4#1?.caf";
    auto url = URL::fileURLWithPath(path);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->absoluteString(), "file:///tmp/some%20dir/sound%20%C3%A4%231%3F.caf");
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), path);
    EXPECT_NE(URL::URLWithString(url->absoluteString()), nullptr) << "a file URL must itself be valid URL text";

    auto relative = URL::fileURLWithPath("sounds/beep.caf");
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->path(), std::filesystem::current_path() / "sounds/beep.caf");

    // The scheme matches in either case, and the path leaves out host, query and fragment.
    auto hosted = URL::URLWithString("FILE://localhost/a%20b.caf?x#y");
    ASSERT_NE(hosted, nullptr);
    EXPECT_TRUE(hosted->isFileURL());
    EXPECT_EQ(hosted->path(), "/a b.caf");
    EXPECT_FALSE(URL::URLWithString("tel://5550123")->isFileURL());
}

TEST(URL, TelephoneNumbersAreEncodedIntoAValidURL) {
    struct Case {
        std::string number, encoded;
    };
    // Escapes are made per byte, and '_' and '~' are escaped too, though generic URIs allow them
    // bare.
    for (const Case& c : {Case{"555 0123", "555%200123"}, Case{"+1 (555) 555-0123", "+1%20(555)%20555-0123"},
                          Case{"*31#", "*31%23"}, Case{"100%", "100%25"}, Case{"\xC3\xA9", "%C3%A9"},
                          Case{"1.2_3~4!$&'*,;=:@/", "1.2%5F3%7E4%21%24%26%27*%2C%3B%3D%3A%40%2F"},
                          Case{"[1]?", "%5B1%5D%3F"}, Case{"55\n\x7f", "55%0A%7F"}, Case{"", ""}}) {
        const auto encoded = foundation::percentEncodeForTelephoneURI(c.number);
        EXPECT_EQ(encoded, c.encoded) << c.number;
        EXPECT_NE(URL::URLWithString("tel://" + encoded), nullptr) << c.number;
    }
}

// Read back by the generic URI grammar, a telephone URL holds the whole number as its authority: no
// user, host, port, path, query or fragment made out of the number's characters.
TEST(URL, ATelephoneURLReadBackHoldsTheWholeNumberAndNothingElse) {
    // RFC 3986, appendix B.
    const std::regex uri(R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)");
    // Decodes in one pass without rescanning its output: the number "%41" travels as "%2541" and
    // comes back as "%41", not "A".
    const auto decode = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        return out;
    };
    for (const std::string number : {"123/456", "112@host:8080/x", "555;ext=12", "1,2,3", "*#06#", "+1 (555) 555-0123",
                                     "5550123?call=1", "[::1]", "%41", "Grüße 5", "0800 FLOWERS", "12.34-56"}) {
        SCOPED_TRACE(number);
        const auto url = URL::URLWithString("tel://" + foundation::percentEncodeForTelephoneURI(number));
        ASSERT_NE(url, nullptr);
        // The matches point into the URL's own string, so url must outlive them.
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(url->absoluteString(), parts, uri));
        EXPECT_EQ(parts[2], "tel");
        const std::string authority = parts[4];
        EXPECT_EQ(authority.find_first_of("@:"), std::string::npos) << "read as a user or a port: " << authority;
        // The path group always takes part in a match, so it is compared with empty text; query
        // and fragment are optional groups, where even a bare '?' or '#' would count as matched.
        EXPECT_EQ(parts[5], "") << "read as a path";
        EXPECT_FALSE(parts[6].matched) << "read as a query";
        EXPECT_FALSE(parts[8].matched) << "read as a fragment";
        EXPECT_EQ(decode(authority), number);
    }
}

}  // namespace
