#include "cli/ScenarioReader.h"

#include <cmath>

namespace cli {
namespace {

std::string describe(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::string: return "the string " + v.dump();
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "a list";
        default: return v.dump();
    }
}

// nlohmann's message carries its own "at line L, column C: " prefix; keep what follows.
std::string syntaxMessage(const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    const auto column = what.find("column ");
    const auto colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) return what.substr(colon + 2);
    const auto bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

nlohmann::json parseOrThrow(const std::filesystem::path& file, const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts the characters read, the offending one included.
        const auto offset = e.byte == 0 ? 0 : e.byte - 1;
        throw ScenarioError(placedMessage(file, placeAt(text, offset), "not valid JSON: " + syntaxMessage(e)));
    }
}

}  // namespace

std::string placedMessage(const std::filesystem::path& file, Place place, const std::string& message) {
    return file.string() + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + message;
}

Document::Document(std::filesystem::path f, std::string t)
    : file(std::move(f)), text(std::move(t)), root(parseOrThrow(file, text)), map(text) {
    if (auto duplicate = map.duplicateKey()) {
        const auto name = duplicate->substr(duplicate->rfind('/') + 1);
        throw ScenarioError(placedMessage(file, map.keyPlace(*duplicate), "the key \"" + name + "\" appears twice"));
    }
}

Node::Node(const Document& document, const nlohmann::json& value, std::string pointer, std::string path)
    : document_(document), value_(value), pointer_(std::move(pointer)), path_(std::move(path)) {}

void Node::fail(const std::string& message) const {
    throw ScenarioError(placedMessage(document_.file, place(), path_.empty() ? message : path_ + " " + message));
}

Node Node::member(const std::string& key) const {
    return Node(document_, value_.at(key), pointerStep(pointer_, key), path_.empty() ? key : path_ + "." + key);
}

Node Node::element(std::size_t index) const {
    return Node(document_, value_.at(index), pointerStep(pointer_, index), path_ + "[" + std::to_string(index) + "]");
}

void Node::onlyKeys(std::initializer_list<const char*> keys) const {
    expectObject();
    for (auto& [key, value] : value_.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (known) continue;
        std::string list;
        for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
        const auto where = path_.empty() ? std::string("the scenario") : path_;
        throw ScenarioError(placedMessage(document_.file, document_.map.keyPlace(pointerStep(pointer_, key)),
                                          "unknown key \"" + key + "\" in " + where + " (known: " + list + ")"));
    }
}

void Node::expectObject() const {
    if (!value_.is_object()) fail("must be an object, not " + describe(value_));
}

void Node::expectArray() const {
    if (!value_.is_array()) fail("must be a list, not " + describe(value_));
}

double Node::number() const {
    if (!value_.is_number()) fail("must be a number, not " + describe(value_));
    const double v = value_.get<double>();
    if (!std::isfinite(v)) fail("must be a finite number");
    return v;
}

double Node::positive() const {
    const double v = number();
    if (!(v > 0)) fail("must be greater than 0, not " + value_.dump());
    return v;
}

double Node::nonNegative() const {
    const double v = number();
    if (v < 0) fail("must not be negative, not " + value_.dump());
    return v;
}

std::uint64_t Node::unsignedInteger() const {
    // nlohmann keeps a whole number written without a minus sign as unsigned.
    if (!value_.is_number_unsigned()) fail("must be a whole number of 0 or more, not " + describe(value_));
    return value_.get<std::uint64_t>();
}

device::Nanos Node::time() const {
    const double seconds = nonNegative();
    if (seconds > 1e9) fail("is too far in the future");
    return device::fromSeconds(seconds);
}

bool Node::boolean() const {
    if (!value_.is_boolean()) fail("must be true or false, not " + describe(value_));
    return value_.get<bool>();
}

std::string Node::string() const {
    if (!value_.is_string()) fail("must be a string, not " + describe(value_));
    return value_.get<std::string>();
}

std::string Node::choice(std::initializer_list<const char*> choices) const {
    const auto s = string();
    std::string list;
    for (const char* c : choices) {
        if (s == c) return s;
        list += std::string(list.empty() ? "\"" : ", \"") + c + "\"";
    }
    fail("must be one of " + list + ", not \"" + s + "\"");
}

}  // namespace cli
