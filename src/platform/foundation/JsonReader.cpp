#include "platform/foundation/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "platform/foundation/WholeFile.h"

namespace foundation {

// Nodes in blocks of fixed size: no copying and no doubling slack as a large document grows.
struct JsonDocument::Nodes {
    static constexpr std::uint32_t kShift = 14, kBlock = 1u << kShift;
    std::vector<std::unique_ptr<Node[]>> blocks;
    std::uint32_t count = 0;

    std::uint32_t push(Node n) {
        if ((count & (kBlock - 1)) == 0) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
            blocks.push_back(std::make_unique_for_overwrite<Node[]>(kBlock));
#else  // the browser build's standard library
            blocks.push_back(std::make_unique<Node[]>(kBlock));
#endif
        }
        blocks.back()[count & (kBlock - 1)] = n;
        return count++;
    }
    Node& operator[](std::uint32_t i) { return blocks[i >> kShift][i & (kBlock - 1)]; }
    const Node& operator[](std::uint32_t i) const { return blocks[i >> kShift][i & (kBlock - 1)]; }
};

namespace {

// A number's text as a double: std::from_chars where the standard library has it for floating point,
// strtod elsewhere (the browser build's library; the program never leaves the "C" locale).
std::errc readDouble(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(text.data(), text.data() + text.size(), value).ec;
#else
    const std::string copy(text);
    errno = 0;
    value = std::strtod(copy.c_str(), nullptr);
    return errno == ERANGE ? std::errc::result_out_of_range : std::errc{};
#endif
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::uint32_t hex4(std::string_view text, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v * 16 + static_cast<std::uint32_t>(hexValue(text[at + i]));
    return v;
}

// The contents of the already checked string literal starting at `at` (its opening quote).
std::string decodeString(std::string_view text, std::size_t at) {
    std::string out;
    std::size_t i = at + 1;
    const auto plainEnd = text.find_first_of("\"\\", i);
    out.assign(text.substr(i, plainEnd - i));
    i = plainEnd;
    while (text[i] != '"') {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        const char e = text[i + 1];
        i += 2;
        switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = hex4(text, i);
                i += 4;
                if (cp >= 0xD800 && cp < 0xDC00) {  // a checked pair: "\uD83D\uDE00"
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4(text, i + 2) - 0xDC00);
                    i += 6;
                }
                appendUtf8(out, cp);
                break;
            }
            default: out += e;  // " \ /
        }
    }
    return out;
}

// A member name as it goes into a path: "name", or ["odd name"] when it is not a plain identifier.
std::string pathStep(const std::string& path, const std::string& key) {
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || u >= 0x80;
    });
    if (plain) return path.empty() ? key : path + "." + key;
    std::string quoted = "[\"";
    for (char c : key) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return path + quoted + "\"]";
}

std::string pathStep(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

}  // namespace

std::string placedMessage(const std::string& file, TextPlace place, const std::string& path,
                          const std::string& message) {
    return file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
           (path.empty() ? "" : path + ": ") + message;
}

// ---- Parsing ----------------------------------------------------------------------------------------

class JsonDocument::Parser {
public:
    Parser(JsonDocument& d) : doc_(d), text_(d.text()), nodes_(*d.nodes_) {}

