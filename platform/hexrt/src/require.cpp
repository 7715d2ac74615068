/*
 * Builds the exception for a failed requirement, with one readable sentence for what() and the
 * separate parts for handlers.
 */
#include "hexrt/require.h"

namespace hexrt {

namespace {

// For example "requirement failed: n > 0 at a.cpp:7 in f", followed by ": " and the message if
// there is one.
std::string describe(const std::string& expression, const std::string& file, int line, const std::string& function,
                     const std::string& message) {
    std::string text = "requirement failed: " + expression + " at " + file + ":" + std::to_string(line) + " in " +
                       function;
    if (!message.empty()) {
        text += ": " + message;
    }
    return text;
}

} // namespace

// The base class is initialized first, so describe() reads the strings before they are moved into
// the members.
RequireException::RequireException(std::string expression, std::string file, int line, std::string function,
                                   std::string message)
    : std::runtime_error(describe(expression, file, line, function, message)),
      expression_(std::move(expression)),
      file_(std::move(file)),
      line_(line),
      function_(std::move(function)),
      message_(std::move(message)) {}

void require_exception_core(const char* expression, const char* file, int line, const char* function,
                            const char* message) {
    // Constructing a std::string from null is undefined, so null becomes empty text.
    throw RequireException(expression ? expression : "", file ? file : "", line, function ? function : "",
                           message ? message : "");
}

} // namespace hexrt
