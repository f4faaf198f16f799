#include "devices/desktop/TelUri.h"

#include <cctype>

namespace desktop {

std::optional<std::string> standardTelUri(const std::string& url) {
    auto lower = url.substr(0, 6);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string number;
    if (lower.rfind("tel://", 0) == 0)
        number = url.substr(6);
    else if (lower.rfind("tel:", 0) == 0)
        number = url.substr(4);
    else
        return std::nullopt;

    std::string uri = "tel:";
    bool any = false;
    for (const char c : number) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) continue;  // spaces are only for reading; the number is the same without them
        // Digits, a leading "+", the visual separators and the dial characters stand as they are.
        if (std::isalnum(u) || c == '+' || c == '-' || c == '.' || c == '(' || c == ')' || c == '*' || c == '#' ||
            c == ';' || c == '=') {
            uri += c;
        } else {
            static const char* const hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 0xF];
        }
        any = any || std::isdigit(u);
    }
    if (!any) return std::nullopt;
    return uri;
}

}  // namespace desktop
