#pragma once
// Checked JSON: one reader for every JSON file the program reads (layouts, scenarios, the settings store,
// the Info file). A document is parsed once, without recursion, into a compact table of where each value
// stands in the text; values are read from the text when asked for, with their JSON type checked.
//
// Every rejection is a JsonError whose message has one form:
//   "file:line:column: path: message"   (path is the value's place, "actions[3].at"; left out at the root)
// with the file as given, the line and column from 1 and the column counted in characters (not bytes).
// Syntax errors, numbers beyond the range of a double, nesting deeper than kMaxDepth and a member name
// that repeats within its object are rejected by the parse. A leading UTF-8 byte-order mark is skipped;
// places are counted after it.
//
// A JsonValue is a small handle into its document; the document must outlive it. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TextPlace {
    std::size_t line = 1, column = 1;
};

// "file:line:column: path: message" (": path" only when the path is not empty).
std::string placedMessage(const std::string& file, TextPlace place, const std::string& path,
                          const std::string& message);

class JsonValue;

class JsonDocument {
public:
    static constexpr std::size_t kMaxDepth = 256;

    // Parses `text`; `file` names it in messages. Throws JsonError.
    JsonDocument(std::string file, std::string text);
    // Reads a whole regular file of at most `limit` bytes and parses it; an unreadable file is a JsonError
    // "file: cannot read it: why".
    static JsonDocument fromFile(const std::filesystem::path& path, std::size_t limit);

    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    ~JsonDocument();

    JsonValue root() const;
    const std::string& file() const { return file_; }
    // The text after any byte-order mark.
    std::string_view text() const;
    TextPlace placeAt(std::size_t offset) const;

private:
    friend class JsonValue;
    struct Node {
        std::uint32_t offset;  // of the value's first character in text()
        std::uint32_t end;     // index one past the last node of the value's subtree
    };
    struct Nodes;
    class Parser;

    const Node& node(std::uint32_t index) const;
    std::uint32_t nodeCount() const;
    std::string pathOf(std::uint32_t index) const;

    std::string file_;
    std::string text_;
    std::size_t start_ = 0;  // past the byte-order mark
    std::unique_ptr<Nodes> nodes_;
    mutable std::vector<std::uint32_t> lineStarts_;  // built on the first placeAt
    // The last place worked out: a later place on its line counts its column on from there, so reading the
    // places of many values in text order (a one-line file's actions) costs the text's length, not its square.
    mutable std::size_t lastOffset_ = 0;
    mutable TextPlace lastPlace_;
};

// A name and its value in an object.
struct JsonMember;

class JsonValue {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    JsonValue(const JsonDocument& document, std::uint32_t index) : document_(&document), index_(index) {}

    Kind kind() const;
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isRoot() const { return index_ == 0; }
    // "the string \"x\"", "an object", "a list", "true", "12.5" ... for messages.
    std::string describe() const;
    // A number, string or literal as written in the text; of a list or object, its opening bracket.
    std::string_view source() const;

    const JsonDocument& document() const { return *document_; }
    std::string path() const { return document_->pathOf(index_); }
    TextPlace place() const;
    // A JsonError at this value: "file:line:column: path: message".
    [[noreturn]] void fail(const std::string& message) const;

    // Objects. Members come in the order written.
    std::optional<JsonValue> find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key).has_value(); }
    std::vector<JsonMember> members() const;
    // Rejects the first member whose name is not listed, at the name: "unknown key \"k\" in `what` (known: ...)"
    // ("in `what`" left out when `what` is empty).
    void onlyKeys(std::initializer_list<std::string_view> keys, const std::string& what = "") const;

    // Arrays (size also counts an object's members). Stepping through elements() is linear; element(i) is O(i).
    std::size_t size() const;
    JsonValue element(std::size_t index) const;
    class Elements;
    Elements elements() const;

    // Typed access: each fails at this value when the type is wrong ("must be a number, not the string \"60\"").
    void expectObject() const;
    void expectArray() const;
    double number() const;
    std::int64_t integer() const;  // written without a fraction or exponent
    std::uint64_t unsignedInteger() const;
    bool boolean() const;
    std::string string() const;
    // One of `choices`.
    std::string choice(std::initializer_list<std::string_view> choices) const;

private:
    friend class JsonDocument;
    const JsonDocument::Node& node() const { return document_->node(index_); }
    char first() const;

    const JsonDocument* document_;
    std::uint32_t index_;
};

struct JsonMember {
    std::string key;
    JsonValue name;  // the member name in the text (its place, and its path is the member's)
    JsonValue value;
};

class JsonValue::Elements {
public:
    class iterator {
    public:
        iterator(const JsonDocument& d, std::uint32_t i) : document_(&d), index_(i) {}
        JsonValue operator*() const { return JsonValue(*document_, index_); }
        iterator& operator++() {
            index_ = document_->node(index_).end;
            return *this;
        }
        bool operator!=(const iterator& other) const { return index_ != other.index_; }

    private:
        const JsonDocument* document_;
        std::uint32_t index_;
    };
    iterator begin() const { return {*document_, first_}; }
    iterator end() const { return {*document_, end_}; }

private:
    friend class JsonValue;
    Elements(const JsonDocument& d, std::uint32_t first, std::uint32_t end) : document_(&d), first_(first), end_(end) {}
    const JsonDocument* document_;
    std::uint32_t first_, end_;
};

}  // namespace foundation
