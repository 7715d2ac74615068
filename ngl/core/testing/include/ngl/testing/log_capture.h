// Test support: what the graphics layer logs, one formatted line per message. A test hands
// CaptureLog to the layer (the context descriptor's m_log_function, or NGL_log_callback) and reads
// LoggedLines; it clears them where it starts to look. One list per test program, on the test's
// thread.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace ngl::testing {

inline std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// A printf-style NGL_log_function; longer lines are cut at 4095 characters.
inline void CaptureLog(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    LoggedLines().push_back(text);
}

// Whether a line is the text, or holds the part.
inline bool Logged(const std::string& text)
{
    const std::vector<std::string>& lines = LoggedLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

inline bool LoggedContaining(const std::string& part)
{
    const std::vector<std::string>& lines = LoggedLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

}  // namespace ngl::testing
