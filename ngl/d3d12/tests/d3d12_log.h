// Captures what the graphics layer logs, one formatted line per message.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void CaptureLog(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    LoggedLines().push_back(text);
}

inline bool Logged(const std::string& text)
{
    const auto& lines = LoggedLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
