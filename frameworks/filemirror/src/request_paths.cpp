/*
 * Escapes a path byte by byte, so a character of several UTF-8 bytes becomes one escape for each
 * byte.
 */
#include "request_paths.h"

namespace filemirror {

namespace {

// Compares ASCII ranges directly, which keeps the result independent of the locale.
bool staysAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

} // namespace

std::string percentEncodePath(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and index outside kHex;
        // unsigned, it gives "%E9".
        const auto c = static_cast<unsigned char>(byte);
        if (staysAsIs(c)) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0f];
        }
    }
    return encoded;
}

} // namespace filemirror
