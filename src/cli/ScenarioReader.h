#pragma once
// Reading a JSON document value by value, with every rejection naming the file, the line and column
// and the value's path ("actions[3].at").

#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/Scenario.h"
#include "cli/SourceMap.h"

namespace cli {

struct Document {
    std::filesystem::path file;
    std::string text;
    nlohmann::json root;
    SourceMap map;

    // Parses `text`; a syntax error or a repeated member name is a ScenarioError.
    Document(std::filesystem::path file, std::string text);
};

class Node {
public:
    Node(const Document& document, const nlohmann::json& value, std::string pointer, std::string path);

    const nlohmann::json& json() const { return value_; }
    const std::string& path() const { return path_; }
    Place place() const { return document_.map.valuePlace(pointer_); }

    [[noreturn]] void fail(const std::string& message) const;

    bool has(const std::string& key) const { return value_.is_object() && value_.contains(key); }
    Node member(const std::string& key) const;
    Node element(std::size_t index) const;

    // Rejects this object's first member whose name is not listed.
    void onlyKeys(std::initializer_list<const char*> keys) const;

    void expectObject() const;
    void expectArray() const;
    std::size_t size() const { return value_.size(); }

    double number() const;  // any finite number
    double positive() const;  // > 0
    double nonNegative() const;  // >= 0
    std::uint64_t unsignedInteger() const;
    device::Nanos time() const;  // seconds, >= 0, as nanoseconds
    bool boolean() const;
    std::string string() const;
    // One of `choices`.
    std::string choice(std::initializer_list<const char*> choices) const;

private:
    const Document& document_;
    const nlohmann::json& value_;
    std::string pointer_, path_;
};

}  // namespace cli
