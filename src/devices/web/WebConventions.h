#pragma once
// What the browser reports, turned into what the platform layer expects. Pure functions: no browser calls,
// so the native tests hold them to their cases.
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"

namespace web {

// Standard gravity, the browser's unit for acceleration is m/s^2.
constexpr double kStandardGravity = 9.80665;

// Which way round the engine reports gravity in devicemotion's accelerationIncludingGravity.
//  - Standard: the W3C convention, which Chromium (desktop and Android) and Firefox follow: a phone held
//    upright reads y = +9.81 m/s^2. The app's convention is the opposite (upright y = -1 g), so every axis
//    changes sign.
//  - Flipped: engines reported to give gravity the other way round (iPhone Safari, by published comparisons
//    of phones): upright reads y = -9.81, already the app's signs.
// The verdict does not depend on the sign (the sway bands are symmetric), but the guide's lean and the
// indicator's turn do; a user who sees them lean the wrong way switches the stored setting.
enum class MotionSign { Standard, Flipped };

// The reading in g in the app's convention. The browser quantizes readings to 0.1 m/s^2 (about 0.0102 g).
// A missing axis (null in the event: no permission, no sensor) reads as none at all.
std::optional<device::Acceleration> appAcceleration(std::optional<double> x, std::optional<double> y,
                                                    std::optional<double> z, MotionSign sign);

// The stored setting's text ("flipped" or anything else) and back.
MotionSign motionSignFromSetting(const std::string& text);
const char* settingOfMotionSign(MotionSign sign);

// A Geolocation position as a fix: absent accuracies (altitudeAccuracy is null without an altitude) and a
// null or non-finite speed become negative, the platform's "invalid".
struct BrowserPosition {
    double latitude = 0, longitude = 0;
    std::optional<double> altitude, accuracy, altitudeAccuracy, speed;
};
device::LocationFix locationFix(const BrowserPosition& position, device::Nanos timestamp);

// How the phone's messages app takes a prefilled body: iOS reads "sms:N&body=", everyone else (Android,
// and RFC 5724) "sms:N?body=".
enum class SmsStyle { Query, Ampersand };
SmsStyle smsStyleForUserAgent(const std::string& userAgent);

// The sms: link that opens the messages app with the recipients (comma-separated) and the body, each
// percent-encoded as UTF-8 (everything but unreserved characters; a '+' leading a number stays).
std::string smsLink(const std::vector<std::string>& recipients, const std::string& body, SmsStyle style);

// The platform's "tel://N" (and "tel:N") as the standard "tel:N" a browser hands to the dialler; other URLs
// unchanged, and nothing for a URL the browser should not open (javascript:, data:, file: ...).
std::optional<std::string> browserURL(const std::string& url);

// The person the browser's contact picker chose, from its lists of whole names and of numbers (the
// Contact Picker API splits no names). The first name there stands whole as the first name, so the app's
// "first last" label shows it as the picker did; blank entries are left out, so the person's first
// number is the first that holds anything.
device::Person pickedPerson(const std::vector<std::string>& names, const std::vector<std::string>& phones);

}  // namespace web
