#pragma once

#include <string>

namespace community {

// `text` for one log line: control characters, backslashes and bytes above 126 as "\xNN", so
// a request cannot forge or break lines.
std::string escapedForLog(const std::string& text);

} // namespace community
