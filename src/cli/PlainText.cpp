#include "cli/PlainText.h"

#include <cstdio>

#include "devices/sim/Journal.h"

namespace cli {

std::string plainText(const std::string& text) {
    // Bytes that are not UTF-8 become \xHH first; what is left is well-formed UTF-8.
    const std::string utf8 = sim::carried(text);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            out += utf8[i];
            continue;
        }
        const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : byte;
        if (code == '\n') {
            out += "\\n";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\r') {
            out += "\\r";
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            out += escaped;
        }
    }
    return out;
}

}  // namespace cli
