#pragma once
// Where each member and element of a JSON text stands, so a reader can name the line and column of a
// value it rejects. nlohmann::json keeps no positions, so the text is scanned once more on its own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cli {

struct Place {
    std::size_t line = 1, column = 1;  // both from 1; the column counts characters, not bytes
};

// Line and column of the byte at `offset` (the end of the text when beyond it).
Place placeAt(std::string_view text, std::size_t offset);

// A JSON pointer's next step: "/name" with "~" and "/" escaped, or "/index".
std::string pointerStep(const std::string& pointer, const std::string& key);
std::string pointerStep(const std::string& pointer, std::size_t index);

class SourceMap {
public:
    // `text` must already be known to be valid JSON (parsed once by nlohmann::json).
    explicit SourceMap(std::string_view text);

    // Place of the value at `pointer` ("" is the whole document); of the document's start when unknown.
    Place valuePlace(const std::string& pointer) const;
    // Place of the member name at `pointer`; of the value for array elements and the document.
    Place keyPlace(const std::string& pointer) const;

    // The first member name that repeats within its object, as a pointer to the repeated member.
    const std::optional<std::string>& duplicateKey() const { return duplicate_; }

private:
    struct Offsets {
        std::size_t key = 0, value = 0;
    };
    void scanValue(const std::string& pointer, std::size_t keyOffset);
    void skipSpace();
    std::string scanString();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::unordered_map<std::string, Offsets> offsets_;
    std::optional<std::string> duplicate_;
};

}  // namespace cli
