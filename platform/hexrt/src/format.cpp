/*
 * Turns numbers into text and back, and fills printf-style patterns from typed arguments. Each
 * added argument is stored with both its value and its ready-made text. run() then walks the
 * pattern once, pairs conversions with arguments in the order they were added, and gives snprintf
 * a length modifier that fits the stored type instead of the one in the pattern.
 */
#include "hexrt/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace hexrt {

// Returns the end of the text and writes no terminating zero, so callers must use the returned
// pointer. The buffer must hold kNumberTextSize bytes.
char* writeNumberText(double value, char* buffer) {
    auto copy = [buffer](const char* text) {
        const std::size_t length = std::strlen(text);
        std::memcpy(buffer, text, length);
        return buffer + length;
    };
    if (std::isnan(value)) {
        return copy("nan");
    }
    if (std::isinf(value)) {
        return copy(value < 0 ? "-inf" : "inf");
    }
    if (value == 0.0) {
        return copy("0");  // also -0: the text must read back to what it writes
    }
    char* const end = buffer + kNumberTextSize;
    // Whole numbers print as plain digits: 1e15 gives 1000000000000000, where to_chars on the
    // double would pick 1e+15. The bound stays under 2^63, about 9.223e18, beyond which the cast
    // to long long is undefined.
    if (std::trunc(value) == value && std::fabs(value) < 9.2e18) {
        return std::to_chars(buffer, end, static_cast<long long>(value)).ptr;
    }
    // With no precision given, to_chars writes the shortest digits that read back to the same
    // double, so 0.1 stays 0.1.
    auto [last, ec] = std::to_chars(buffer, end, value);
    return ec == std::errc() ? last : buffer;
}

std::string numberText(double value) {
    char buffer[kNumberTextSize];
    return std::string(buffer, writeNumberText(value, buffer));
}

// Digits is a maximum, since trailing zeros are dropped: 2.5 with 3 digits becomes 2.500, then
// 2.5, and 3 with 2 digits becomes 3.00, then "3.", then 3.
std::string formatNumberMetric(double value, int digits) {
    if (!std::isfinite(value)) {
        return numberText(value);
    }
    if (digits < 0) {
        digits = 0;
    }
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    std::string text = buffer;
    // Zeros are trimmed only after a decimal point; otherwise 100 with no decimals would shrink to
    // 1.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // Rounding can leave a bare sign: -0.001 with 2 digits gives -0.00, which trims to -0.
    return text == "-0" ? std::string("0") : text;
}

// Reads the number at the start of the text and ignores what follows, so "12px" gives 12. Null
// text or text without a number gives 0 with ok false, which is how a caller tells it from a real
// 0.
double atof(const char* text, bool* ok) {
    if (ok) {
        *ok = false;
    }
    if (!text) {
        return 0.0;
    }
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') {
        ++text;
    }
    // from_chars rejects a leading plus, so it is skipped here. "+-5" keeps its plus and therefore
    // fails instead of reading as -5.
    if (*text == '+' && text[1] != '-') {
        ++text;
    }
    double value = 0.0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
    if (ec == std::errc::result_out_of_range) {
        // Out of range: the sign of the text decides between the extremes (or zero for underflow).
        if (ok) {
            *ok = true;
        }
        return value;
    }
    if (ec != std::errc() || end == text) {
        return 0.0;
    }
    if (ok) {
        *ok = true;
    }
    return value;
}

// The text serves %s, while the raw value serves numeric conversions, which apply their own
// precision.
FormatStrHelper& FormatStrHelper::operator%(double number) {
    Argument argument{Argument::Kind::Real, numberText(number)};
    argument.real = number;
    arguments_.push_back(std::move(argument));
    return *this;
}

FormatStrHelper& FormatStrHelper::addText(std::string text) {
    arguments_.push_back(Argument{Argument::Kind::Text, std::move(text)});
    return *this;
}

FormatStrHelper& FormatStrHelper::addInteger(std::int64_t number) {
    Argument argument{Argument::Kind::Integer, std::to_string(number)};
    argument.integer = number;
    arguments_.push_back(std::move(argument));
    return *this;
}

