/*
 * Keeps one process-wide set of folder prefixes and builds file locations by plain string joining.
 * The setters store paths with a trailing slash, so a lookup can append a name directly. Indexed
 * lookups go through DataPathEntry, which puts the working directory in front of the chosen entry.
 */
#include "file_roots.h"

#include <algorithm>

#include "qxc/file.h"
#include "qxc/os.h"

namespace QXC {

namespace {

// An empty path stays empty, because adding a slash would turn it into the filesystem root.
std::string WithTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') {
        return path;
    }
    return path + '/';
}

} // namespace

FileRoots& Roots() {
    static FileRoots roots;
    return roots;
}

std::string DataPathEntry(int index) {
    const FileRoots& roots = Roots();
    const int count = static_cast<int>(roots.dataPaths.size());
    if (index < 0 || index >= count) {
        if (g_os) {
            g_os->Log("Error: Not existing path (max: %d req:%d)", count - 1, index);
        }
        index = 0;
    }
    std::string entry = roots.dataPaths[static_cast<std::size_t>(index)];
    if (entry.empty()) {
        entry = roots.dataPaths[0];
    }
    if (!entry.empty() && (entry[0] == '/' || entry[0] == '\\')) {
        if (g_os) {
            g_os->Log("Path is absolute!");
        }
    }
    return roots.workingDirectory + entry;
}

void File::SetWorkingDirectory(const std::string& path) {
    Roots().workingDirectory = WithTrailingSlash(path);
}

void File::SetWritePath(const std::string& path) {
    Roots().writePath = WithTrailingSlash(path);
}

void File::AddDataPath(const std::string& path) {
    Roots().dataPaths.push_back(WithTrailingSlash(path));
}

// Resets the working directory and the write path too, so both must be set again after this call.
void File::ClearDataPaths() {
    FileRoots& roots = Roots();
    roots.dataPaths.clear();
    roots.workingDirectory.clear();
    roots.writePath.clear();
}

const std::string& File::GetWorkingDirectory() {
    return Roots().workingDirectory;
}

std::string File::GetWritePath() {
    return Roots().writePath;
}

int File::GetDataPathCount() {
    return static_cast<int>(Roots().dataPaths.size());
}

std::string File::GetDataPath(int index) {
    // DataPathEntry falls back to entry 0, which an empty list does not have.
    if (Roots().dataPaths.empty()) {
        return Roots().workingDirectory;
    }
    return DataPathEntry(index);
}

bool File::IsSafeRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        // Compares one component at a time, so a/../b is refused while a..b passes; the min makes
        // the last component stop at the end of the name.
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool File::Exists(const std::string& name) {
    return File(name, kRead, kDataPaths, false).GetError() == kOk;
}

} // namespace QXC
