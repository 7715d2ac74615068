#pragma once
// Names of the entries of one folder that match a wildcard pattern.

#include <string>
#include <vector>

namespace QXC {

// Flags of ListDirectory.
constexpr unsigned kListFiles = 1;
constexpr unsigned kListDirectories = 2;

// The search path is `directory` followed directly by `pattern` (no separator is inserted), or the
// directory alone when the pattern is null; its last segment is a wildcard pattern ('*', '?')
// matched against the entries of the folder before it. Appends, in the order the system lists
// them, each matching directory when kListDirectories is set ("." and ".." included) and each
// other entry when kListFiles is set. The list is not emptied first. A missing folder or no match
// leaves the list as it was. Always returns 1.
int ListDirectory(std::vector<std::string>& names, unsigned flags, const char* directory, const char* pattern);

} // namespace QXC