    void run() {
        bool needValue = true;
        for (;;) {
            if (needValue) {
                skipSpace();
                needValue = value();
                if (needValue) continue;  // an opened container wants its first value
            }
            if (stack_.empty()) break;
            skipSpace();
            Frame& top = stack_.back();
            const char close = top.object ? '}' : ']';
            if (pos_ >= text_.size())
                fail(pos_, std::string("the text ends inside ") +
                               (top.object ? "an object; expected ',' or '}'" : "a list; expected ',' or ']'"));
            const char c = text_[pos_];
            if (c == ',') {
                ++pos_;
                ++top.count;
                if (top.object) memberName();
                needValue = true;
            } else if (c == close) {
                ++pos_;
                closeTop();
            } else {
                fail(pos_, "unexpected " + shown(pos_) + "; expected ',' or '" + close + "'");
            }
        }
        skipSpace();
        if (pos_ < text_.size()) fail(pos_, "unexpected " + shown(pos_) + " after the document's value");
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Frame {
        std::uint32_t node = 0;
        bool object = false;
        std::size_t count = 0;          // elements or members before the current one
        std::uint32_t lastKey = kNone;  // node of the current member's name, once read
        std::unordered_set<std::string> keys;
    };

    // Reads one value at pos_; true when it opened a container that is not empty (its first value follows).
    bool value() {
        if (pos_ >= text_.size()) fail(pos_, "the text ends where a value is expected");
        const auto index = nodes_.push({static_cast<std::uint32_t>(pos_), 0});
        nodes_[index].end = index + 1;
        const char c = text_[pos_];
        switch (c) {
            case '{':
            case '[': {
                if (stack_.size() >= kMaxDepth)
                    fail(pos_, "nested deeper than " + std::to_string(kMaxDepth) + " levels of lists and objects");
                ++pos_;
                stack_.emplace_back();
                stack_.back().node = index;
                stack_.back().object = c == '{';
                skipSpace();
                if (pos_ < text_.size() && text_[pos_] == (c == '{' ? '}' : ']')) {
                    ++pos_;
                    closeTop();
                    return false;
                }
                if (c == '{') memberName();
                return true;
            }
            case '"': string(); return false;
            case 't': literal("true"); return false;
            case 'f': literal("false"); return false;
            case 'n': literal("null"); return false;
            default:
                if (c == '-' || isDigit(c)) {
                    number();
                    return false;
                }
                fail(pos_, "unexpected " + shown(pos_) + "; expected a value");
        }
    }

    void closeTop() {
        nodes_[stack_.back().node].end = nodes_.count;
        stack_.pop_back();
    }

    void memberName() {
        skipSpace();
        Frame& top = stack_.back();
        top.lastKey = kNone;
        if (pos_ >= text_.size() || text_[pos_] != '"')
            fail(pos_, pos_ >= text_.size()
                           ? "the text ends where a member name is expected"
                           : "unexpected " + shown(pos_) + "; expected a member name in double quotes");
        const auto at = pos_;
        const auto name = nodes_.push({static_cast<std::uint32_t>(pos_), 0});
        nodes_[name].end = name + 1;
        string();
        top.lastKey = name;
        auto key = decodeString(text_, at);
        if (!top.keys.insert(key).second) fail(at, "the key \"" + key + "\" appears twice", true);
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != ':')
            fail(pos_, pos_ >= text_.size() ? "the text ends where ':' is expected"
                                            : "unexpected " + shown(pos_) + "; expected ':'");
        ++pos_;
    }

