// The browser device's conversions of what the browser reports: gravity's signs and units, positions with
// missing fields, and the links handed to the phone's dialler and messages app.
#include "devices/web/WebConventions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using web::MotionSign;

TEST(WebMotion, UprightPhoneReadsMinusOneGInTheAppsConventionOnEitherEngine) {
    // What Chromium's sensor emulation reports for an upright phone (quantized to 0.1 m/s^2), and the same
    // pose as the engines that report gravity the other way round.
    struct Case {
        double x, y, z;
        MotionSign sign;
    };
    for (const auto& c : {Case{0.7, 9.8, 0.1, MotionSign::Standard}, Case{-0.7, -9.8, -0.1, MotionSign::Flipped}}) {
        const auto g = web::appAcceleration(c.x, c.y, c.z, c.sign);
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->y, -9.8 / 9.80665, 1e-12);
        EXPECT_NEAR(g->x, -0.7 / 9.80665, 1e-12);  // a lean to the right keeps its side
        EXPECT_NEAR(g->z, -0.1 / 9.80665, 1e-12);
    }
}

TEST(WebMotion, MissingAxesGiveNoReadingRatherThanZero) {
    EXPECT_FALSE(web::appAcceleration(std::nullopt, 9.8, 0, MotionSign::Standard));
    EXPECT_FALSE(web::appAcceleration(0, std::nullopt, 0, MotionSign::Standard));
    EXPECT_FALSE(web::appAcceleration(0, 9.8, std::nullopt, MotionSign::Standard));
    EXPECT_FALSE(web::appAcceleration(0, std::nan(""), 0, MotionSign::Standard));
}

TEST(WebMotion, StoredSettingRoundTripsAndDefaultsToStandard) {
    for (auto sign : {MotionSign::Standard, MotionSign::Flipped})
        EXPECT_EQ(web::motionSignFromSetting(web::settingOfMotionSign(sign)), sign);
    EXPECT_EQ(web::motionSignFromSetting(""), MotionSign::Standard);
    EXPECT_EQ(web::motionSignFromSetting("garbage"), MotionSign::Standard);
}

TEST(WebLocation, AbsentOrNullFieldsBecomeInvalidNotZero) {
    web::BrowserPosition full{52.52, 13.405, 34.0, 5.0, 8.0, 1.4};
    const auto a = web::locationFix(full, 7);
    EXPECT_EQ(a.latitude, 52.52);
    EXPECT_EQ(a.longitude, 13.405);
    EXPECT_EQ(a.altitude, 34.0);
    EXPECT_EQ(a.horizontalAccuracy, 5.0);
    EXPECT_EQ(a.verticalAccuracy, 8.0);
    EXPECT_EQ(a.speed, 1.4);
    EXPECT_EQ(a.timestamp, 7);

    web::BrowserPosition sparse{52.52, 13.405, std::nullopt, 12.0, std::nullopt, std::nullopt};
    const auto b = web::locationFix(sparse, 0);
    EXPECT_EQ(b.horizontalAccuracy, 12.0);
    EXPECT_LT(b.verticalAccuracy, 0);
    EXPECT_LT(b.speed, 0);

    web::BrowserPosition standing{0, 0, 0.0, 3.0, 4.0, 0.0};  // zero speed is a valid reading
    EXPECT_EQ(web::locationFix(standing, 0).speed, 0.0);
}

TEST(WebLinks, SmsLinkEncodesBodyAndRecipientInEachPhonesForm) {
    struct Case {
        std::vector<std::string> to;
        std::string body;
        web::SmsStyle style;
        std::string link;
    };
    const Case cases[] = {
        {{"+15551234567"}, "Please pick me up", web::SmsStyle::Query, "sms:+15551234567?body=Please%20pick%20me%20up"},
        {{"+15551234567"},
         "Please pick me up",
         web::SmsStyle::Ampersand,
         "sms:+15551234567&body=Please%20pick%20me%20up"},
        {{"555 1234"}, "a&b=c?d#e+f", web::SmsStyle::Query, "sms:555%201234?body=a%26b%3Dc%3Fd%23e%2Bf"},
        {{"0170"}, "Grüße\n", web::SmsStyle::Query, "sms:0170?body=Gr%C3%BC%C3%9Fe%0A"},
        {{"1", "2"}, "", web::SmsStyle::Ampersand, "sms:1,2"},
    };
    for (const auto& c : cases) EXPECT_EQ(web::smsLink(c.to, c.body, c.style), c.link);
}

TEST(WebLinks, AppleUserAgentsTakeTheAmpersandForm) {
    EXPECT_EQ(web::smsStyleForUserAgent("Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15"),
              web::SmsStyle::Ampersand);
    EXPECT_EQ(web::smsStyleForUserAgent("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120"),
              web::SmsStyle::Query);
}

TEST(WebLinks, TelephoneURLsBecomeStandardTelAndUnsafeSchemesAreRefused) {
    EXPECT_EQ(web::browserURL("tel://5551234"), "tel:5551234");
    EXPECT_EQ(web::browserURL("tel:+49%20170"), "tel:+49%20170");
    EXPECT_EQ(web::browserURL("TEL://1"), "tel:1");
    EXPECT_EQ(web::browserURL("https://example.org/"), "https://example.org/");
    EXPECT_FALSE(web::browserURL("tel://"));
    EXPECT_FALSE(web::browserURL("javascript:alert(1)"));
    EXPECT_FALSE(web::browserURL("file:///etc/passwd"));
    EXPECT_FALSE(web::browserURL("no-scheme"));
}

TEST(WebContacts, ThePickersWholeNameIsTheFirstNameAndBlankEntriesAreLeftOut) {
    struct Case {
        std::vector<std::string> names, phones;
        std::optional<std::string> firstName;
        std::vector<std::string> kept;
    };
    for (const auto& c :
         {Case{{"Ann Lee", "Annie"}, {"+41 79 555 01 23", "044 555"}, "Ann Lee", {"+41 79 555 01 23", "044 555"}},
          Case{{"", "  Bob Ray "}, {" ", "", " 555-CALL\t"}, "Bob Ray", {"555-CALL"}},
          Case{{}, {"555 1"}, std::nullopt, {"555 1"}}, Case{{" "}, {}, std::nullopt, {}}}) {
        const auto person = web::pickedPerson(c.names, c.phones);
        EXPECT_EQ(person.firstName, c.firstName);
        EXPECT_EQ(person.lastName, std::nullopt);
        EXPECT_EQ(person.phones, c.kept);
    }
}

}  // namespace
