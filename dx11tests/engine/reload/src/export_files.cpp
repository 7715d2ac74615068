/*
 * Picks the export folder with the highest number and copies one of its subfolders file by file.
 * FindLatestExport returns a path ending in a slash, the form CopyExportFiles needs for its
 * source, since paths are joined by plain concatenation. A file that cannot be opened on either
 * side is logged and left out of the list of copied names, and the loop goes on with the next.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dx11tests/authoring_reload.h"
#include "dx11tests/list_directory.h"
#include "qxc/os.h"

namespace QXR {

namespace {

constexpr std::size_t kCopyBlockBytes = 8096;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool FindLatestExport(const std::string& root, std::string& folder) {
    std::vector<std::string> names;
    QXC::ListDirectory(names, QXC::kListDirectories, root.c_str(), "*");
    long best = 0;
    for (const std::string& name : names) {
        // Base 0 honours number prefixes: "0x10" counts as 16 and "011" as 9. A name without
        // leading digits gives 0 and can never win.
        const long value = std::strtol(name.c_str(), nullptr, 0);
        if (value > best) {
            best = value;
            folder = root + name + "/";
        }
    }
    return best > 0;
}

void CopyExportFiles(const std::string& source, const std::string& subfolder, const std::string& destination,
                     std::vector<std::string>& copied) {
    copied.clear();
    std::vector<std::string> names;
    QXC::ListDirectory(names, QXC::kListFiles, (source + subfolder).c_str(), "*");
    for (const std::string& name : names) {
        const std::string from = source + subfolder + name;
        FilePointer in(std::fopen(from.c_str(), "rb"));
        if (!in) {
            if (QXC::g_os) {
                QXC::g_os->Log("QXC Scene - Import: Can not open file: %s", from.c_str());
            }
            continue;
        }
        const std::string to = destination + subfolder + name;
        // Opening for writing empties an existing file, so the source is opened first: an
        // unreadable source leaves the destination untouched.
        FilePointer out(std::fopen(to.c_str(), "wb"));
        if (!out) {
            if (QXC::g_os) {
                QXC::g_os->Log("QXC Scene - Import: Can not write file: %s", to.c_str());
            }
            continue;
        }
        char block[kCopyBlockBytes];
        std::size_t count = 0;
        while ((count = std::fread(block, 1, sizeof block, in.get())) > 0) {
            std::fwrite(block, 1, count, out.get());
        }
        copied.push_back(name);
    }
}

} // namespace QXR
