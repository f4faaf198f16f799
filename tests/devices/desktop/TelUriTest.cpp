// The app's "tel://N" handed to the desktop as the standard tel: URI of the same number.
#include "devices/desktop/TelUri.h"

#include <gtest/gtest.h>

namespace {

TEST(TelUriTest, GivesTheStandardFormOfTheSameNumber) {
    struct Case {
        const char* url;
        const char* uri;  // nullptr: none
    } cases[] = {
        {"tel://5550123", "tel:5550123"},
        {"tel://+1 (555) 555-0123", "tel:+1(555)555-0123"},
        {"TEL://555.0123", "tel:555.0123"},
        {"tel:+44 20 7946 0958", "tel:+442079460958"},
        {"tel://555*12#", "tel:555*12#"},
        {"tel://555/0123", "tel:555%2F0123"},  // kept, but as one value
        {"tel://555&rm -rf", "tel:555%26rm-rf"},
        {"tel://", nullptr},
        {"tel://  ", nullptr},
        {"tel://N/A", nullptr},
        {"https://example.org/5550123", nullptr},
    };
    for (auto& c : cases) {
        const auto uri = desktop::standardTelUri(c.url);
        if (c.uri) {
            ASSERT_TRUE(uri) << c.url;
            EXPECT_EQ(*uri, c.uri) << c.url;
        } else {
            EXPECT_FALSE(uri) << c.url << " -> " << uri.value_or("");
        }
    }
}

}  // namespace
