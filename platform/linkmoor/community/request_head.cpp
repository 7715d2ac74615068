#include "request_head.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <Poco/String.h>

#include "header_fields.h"

namespace community {

namespace {

// RFC 9110 section 5.6.2.
bool isTokenCharacter(unsigned char c) {
    static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return std::isalnum(c) != 0 || kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// Visible characters, blanks, tabs and bytes past ASCII; never CR, LF, NUL or another control.
bool isValueCharacter(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

// No NUL, CR or LF; other bytes of an unknown path are answered 404 with the path escaped.
bool isRequestLine(std::string_view line) {
    return !line.empty() && line.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// A header line's field name, or nothing when the line is not `token ":" value`.
bool readField(std::string_view line, std::string_view& name) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    name = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 1);
    return std::all_of(name.begin(), name.end(), isTokenCharacter) &&
           std::all_of(value.begin(), value.end(), isValueCharacter);
}

} // namespace

bool isWellFormedHead(std::string_view bytes) {
    std::size_t at = 0;
    bool isFirst = true;
    int hosts = 0;
    for (;;) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string_view::npos) {
            return false; // the head does not end here
        }
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 2;
        // Only CRLF ends a line: a lone CR or LF inside one is refused by the checks below.
        if (isFirst) {
            if (!isRequestLine(line)) {
                return false;
            }
            isFirst = false;
            continue;
        }
        if (line.empty()) {
            return true;
        }
        std::string_view name;
        if (!readField(line, name)) {
            return false; // also a folded line, whose first character is a blank
        }
        if (Poco::icompare(std::string(name), "Host") == 0 && ++hosts > 1) {
            return false;
        }
    }
}

bool isFramed(const Poco::Net::HTTPRequest& request) {
    const std::vector<std::string> lengths = fieldValues(request, Poco::Net::HTTPMessage::CONTENT_LENGTH);
    const std::vector<std::string> codings = fieldValues(request, Poco::Net::HTTPMessage::TRANSFER_ENCODING);
    if (!codings.empty()) {
        return codings.size() == 1 && lengths.empty() &&
               Poco::icompare(Poco::trim(codings.front()), Poco::Net::HTTPMessage::CHUNKED_TRANSFER_ENCODING) == 0;
    }
    if (lengths.empty()) {
        return true;
    }
    if (lengths.size() > 1) {
        return false;
    }
    const std::string& text = lengths.front();
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace community
