#include "platform/ui/LayoutNode.h"

#include <cstdint>

#include "platform/ui/LayoutLoader.h"

namespace ui::detail {

std::string describeJsonType(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "a boolean";
        default: return "a number";
    }
}

LayoutNode::LayoutNode(const nlohmann::json& object, std::string file, std::string place)
    : object_(object), file_(std::move(file)), place_(std::move(place)) {
    if (!object_.is_object()) failHere("expected an object, not " + describeJsonType(object_));
}

std::string LayoutNode::placeOf(const std::string& key) const { return place_.empty() ? key : place_ + "." + key; }

void LayoutNode::fail(const std::string& key, const std::string& message) const {
    throw LayoutError(file_ + ": " + placeOf(key) + ": " + message);
}

void LayoutNode::failHere(const std::string& message) const {
    throw LayoutError(file_ + ": " + (place_.empty() ? "" : place_ + ": ") + message);
}

const nlohmann::json* LayoutNode::value(const std::string& key) {
    const auto it = object_.find(key);
    if (it == object_.end()) return nullptr;
    read_.insert(key);
    return &*it;
}

std::optional<std::string> LayoutNode::string(const std::string& key) {
    const auto* v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(key, "expected a string, not " + describeJsonType(*v));
    return v->get<std::string>();
}

std::optional<double> LayoutNode::number(const std::string& key) {
    const auto* v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail(key, "expected a number, not " + describeJsonType(*v));
    return v->get<double>();
}

std::optional<int> LayoutNode::integer(const std::string& key) {
    const auto* v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) fail(key, "expected a whole number, not " + (v->is_number() ? v->dump() : describeJsonType(*v)));
    const auto n = v->get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) fail(key, "number out of range");
    return static_cast<int>(n);
}

std::optional<bool> LayoutNode::boolean(const std::string& key) {
    const auto* v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(key, "expected true or false, not " + describeJsonType(*v));
    return v->get<bool>();
}

std::optional<LayoutNode> LayoutNode::object(const std::string& key) {
    const auto* v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_object()) fail(key, "expected an object, not " + describeJsonType(*v));
    return LayoutNode(*v, file_, placeOf(key));
}

std::vector<LayoutNode> LayoutNode::objects(const std::string& key) {
    std::vector<LayoutNode> result;
    const auto* v = value(key);
    if (!v) return result;
    if (!v->is_array()) fail(key, "expected an array, not " + describeJsonType(*v));
    for (std::size_t i = 0; i < v->size(); ++i) result.emplace_back((*v)[i], file_, placeOf(key) + "[" + std::to_string(i) + "]");
    return result;
}

void LayoutNode::rejectUnreadKeys(const std::string& what) const {
    for (auto it = object_.begin(); it != object_.end(); ++it)
        if (!read_.count(it.key())) failHere("unknown key \"" + it.key() + "\"" + (what.empty() ? "" : " for " + what));
}

}  // namespace ui::detail