    void string() {
        const auto start = pos_++;
        for (;;) {
            if (pos_ >= text_.size()) fail(start, "the string is never closed");
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return;
            }
            if (c < 0x20) fail(pos_, "a control character in a string (write it as an escape such as \\n)");
            if (c == '\\') {
                escape();
            } else if (c >= 0x80) {
                utf8();
            } else {
                ++pos_;
            }
        }
    }

    void escape() {
        const auto at = pos_;
        if (pos_ + 1 >= text_.size()) fail(at, "the string is never closed");
        const char e = text_[pos_ + 1];
        if (e != 'u') {
            if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
                fail(at, "unknown escape " + shown(at + 1, "\\"));
            pos_ += 2;
            return;
        }
        const auto cp = hexAt(pos_ + 2, at);
        pos_ += 6;
        if (cp >= 0xDC00 && cp < 0xE000) fail(at, "a lone low surrogate \\u" + std::string(text_.substr(at + 2, 4)));
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
                fail(at, "a high surrogate \\u" + std::string(text_.substr(at + 2, 4)) + " without its low half");
            const auto low = hexAt(pos_ + 2, pos_);
            if (low < 0xDC00 || low >= 0xE000)
                fail(pos_, "a high surrogate followed by \\u" + std::string(text_.substr(pos_ + 2, 4)) +
                               ", not its low half");
            pos_ += 6;
        }
    }

    std::uint32_t hexAt(std::size_t at, std::size_t escapeAt) {
        if (at + 4 > text_.size()) fail(escapeAt, "\\u needs four hexadecimal digits");
        for (std::size_t i = 0; i < 4; ++i)
            if (hexValue(text_[at + i]) < 0) fail(escapeAt, "\\u needs four hexadecimal digits");
        return hex4(text_, at);
    }

    // One well-formed UTF-8 character (no overlong forms, no surrogates, nothing past U+10FFFF).
    void utf8() {
        const auto at = pos_;
        const auto b0 = static_cast<unsigned char>(text_[pos_]);
        std::size_t length = 0;
        std::uint32_t cp = 0, minimum = 0;
        if ((b0 & 0xE0) == 0xC0)
            length = 2, cp = b0 & 0x1F, minimum = 0x80;
        else if ((b0 & 0xF0) == 0xE0)
            length = 3, cp = b0 & 0x0F, minimum = 0x800;
        else if ((b0 & 0xF8) == 0xF0)
            length = 4, cp = b0 & 0x07, minimum = 0x10000;
        else
            fail(at, "a byte that is not UTF-8 in a string");
        if (pos_ + length > text_.size()) fail(at, "a byte that is not UTF-8 in a string");
        for (std::size_t i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text_[pos_ + i]);
            if ((b & 0xC0) != 0x80) fail(at, "a byte that is not UTF-8 in a string");
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            fail(at, "a byte that is not UTF-8 in a string");
        pos_ += length;
    }

    void literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) fail(pos_, "unexpected " + shown(pos_) + "; expected a value");
        pos_ += word.size();
    }

    void number() {
        const auto start = pos_;
        if (text_[pos_] == '-') ++pos_;
        auto digits = [&] {
            const auto from = pos_;
            while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
            return pos_ - from;
        };
        if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail(start, "a number needs a digit after '-'");
        if (text_[pos_] == '0') {
            ++pos_;
            if (pos_ < text_.size() && isDigit(text_[pos_]))
                fail(start, "a number must not start with 0 (write 7, not 07)");
        } else {
            digits();
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) fail(start, "a number needs digits after its decimal point");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) fail(start, "a number needs digits in its exponent");
        }
        const auto written = text_.substr(start, pos_ - start);
        double v = 0;
        if (readDouble(written, v) == std::errc::result_out_of_range) {
            // Too small rounds to zero; too large has no double to stand for it.
            const std::string copy(written);
            errno = 0;
            const double r = std::strtod(copy.c_str(), nullptr);
            if (std::isinf(r)) fail(start, std::string(written) + " is beyond the range of a number (about 1.8e308)");
        }
    }

    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }

    // A character for a message: 'x', or "the end of the text"; a byte that starts UTF-8 shows whole.
    std::string shown(std::size_t at, const std::string& before = "") const {
        if (at >= text_.size()) return "the end of the text";
        const auto c = static_cast<unsigned char>(text_[at]);
        if (c < 0x20 || c == 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            return std::string("the byte 0x") + hex[c >> 4] + hex[c & 15];
        }
        std::size_t n = 1;
        while (at + n < text_.size() && n < 4 && (static_cast<unsigned char>(text_[at + n]) & 0xC0) == 0x80) ++n;
        return "'" + before + std::string(text_.substr(at, n)) + "'";
    }

    // The place being read: the containers open around it, with the member or element in each.
    std::string path(bool atKey) const {
        std::string out;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            const auto& f = stack_[i];
            const bool last = i + 1 == stack_.size();
            if (f.object) {
                if ((last && atKey) || f.lastKey == kNone) break;  // the name itself is at fault
                out = pathStep(out, decodeString(text_, nodes_[f.lastKey].offset));
            } else {
                out = pathStep(out, f.count);
            }
        }
        return out;
    }

    [[noreturn]] void fail(std::size_t at, const std::string& message, bool atKey = false) const {
        throw JsonError(placedMessage(doc_.file_, doc_.placeAt(at), path(atKey), message));
    }

    JsonDocument& doc_;
    std::string_view text_;
    Nodes& nodes_;
    std::size_t pos_ = 0;
    std::vector<Frame> stack_;
};

// ---- The document -----------------------------------------------------------------------------------

JsonDocument::JsonDocument(std::string file, std::string text)
    : file_(std::move(file)), text_(std::move(text)), nodes_(std::make_unique<Nodes>()) {
    if (text_.size() >= UINT32_MAX) throw JsonError(file_ + ": the file is too large to read (4 GiB or more)");
    if (text_.rfind("\xEF\xBB\xBF", 0) == 0) start_ = 3;
    Parser(*this).run();
}

