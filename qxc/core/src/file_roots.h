#pragma once
// The process-wide roots behind QXC::File.

#include <string>
#include <vector>

namespace QXC {

struct FileRoots {
    std::string workingDirectory;
    std::vector<std::string> dataPaths;
    std::string writePath;
};

FileRoots& Roots();

// Working directory + the data path chosen for the index: an index outside the list logs and
// uses entry 0, an empty entry is replaced by entry 0, an absolute entry logs a warning.
// The list must not be empty.
std::string DataPathEntry(int index);

} // namespace QXC
