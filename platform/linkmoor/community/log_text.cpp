/*
 * Turns arbitrary text into printable ASCII for a log in one pass over its bytes.
 */
#include "log_text.h"

namespace community {

std::string escapedForLog(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char byte : text) {
        // A negative char would index kHex out of bounds; a newline comes out as \x0a.
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c > 0x7e || c == '\\') {
            escaped += "\\x";
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0f];
        } else {
            escaped += byte;
        }
    }
    return escaped;
}

} // namespace community