FormatStrHelper& FormatStrHelper::addUnsigned(std::uint64_t number) {
    Argument argument{Argument::Kind::Unsigned, std::to_string(number)};
    argument.unsignedValue = number;
    arguments_.push_back(std::move(argument));
    return *this;
}

namespace {

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLength(char c) { return c == 'h' || c == 'l' || c == 'L' || c == 'z' || c == 'j' || c == 't' || c == 'q'; }
// strchr also matches the terminating zero, so these two tests rely on run() passing only letters.
bool isIntegerConversion(char c) { return std::strchr("diouxXc", c) != nullptr; }
bool isRealConversion(char c) { return std::strchr("fFeEgGaA", c) != nullptr; }

// The pattern must hold exactly one conversion, matching the type of value. Results up to 511
// bytes come from the stack buffer; for longer ones the first call's count sizes a string and the
// text is formatted again.
std::string formatOne(const std::string& pattern, auto value) {
    char buffer[512];
    int count = std::snprintf(buffer, sizeof buffer, pattern.c_str(), value);
    if (count < 0) {
        return {};
    }
    if (static_cast<std::size_t>(count) < sizeof buffer) {
        return std::string(buffer, static_cast<std::size_t>(count));
    }
    std::string text(static_cast<std::size_t>(count) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), value);
    text.resize(static_cast<std::size_t>(count));
    return text;
}

} // namespace

std::string FormatStrHelper::run() const {
    std::string out;
    out.reserve(pattern_.size() + 16 * arguments_.size());
    std::size_t next = 0;
    const std::size_t n = pattern_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = pattern_[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < n && pattern_[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Scan a conversion: flags, width, precision, length, letter.
        std::size_t j = i + 1;
        while (j < n && isFlag(pattern_[j])) ++j;
        while (j < n && isDigit(pattern_[j])) ++j;
        if (j < n && pattern_[j] == '.') {
            ++j;
            while (j < n && isDigit(pattern_[j])) ++j;
        }
        // Marks where the length modifier begins, so that it can be left out of head: "%-8ld"
        // gives head "%-8".
        std::size_t lengthStart = j;
        while (j < n && isLength(pattern_[j])) ++j;
        if (j >= n || !std::isalpha(static_cast<unsigned char>(pattern_[j]))) {
            // Only the percent sign is consumed, so the loop copies the rest as ordinary text:
            // "5%, then" comes out unchanged.
            out += c;  // not a conversion: keep the percent sign as text
            continue;
        }
        const char conversion = pattern_[j];
        const std::string whole = pattern_.substr(i, j + 1 - i);
        // A conversion with no argument left is printed as written. Surplus arguments are ignored.
        if (next >= arguments_.size()) {
            out += whole;
            i = j;
            continue;
        }
        const Argument& argument = arguments_[next++];
        // Flags, width and precision without the length modifier; ours is chosen by the value.
        const std::string head = pattern_.substr(i, lengthStart - i);
        if (isIntegerConversion(conversion) && argument.kind != Argument::Kind::Text) {
            if (conversion == 'c') {
                out += formatOne(head + "c", static_cast<int>(argument.integer));
            } else if (argument.kind == Argument::Kind::Unsigned) {
                out += formatOne(head + "ll" + conversion, static_cast<unsigned long long>(argument.unsignedValue));
            } else {
                // A real under an integer conversion loses its fraction: 3.9 with %d prints 3.
                long long value = argument.kind == Argument::Kind::Real ? static_cast<long long>(argument.real)
                                                                        : static_cast<long long>(argument.integer);
                out += formatOne(head + "ll" + conversion, value);
            }
        } else if (isRealConversion(conversion) && argument.kind != Argument::Kind::Text) {
            double value = argument.kind == Argument::Kind::Real      ? argument.real
                           : argument.kind == Argument::Kind::Integer ? static_cast<double>(argument.integer)
                                                                      : static_cast<double>(argument.unsignedValue);
            out += formatOne(head + conversion, value);
        } else if (conversion == 's' && head.size() > 1) {
            out += formatOne(head + "s", argument.text.c_str());
        } else {
            // Reached by a plain %s, by a text argument under a numeric letter, and by letters not
            // handled above. None of these goes through snprintf, so a mismatched letter cannot
            // make it misread the argument.
            out += argument.text;
        }
        i = j;
    }
    return out;
}

} // namespace hexrt