JsonDocument JsonDocument::fromFile(const std::filesystem::path& path, std::size_t limit) {
    auto file = readWholeFile(path, limit);
    if (!file.ok()) throw JsonError(path.string() + ": cannot read it: " + file.error);
    return JsonDocument(path.string(), std::move(file.text));
}

JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonValue JsonDocument::root() const { return JsonValue(*this, 0); }
std::string_view JsonDocument::text() const { return std::string_view(text_).substr(start_); }
const JsonDocument::Node& JsonDocument::node(std::uint32_t index) const { return (*nodes_)[index]; }
std::uint32_t JsonDocument::nodeCount() const { return nodes_->count; }

TextPlace JsonDocument::placeAt(std::size_t offset) const {
    const auto t = text();
    offset = std::min(offset, t.size());
    if (lineStarts_.empty()) {
        lineStarts_.push_back(0);
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] == '\n') lineStarts_.push_back(static_cast<std::uint32_t>(i + 1));
    }
    const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - 1;
    TextPlace place{static_cast<std::size_t>(it - lineStarts_.begin()) + 1, 1};
    std::size_t from = *it;
    if (lastPlace_.line == place.line && lastOffset_ >= from && lastOffset_ <= offset) {
        from = lastOffset_;
        place.column = lastPlace_.column;
    }
    for (std::size_t i = from; i < offset; ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ++place.column;  // continuation bytes are not characters
    lastOffset_ = offset;
    lastPlace_ = place;
    return place;
}

std::string JsonDocument::pathOf(std::uint32_t target) const {
    std::string path;
    std::uint32_t at = 0;
    const auto t = text();
    while (at != target) {
        const bool object = t[node(at).offset] == '{';
        std::uint32_t child = at + 1;
        std::size_t index = 0;
        bool inside = false;
        while (!inside && child < node(at).end) {
            const std::uint32_t value = object ? child + 1 : child;
            if (object && target == child) return pathStep(path, decodeString(t, node(child).offset));
            if (target >= value && target < node(value).end) {
                path = object ? pathStep(path, decodeString(t, node(child).offset)) : pathStep(path, index);
                at = value;
                inside = true;
                continue;
            }
            child = node(value).end;
            ++index;
        }
        if (!inside) return path;  // not in this document: cannot happen
    }
    return path;
}

// ---- Values -----------------------------------------------------------------------------------------

char JsonValue::first() const { return document_->text()[node().offset]; }

JsonValue::Kind JsonValue::kind() const {
    switch (first()) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 't':
        case 'f': return Kind::Boolean;
        case 'n': return Kind::Null;
        default: return Kind::Number;
    }
}

std::string_view JsonValue::source() const {
    const auto t = document_->text();
    const auto start = node().offset;
    std::size_t end = start + 1;
    switch (kind()) {
        case Kind::Object:
        case Kind::Array: break;  // the opening bracket
        case Kind::String: {
            while (t[end] != '"') end += t[end] == '\\' ? 2 : 1;
            ++end;
            break;
        }
        default:
            while (end < t.size() && !isSpace(t[end]) && t[end] != ',' && t[end] != ']' && t[end] != '}') ++end;
    }
    return t.substr(start, end - start);
}

std::string JsonValue::describe() const {
    switch (kind()) {
        case Kind::Null: return "null";
        case Kind::Boolean:
        case Kind::Number: return std::string(source());
        case Kind::String: return "the string " + std::string(source());
        case Kind::Object: return "an object";
        case Kind::Array: return "a list";
    }
    return {};
}

TextPlace JsonValue::place() const { return document_->placeAt(node().offset); }

void JsonValue::fail(const std::string& message) const {
    throw JsonError(placedMessage(document_->file(), place(), path(), message));
}

std::optional<JsonValue> JsonValue::find(std::string_view key) const {
    if (!isObject()) return std::nullopt;
    const auto t = document_->text();
    for (std::uint32_t child = index_ + 1; child < node().end; child = document_->node(child + 1).end) {
        const auto offset = document_->node(child).offset;
        // Compare the plain name in place; a name with escapes is decoded first.
        const auto raw = t.substr(offset + 1, t.find('"', offset + 1) - offset - 1);
        const bool plain = raw.find('\\') == std::string_view::npos;
        if (plain ? raw == key : decodeString(t, offset) == key) return JsonValue(*document_, child + 1);
    }
    return std::nullopt;
}

