#include "devices/sim/Journal.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sim {
namespace {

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

nlohmann::json valueJson(const device::Notice::Value& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto d = std::get_if<double>(&value)) return *d;
    if (auto b = std::get_if<bool>(&value)) return *b;
    return std::get<std::vector<std::string>>(value);
}

}  // namespace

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
    json["t"] = std::round(entry.seconds() * 1e6) / 1e6;
    json["event"] = entry.event;
    for (auto& [key, value] : entry.fields) json[key] = valueJson(value);
    return json.dump();
}

}  // namespace sim
