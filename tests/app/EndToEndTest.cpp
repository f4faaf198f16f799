// The whole mission on the simulated phone: a first launch through setup, a swaying walk that fails, and
// the prepared message going out to the contact chosen at setup.
#include <gtest/gtest.h>

#include "support/AppHarness.h"

namespace {

using testing_support::AppHarness;
using testing_support::AppOptions;

TEST(EndToEnd, FirstLaunchSetupThenAFailedWalkTextsTheChosenContact) {
    AppOptions options;
    options.defaults = {};
    AppHarness app(options);
    app.device().setAddressBook({{"Ann", "Lee", {"+1 (555) 555-0123", "555 0100"}}});
    app.runUntil(2.6);  // the setup screen flips in at 2.0 s
    app.user().tap("addContact");
    app.runUntil(3.2);
    app.user().pick("Ann Lee");
    app.runUntil(3.8);
    app.user().tap("message");
    app.user().paste(" Ann, I am at the corner.");
    app.user().key("return");
    app.user().tap("done");
    app.runUntil(5.0);
    ASSERT_EQ(app.screen().contact, "15555550123");
    ASSERT_TRUE(app.screen().message);
    EXPECT_NE(app.screen().message->find("I am at the corner."), std::string::npos);

    // A walk of 1.3 m/s swaying far to both sides: graded 1 throughout, so the verdict fails.
    app.setSway(0.6);
    for (int s = 6; s <= 40; ++s) app.addFix(s, 1.3 * (s - 6), 1.3);
    app.tapStartAt(6.0);
    app.runUntil(40.0);
    const auto siren = app.entries("sound", "name", "sirenSound");
    ASSERT_EQ(siren.size(), 1u);
    const auto emergency = app.entries("present", "screen", "EnergencyViewController");
    ASSERT_EQ(emergency.size(), 1u);
    EXPECT_EQ(emergency[0].t, siren[0].t + device::kSecond);

    app.user().tap("sendSMS");
    app.runFor(1.0);
    app.user().composer("send");
    app.runFor(1.0);
    ASSERT_EQ(app.device().sentTexts().size(), 1u);
    EXPECT_EQ(app.device().sentTexts()[0].first, (std::vector<std::string>{"15555550123"}));
    EXPECT_EQ(app.device().sentTexts()[0].second, *app.screen().message);
    EXPECT_EQ(app.journal().last("log")->field("line"), "Message sent");
    app.user().tap("closeEmergency");
    app.runFor(1.0);
    EXPECT_EQ(app.screen().modalViewController(), nullptr);
}

}  // namespace
