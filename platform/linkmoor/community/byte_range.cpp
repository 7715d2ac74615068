/*
 * Turns a Range header and a resource length into one of three answers: whole, partial or
 * unsatisfiable. Syntax is judged before size, so a malformed header falls back to the whole body
 * even for an empty resource. A Partial result lies within 0 and size - 1.
 */
#include "byte_range.h"

#include <limits>

namespace community {

namespace {

// Digits only, no sign, no overflow; false otherwise.
bool parseNumber(const std::string& text, std::int64_t& number) {
    if (text.empty()) {
        return false;
    }
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // further 7 gives exactly the largest int64 and passes; an 8 is refused.
        if (number > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    return true;
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

} // namespace

ByteRangeRequest parseByteRange(const std::string& header, std::int64_t size) {
    using Kind = ByteRangeRequest::Kind;
    const std::string value = trimmed(header);
    const std::string unit = "bytes=";
    // An unknown unit, a list of ranges or a malformed range is ignored: the whole body is sent.
    if (value.compare(0, unit.size(), unit) != 0) {
        return {};
    }
    const std::string rangeText = trimmed(value.substr(unit.size()));
    const auto dash = rangeText.find('-');
    if (rangeText.find(',') != std::string::npos || dash == std::string::npos) {
        return {};
    }
    const std::string firstText = trimmed(rangeText.substr(0, dash));
    const std::string lastText = trimmed(rangeText.substr(dash + 1));

    std::int64_t first = 0;
    std::int64_t last = 0;
    if (firstText.empty()) {
        std::int64_t suffix = 0;
        if (!parseNumber(lastText, suffix)) {
            return {};
        }
        if (suffix == 0 || size == 0) {
            return {Kind::Unsatisfiable, 0, 0};
        }
        // For size 1000, "bytes=-200" gives 800 to 999, and "bytes=-5000" gives 0 to 999.
        first = suffix >= size ? 0 : size - suffix;
        return {Kind::Partial, first, size - 1};
    }
    if (!parseNumber(firstText, first)) {
        return {};
    }
    if (lastText.empty()) {
        // For size 0 this is -1, but the check of first against size below then answers
        // Unsatisfiable before last is used.
        last = size - 1;
    } else if (!parseNumber(lastText, last) || last < first) {
        return {};
    }
    if (first >= size) {
        return {Kind::Unsatisfiable, 0, 0};
    }
    // Clamped only after last < first was tested on the numbers as sent: for size 1000,
    // "bytes=900-5000" gives 900 to 999.
    if (last >= size) {
        last = size - 1;
    }
    return {Kind::Partial, first, last};
}

} // namespace community
