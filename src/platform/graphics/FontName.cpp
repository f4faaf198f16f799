#include "platform/graphics/FontName.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace graphics {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "HelveticaNeue" -> "Helvetica Neue"; runs of capitals ("ITCAvantGarde") stay together but for their last.
std::string spacedFamily(std::string_view compact) {
    std::string out;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const auto c = static_cast<unsigned char>(compact[i]);
        if (i > 0 && std::isupper(c) && compact[i - 1] != ' ') {
            const auto prev = static_cast<unsigned char>(compact[i - 1]);
            const bool nextLower = i + 1 < compact.size() && std::islower(static_cast<unsigned char>(compact[i + 1]));
            if (std::islower(prev) || (std::isupper(prev) && nextLower)) out += ' ';
        }
        out += compact[i];
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int weightOf(const std::string& style) {
    struct Word {
        std::string_view word;
        int weight;
    };
    // Longer words first, so "ultralight" is not read as "light" nor "semibold" as "bold".
    static constexpr Word words[] = {
        {"ultralight", 200}, {"extralight", 200}, {"hairline", 100},  {"thin", 100},      {"light", 300},
        {"semibold", 600},   {"demibold", 600},   {"extrabold", 800}, {"ultrabold", 800}, {"black", 900},
        {"heavy", 900},      {"bold", 700},       {"medium", 500},    {"book", 400},      {"regular", 400},
    };
    for (const auto& w : words)
        if (style.find(w.word) != std::string::npos) return w.weight;
    return 400;
}

}  // namespace

FontRequest parseFontName(const std::string& name) {
    FontRequest request;
    const auto hyphen = name.find('-');
    if (name.find(' ') != std::string::npos) {
        request.family = name;  // already a family name
        return request;
    }
    std::string_view family = std::string_view(name).substr(0, hyphen);
    for (std::string_view suffix : {"PSMT", "MT", "PS"})
        if (endsWith(family, suffix)) family.remove_suffix(suffix.size());
    request.family = spacedFamily(family);
    if (hyphen == std::string::npos) return request;

    const std::string style = lower(std::string_view(name).substr(hyphen + 1));
    request.weight = weightOf(style);
    request.italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
    request.condensed = style.find("condensed") != std::string::npos || style.find("narrow") != std::string::npos;
    return request;
}

}  // namespace graphics
