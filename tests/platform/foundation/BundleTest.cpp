/*
 * Pins down when a session's resource folder is chosen: the main bundle exists only while a phone
 * does and keeps the root found at its start, while Bundle::ofThisProgram() follows the
 * environment variable at each call.
 */
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "support/SimPhone.h"

namespace {

using foundation::Bundle;

// Sets an environment variable for a scope, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The value is copied because setenv may invalidate what getenv returned. If the variable
        // was unset, old_ stays empty and the destructor removes the variable again; one set to an
        // empty string is restored as such.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(BundleTest, TheMainBundleIsTheSessionsLookedUpWhenItStarts) {
    EXPECT_THROW(Bundle::mainBundle(), std::logic_error);
    const auto resources = Bundle::ofThisProgram().root();
    const auto elsewhere = std::filesystem::path("/nonexistent-resources");
    {
        testing_support::SimPhone phone;
        EXPECT_EQ(Bundle::mainBundle().root(), resources);
        EXPECT_TRUE(Bundle::mainBundle().pathForResource("Info", "json"));
        const ScopedVariable moved("TRELVO_RESOURCES", elsewhere.string());
        EXPECT_EQ(Bundle::mainBundle().root(), resources) << "looked up once, when the session started";
        EXPECT_EQ(Bundle::ofThisProgram().root(), elsewhere);
    }
    EXPECT_THROW(Bundle::mainBundle(), std::logic_error);

    // Set before the phone is built, so this session starts with the other folder.
    const ScopedVariable moved("TRELVO_RESOURCES", elsewhere.string());
    testing_support::SimPhone next;
    EXPECT_EQ(Bundle::mainBundle().root(), elsewhere);
    EXPECT_FALSE(Bundle::mainBundle().pathForResource("Info", "json"));
}

}  // namespace
