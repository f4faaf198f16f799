#include "devices/web/WebConventions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace web {

std::optional<device::Acceleration> appAcceleration(std::optional<double> x, std::optional<double> y,
                                                    std::optional<double> z, MotionSign sign) {
    if (!x || !y || !z || !std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*z)) return std::nullopt;
    const double k = (sign == MotionSign::Standard ? -1.0 : 1.0) / kStandardGravity;
    return device::Acceleration{*x * k, *y * k, *z * k};
}

MotionSign motionSignFromSetting(const std::string& text) {
    return text == "flipped" ? MotionSign::Flipped : MotionSign::Standard;
}

const char* settingOfMotionSign(MotionSign sign) { return sign == MotionSign::Flipped ? "flipped" : "standard"; }

device::LocationFix locationFix(const BrowserPosition& p, device::Nanos timestamp) {
    auto valid = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v >= 0; };
    device::LocationFix fix;
    fix.latitude = p.latitude;
    fix.longitude = p.longitude;
    fix.altitude = p.altitude && std::isfinite(*p.altitude) ? *p.altitude : 0;
    fix.horizontalAccuracy = valid(p.accuracy) ? *p.accuracy : -1;
    fix.verticalAccuracy = valid(p.altitudeAccuracy) ? *p.altitudeAccuracy : -1;
    fix.speed = valid(p.speed) ? *p.speed : -1;
    fix.timestamp = timestamp;
    return fix;
}

SmsStyle smsStyleForUserAgent(const std::string& userAgent) {
    for (const char* apple : {"iPhone", "iPad", "iPod"})
        if (userAgent.find(apple) != std::string::npos) return SmsStyle::Ampersand;
    return SmsStyle::Query;
}

namespace {

std::string percentEncode(const std::string& text, bool keepLeadingPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            (c == '+' && i == 0 && keepLeadingPlus)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string smsLink(const std::vector<std::string>& recipients, const std::string& body, SmsStyle style) {
    std::string link = "sms:";
    for (std::size_t i = 0; i < recipients.size(); ++i) link += (i ? "," : "") + percentEncode(recipients[i], true);
    if (!body.empty()) link += (style == SmsStyle::Ampersand ? "&body=" : "?body=") + percentEncode(body, false);
    return link;
}

std::optional<std::string> browserURL(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == url) return std::nullopt;
    if (scheme == "tel") {
        std::string rest = url.substr(4);
        if (rest.starts_with("//")) rest.erase(0, 2);
        if (rest.empty()) return std::nullopt;
        return "tel:" + rest;
    }
    if (scheme == "sms" || scheme == "https" || scheme == "http" || scheme == "mailto") return url;
    return std::nullopt;
}

namespace {

std::string trimmed(const std::string& text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

device::Person pickedPerson(const std::vector<std::string>& names, const std::vector<std::string>& phones) {
    device::Person person;
    for (const auto& name : names)
        if (auto whole = trimmed(name); !whole.empty()) {
            person.firstName = std::move(whole);
            break;
        }
    for (const auto& phone : phones)
        if (auto number = trimmed(phone); !number.empty()) person.phones.push_back(std::move(number));
    return person;
}

}  // namespace web
