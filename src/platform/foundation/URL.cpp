#include "platform/foundation/URL.h"

#include <string_view>
#include <system_error>

namespace foundation {

struct URL::Private {};

URL::URL(Private, std::string text) : text_(std::move(text)) {}

namespace {

bool isAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// RFC 3986, section 2.
bool isUnreserved(unsigned char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(unsigned char c) {
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}
bool isGenDelim(unsigned char c) {
    return std::string_view(":/?#[]@").find(static_cast<char>(c)) != std::string_view::npos;
}
// What a path segment may hold unescaped (pchar, with '/' between segments).
bool isPathChar(unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }

int hexValue(unsigned char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Length of the scheme, excluding the ':' that ends it, or 0 when the text does not start with one.
std::size_t schemeLength(std::string_view text) {
    if (text.empty() || !isAlpha(static_cast<unsigned char>(text[0]))) return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':') return i;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

bool hasOnlyURLCharacters(std::string_view text) {
    bool inFragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(static_cast<unsigned char>(text[i + 1])) ||
                !isHexDigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
        } else if (c == '#') {
            if (inFragment) return false;  // a fragment cannot hold a second '#'
            inFragment = true;
        } else if (!isUnreserved(c) && !isSubDelim(c) && !isGenDelim(c)) {
            return false;
        }
    }
    return true;
}

template <typename Allowed>
std::string percentEncode(std::string_view bytes, Allowed allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (allowed(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only validated URLs reach here, so every '%' starts a complete escape.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(hexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                                     hexValue(static_cast<unsigned char>(text[i + 2])));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<URL> URL::URLWithString(const std::string& text) {
    if (schemeLength(text) == 0 || !hasOnlyURLCharacters(text)) return nullptr;
    return std::make_shared<URL>(Private{}, text);
}

std::shared_ptr<URL> URL::fileURLWithPath(const std::filesystem::path& path) {
    std::error_code ec;
    const auto absolute = path.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(path, ec);
    if (ec) return nullptr;
    return std::make_shared<URL>(Private{}, "file://" + percentEncode(absolute.generic_string(), isPathChar));
}

std::string URL::scheme() const { return text_.substr(0, schemeLength(text_)); }

bool URL::isFileURL() const {
    const auto s = scheme();
    if (s.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((s[i] | 0x20) != "file"[i]) return false;
    return true;
}

std::filesystem::path URL::path() const {
    std::string_view rest(text_);
    rest.remove_prefix(schemeLength(rest) + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        // Skip the authority ("localhost", a host and port, or nothing for "file:///...").
        const auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return std::filesystem::path(percentDecode(rest));
}

std::string percentEncodeForTelephoneURI(const std::string& number) {
    // Bare only what a dial string is made of: digits, '+', '*' and the visual separators "-.()". Anything
    // else could end the number early or read as URL structure ('/' a path, '@' a user, ':' a port, '#' a
    // fragment, ';' a parameter), so it is encoded and the whole number stays in the URL's authority.
    return percentEncode(number, [](unsigned char c) {
        return isDigit(c) || std::string_view("+*-.()").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

}  // namespace foundation
