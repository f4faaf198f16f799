#pragma once
// Turns a font name as the application gives it into what to ask fontconfig for. PostScript-style names
// join the family (without spaces) and the style with a hyphen, "HelveticaNeue-Bold"; handed to fontconfig
// as they stand, the hyphen would start a size field.
#include <string>

namespace graphics {

struct FontRequest {
    std::string family;  // "Helvetica Neue"
    int weight = 400;    // CSS / Pango scale: 100 thin ... 400 regular, 700 bold ... 900 black
    bool italic = false;
    bool condensed = false;
    bool operator==(const FontRequest&) const = default;
};

FontRequest parseFontName(const std::string& name);

}  // namespace graphics
