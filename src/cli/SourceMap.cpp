#include "cli/SourceMap.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace cli {

Place placeAt(std::string_view text, std::size_t offset) {
    Place place;
    const auto end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {  // UTF-8 continuation bytes belong to the character before
            ++place.column;
        }
    }
    return place;
}

std::string pointerStep(const std::string& pointer, const std::string& key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::string pointerStep(const std::string& pointer, std::size_t index) { return pointer + "/" + std::to_string(index); }

SourceMap::SourceMap(std::string_view text) : text_(text) {
    skipSpace();
    scanValue("", pos_);
}

Place SourceMap::valuePlace(const std::string& pointer) const {
    auto it = offsets_.find(pointer);
    return placeAt(text_, it == offsets_.end() ? 0 : it->second.value);
}

Place SourceMap::keyPlace(const std::string& pointer) const {
    auto it = offsets_.find(pointer);
    return placeAt(text_, it == offsets_.end() ? 0 : it->second.key);
}

void SourceMap::skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
        ++pos_;
}

std::string SourceMap::scanString() {
    const auto start = pos_++;  // the opening quote
    while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
    ++pos_;  // the closing quote
    // The text is valid JSON, so the quoted run decodes; nlohmann does the unescaping.
    return nlohmann::json::parse(text_.substr(start, pos_ - start)).get<std::string>();
}

void SourceMap::scanValue(const std::string& pointer, std::size_t keyOffset) {
    offsets_[pointer] = {keyOffset, pos_};
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (c == '{') {
        ++pos_;
        std::unordered_set<std::string> seen;
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] == '}') break;
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            const auto keyAt = pos_;
            const auto key = scanString();
            const auto member = pointerStep(pointer, key);
            const bool repeated = !seen.insert(key).second;
            if (repeated && !duplicate_) duplicate_ = member;
            skipSpace();
            ++pos_;  // the colon
            skipSpace();
            // A repeated name overwrites the first one's places, so it is reported where it repeats.
            scanValue(member, keyAt);
        }
        ++pos_;
    } else if (c == '[') {
        ++pos_;
        std::size_t index = 0;
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] == ']') break;
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            scanValue(pointerStep(pointer, index++), pos_);
        }
        ++pos_;
    } else if (c == '"') {
        scanString();
    } else {
        // A number or a literal: runs until a delimiter.
        while (pos_ < text_.size() && !std::strchr(",]} \t\r\n", text_[pos_])) ++pos_;
    }
}

}  // namespace cli
