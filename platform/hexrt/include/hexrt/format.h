#pragma once
// printf-style formatting where every argument is first turned into text.
//
//   hexrt::FormatStrHelper("%s of %s done") % 3 % "tests" -> run() == "3 of tests done"
//
// Each conversion of the pattern ("%s", "%d", "%.2f", ...) takes the next argument in order.
// "%s" writes the argument's text; numeric conversions format numbers with their flags, width
// and precision. Flags are written 1 or 0. "%%" is a percent sign. A conversion without an
// argument left is written as it stands; arguments beyond the pattern's conversions are dropped.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hexrt {

class FormatStrHelper {
public:
    explicit FormatStrHelper(std::string pattern) : pattern_(std::move(pattern)) {}

    FormatStrHelper& operator%(const std::string& text) { return addText(text); }
    FormatStrHelper& operator%(std::string_view text) { return addText(std::string(text)); }
    FormatStrHelper& operator%(const char* text) { return addText(text ? text : "(null)"); }
    FormatStrHelper& operator%(bool flag) { return addInteger(flag ? 1 : 0); }
    FormatStrHelper& operator%(double number);
    FormatStrHelper& operator%(float number) { return *this % static_cast<double>(number); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatStrHelper& operator%(T number) {
        if constexpr (std::is_signed_v<T>) {
            return addInteger(static_cast<std::int64_t>(number));
        } else {
            return addUnsigned(static_cast<std::uint64_t>(number));
        }
    }
    template <typename T>
    FormatStrHelper& operator<<(const T& argument) { return *this % argument; }

    std::string run() const;

    // One call: FormatStrHelper::run("%s + %s", a, b).
    template <typename... Args>
    static std::string run(std::string pattern, const Args&... args) {
        FormatStrHelper helper(std::move(pattern));
        (void)(helper % ... % args);
        return helper.run();
    }

private:
    struct Argument {
        enum class Kind { Text, Integer, Unsigned, Real } kind;
        std::string text;
        std::int64_t integer = 0;
        std::uint64_t unsignedValue = 0;
        double real = 0.0;
    };

    FormatStrHelper& addText(std::string text);
    FormatStrHelper& addInteger(std::int64_t number);
    FormatStrHelper& addUnsigned(std::uint64_t number);

    std::string pattern_;
    std::vector<Argument> arguments_;
};

// The same formatter under the name callers use for one-off texts: format("%s").str().
class format : public FormatStrHelper {
public:
    explicit format(std::string pattern) : FormatStrHelper(std::move(pattern)) {}
    template <typename T>
    format& operator%(const T& argument) { FormatStrHelper::operator%(argument); return *this; }
    std::string str() const { return run(); }
};

// Shortest text that reads back to the same double ("5", "5.5", "1e+300"; -0 as "0"); "nan", "inf", "-inf".
std::string numberText(double value);
// The same text written into a buffer of at least kNumberTextSize bytes; returns its end.
constexpr std::size_t kNumberTextSize = 32;
char* writeNumberText(double value, char* buffer);

// A real rounded to `digits` decimals, without trailing zeros: (3.14159, 4) -> "3.1416", (5, 4) -> "5".
std::string formatNumberMetric(double value, int digits);

// The decimal number at the start of `text` (leading blanks and '+' allowed, "C" locale);
// 0 when the text spells no number. `ok`, when given, tells whether a number was read.
double atof(const char* text, bool* ok = nullptr);

} // namespace hexrt
