/*
 * The macro evaluates its expression once and, when it is false, hands the expression's own text
 * and its place in the source to a function that never returns. The exception keeps those parts
 * separately readable beside the combined text in what().
 */
#pragma once
// Requirement checks: a broken invariant raises RequireException with where it happened.

#include <stdexcept>
#include <string>

namespace hexrt {

class RequireException : public std::runtime_error {
public:
    RequireException(std::string expression, std::string file, int line, std::string function,
                     std::string message);

    const std::string& expression() const { return expression_; }
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& function() const { return function_; }
    const std::string& message() const { return message_; }

private:
    std::string expression_;
    std::string file_;
    int line_;
    std::string function_;
    std::string message_;
};

[[noreturn]] void require_exception_core(const char* expression, const char* file, int line,
                                         const char* function, const char* message = nullptr);

} // namespace hexrt

// A conditional expression, not an if statement, so it cannot capture an else that follows it.
#define HEXRT_REQUIRE(expr) \
    ((expr) ? static_cast<void>(0) : ::hexrt::require_exception_core(#expr, __FILE__, __LINE__, __func__))
