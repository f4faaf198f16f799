// Where the desktop keeps the settings store and finds the address book.
#include "devices/desktop/Folders.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(FoldersTest, FollowTheXdgBaseDirectories) {
    // The third case sets XDG_CONFIG_HOME to "relative" and still expects
    // /home/ann/.config/trelvo, the same as HOME alone: a path that is not absolute counts as
    // unset.
    struct Case {
        std::map<std::string, std::string> env;
        const char *state, *contacts;  // nullptr: an error that names --state-dir
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.config/trelvo", "/home/ann/.local/share/trelvo/contacts.vcf"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}},
         "/cfg/trelvo",
         "/data/trelvo/contacts.vcf"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "relative"}},
         "/home/ann/.config/trelvo",
         "/home/ann/.local/share/trelvo/contacts.vcf"},
        {{}, nullptr, nullptr},
    };
    for (auto& c : cases) {
        // Looks names up in the case's map instead of the process environment, so the machine's
        // own HOME cannot change the outcome; a name not in the map reads as unset.
        const desktop::Environment env = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        };
        if (c.state) {
            EXPECT_EQ(desktop::stateFolder(env), c.state);
            EXPECT_EQ(desktop::contactsFile(env), c.contacts);
        } else {
            try {
                (void)desktop::stateFolder(env);
                // Reached only if stateFolder returned normally; it records a failure without
                // throwing, so the handler below is not entered.
                ADD_FAILURE() << "no folder without HOME";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("--state-dir"), std::string::npos);
            }
        }
    }
}

}  // namespace