std::vector<JsonMember> JsonValue::members() const {
    std::vector<JsonMember> out;
    if (!isObject()) return out;
    const auto t = document_->text();
    for (std::uint32_t child = index_ + 1; child < node().end; child = document_->node(child + 1).end)
        out.push_back({decodeString(t, document_->node(child).offset), JsonValue(*document_, child),
                       JsonValue(*document_, child + 1)});
    return out;
}

void JsonValue::onlyKeys(std::initializer_list<std::string_view> keys, const std::string& what) const {
    expectObject();
    for (const auto& m : members()) {
        if (std::find(keys.begin(), keys.end(), m.key) != keys.end()) continue;
        std::string list;
        for (auto k : keys) {
            if (!list.empty()) list += ", ";
            list += k;
        }
        std::string message = "unknown key \"" + m.key + "\"";
        if (!what.empty()) message += " in " + what;
        message += " (known: " + list + ")";
        throw JsonError(placedMessage(document_->file(), m.name.place(), path(), message));
    }
}

std::size_t JsonValue::size() const {
    std::size_t n = 0;
    if (isObject()) {
        for (std::uint32_t child = index_ + 1; child < node().end; child = document_->node(child + 1).end) ++n;
    } else if (isArray()) {
        for (std::uint32_t child = index_ + 1; child < node().end; child = document_->node(child).end) ++n;
    }
    return n;
}

JsonValue JsonValue::element(std::size_t index) const {
    expectArray();
    std::uint32_t child = index_ + 1;
    for (std::size_t i = 0; i < index && child < node().end; ++i) child = document_->node(child).end;
    if (child >= node().end) fail("has no element " + std::to_string(index));
    return JsonValue(*document_, child);
}

JsonValue::Elements JsonValue::elements() const {
    expectArray();
    return Elements(*document_, index_ + 1, node().end);
}

void JsonValue::expectObject() const {
    if (!isObject()) fail("must be an object, not " + describe());
}

void JsonValue::expectArray() const {
    if (!isArray()) fail("must be a list, not " + describe());
}

double JsonValue::number() const {
    if (kind() != Kind::Number) fail("must be a number, not " + describe());
    const auto s = source();
    double v = 0;
    if (readDouble(s, v) == std::errc::result_out_of_range) return 0;  // the parse let through only what rounds to zero
    return v;
}

std::int64_t JsonValue::integer() const {
    const auto s = source();
    std::int64_t v = 0;
    const bool number = kind() == Kind::Number;
    const auto [end, ec] = number ? std::from_chars(s.data(), s.data() + s.size(), v)
                                  : std::from_chars_result{s.data(), std::errc::invalid_argument};
    if (ec == std::errc::result_out_of_range) fail("must be a whole number of at most 19 digits, not " + describe());
    if (ec != std::errc() || end != s.data() + s.size()) fail("must be a whole number, not " + describe());
    return v;
}

std::uint64_t JsonValue::unsignedInteger() const {
    const auto s = source();
    std::uint64_t v = 0;
    const bool number = kind() == Kind::Number && s[0] != '-';
    const auto [end, ec] = number ? std::from_chars(s.data(), s.data() + s.size(), v)
                                  : std::from_chars_result{s.data(), std::errc::invalid_argument};
    if (ec != std::errc() || end != s.data() + s.size()) fail("must be a whole number of 0 or more, not " + describe());
    return v;
}

bool JsonValue::boolean() const {
    if (kind() != Kind::Boolean) fail("must be true or false, not " + describe());
    return first() == 't';
}

std::string JsonValue::string() const {
    if (kind() != Kind::String) fail("must be a string, not " + describe());
    return decodeString(document_->text(), node().offset);
}

std::string JsonValue::choice(std::initializer_list<std::string_view> choices) const {
    auto s = string();
    std::string list;
    for (auto c : choices) {
        if (s == c) return s;
        list += (list.empty() ? "\"" : ", \"") + std::string(c) + "\"";
    }
    fail("must be one of " + list + ", not \"" + s + "\"");
}

}  // namespace foundation
