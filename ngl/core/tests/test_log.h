// Captures what the graphics layer logs, one formatted line per message.
#pragma once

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
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    LoggedLines().push_back(text);
}
