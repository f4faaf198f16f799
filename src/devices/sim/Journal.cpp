#include "devices/sim/Journal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

namespace sim {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8Sequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(0);
    if (b < 0x80) return 1;
    std::size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if ((b == 0xE0 && byte(1) < 0xA0) || (b == 0xED && byte(1) > 0x9F) || (b == 0xF0 && byte(1) < 0x90) ||
        (b == 0xF4 && byte(1) > 0x8F))
        return 0;
    return length;
}

std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string valueText(const device::Notice::Value& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto d = std::get_if<double>(&value)) return numberText(*d);
    if (auto b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    std::string joined;
    for (auto& item : std::get<std::vector<std::string>>(value)) {
        if (!joined.empty()) joined += ", ";
        joined += item;
    }
    return joined;
}

// A whole number as an integer ("count":425, not 425.0); others as they are.
nlohmann::json numberJson(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return static_cast<std::int64_t>(v);
    return v;
}

nlohmann::json valueJson(const device::Notice::Value& value) {
    if (auto s = std::get_if<std::string>(&value)) return carried(*s);
    if (auto d = std::get_if<double>(&value)) return numberJson(*d);
    if (auto b = std::get_if<bool>(&value)) return *b;
    auto items = std::get<std::vector<std::string>>(value);
    for (auto& item : items) item = carried(item);
    return items;
}

}  // namespace

std::string carried(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::string_view rest = text;
    while (!rest.empty()) {
        if (const auto n = utf8Sequence(rest)) {
            out.append(rest.substr(0, n));
            rest.remove_prefix(n);
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(rest.front()));
        out += escaped;
        rest.remove_prefix(1);
    }
    return out;
}

std::string Entry::field(const std::string& name) const {
    for (auto& [key, value] : fields)
        if (key == name) return valueText(value);
    return {};
}

bool Entry::has(const std::string& name) const {
    for (auto& f : fields)
        if (f.first == name) return true;
    return false;
}

void Journal::add(Entry entry) {
    entries_.push_back(std::move(entry));
    if (listener_) listener_(entries_.back());
}

void Journal::forget(std::size_t count) {
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(count, entries_.size())));
}

void Journal::addNotice(device::Nanos t, const device::Notice& notice) {
    if (notice.event != "labelText") {
        add({t, notice.event, notice.fields});
        return;
    }
    std::string view, text;
    bool initial = false;
    for (auto& [key, value] : notice.fields) {
        if (key == "view") view = std::get<std::string>(value);
        if (key == "text") text = std::get<std::string>(value);
        if (key == "initial") initial = std::get<bool>(value);
    }
    if (view.empty()) return;
    if (view == distanceLabel_)
        readoutDistance_ = text;
    else if (view == speedLabel_)
        readoutSpeed_ = text;
    else
        return;
    if (initial) return;  // what the screen shows from the start: the copies begin with it
    Entry entry{t, "readouts", {{"distance", readoutDistance_}, {"speed", readoutSpeed_}}};
    if (!entries_.empty() && entries_.back().event == "readouts" && entries_.back().t == t)
        replaceLast(std::move(entry));
    else
        add(std::move(entry));
}

std::vector<Entry> Journal::all(const std::string& event) const {
    std::vector<Entry> out;
    for (auto& e : entries_)
        if (e.event == event) out.push_back(e);
    return out;
}

std::size_t Journal::count(const std::string& event) const {
    std::size_t n = 0;
    for (auto& e : entries_) n += e.event == event;
    return n;
}

std::optional<Entry> Journal::first(const std::string& event, device::Nanos from) const {
    for (auto& e : entries_)
        if (e.event == event && e.t >= from) return e;
    return std::nullopt;
}

std::optional<Entry> Journal::last(const std::string& event) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->event == event) return *it;
    return std::nullopt;
}

std::string formatText(const Entry& entry) {
    char time[32];
    std::snprintf(time, sizeof time, "%9.3f", entry.seconds());
    std::ostringstream out;
    out << time << "  " << entry.event;
    for (auto& [key, value] : entry.fields) {
        out << "  " << key << "=";
        if (std::holds_alternative<std::string>(value) || std::holds_alternative<std::vector<std::string>>(value))
            out << nlohmann::json(valueJson(value)).dump();  // quoted, with line breaks escaped
        else
            out << valueText(value);
    }
    return out.str();
}

std::string formatJson(const Entry& entry) {
    nlohmann::ordered_json json;
    json["t"] = numberJson(std::round(entry.seconds() * 1e6) / 1e6);
    json["event"] = entry.event;
    for (auto& [key, value] : entry.fields) json[key] = valueJson(value);
    return json.dump();
}

}  // namespace sim
