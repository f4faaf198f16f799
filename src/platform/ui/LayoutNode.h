#pragma once
// One JSON object of a layout file, read key by key. Every getter checks the value's JSON type and
// throws LayoutError naming the file and the key's place ("ViewController.json: children[2].font.size:
// expected a number, not a string"). The object remembers what was read, so a key nobody asked for
// can be reported as unknown.
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui::detail {

class LayoutNode {
public:
    // `place` is the object's place in the file ("" for the root).
    LayoutNode(const nlohmann::json& object, std::string file, std::string place);

    bool has(const std::string& key) const { return object_.contains(key); }
    std::optional<std::string> string(const std::string& key);
    std::optional<double> number(const std::string& key);
    std::optional<int> integer(const std::string& key);
    std::optional<bool> boolean(const std::string& key);
    std::optional<LayoutNode> object(const std::string& key);
    // The objects of an array (empty when the key is absent).
    std::vector<LayoutNode> objects(const std::string& key);
    // The raw value, for values of more than one JSON type; marks the key as read.
    const nlohmann::json* value(const std::string& key);

    // Throws for the first key that was never read.
    void rejectUnreadKeys(const std::string& what) const;

    // The place of `key` in this object, and an error there.
    std::string placeOf(const std::string& key) const;
    [[noreturn]] void fail(const std::string& key, const std::string& message) const;
    [[noreturn]] void failHere(const std::string& message) const;

    const std::string& file() const { return file_; }
    const std::string& place() const { return place_; }

private:
    const nlohmann::json& object_;
    std::string file_, place_;
    std::set<std::string> read_;
};

// "a string", "an array" ... for messages.
std::string describeJsonType(const nlohmann::json& value);

}  // namespace ui::detail
