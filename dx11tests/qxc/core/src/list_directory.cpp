/*
 * Splits the joined search path into a folder and a wildcard mask, then walks that folder once and
 * appends the names that pass both the mask and the flags.
 */
#include "dx11tests/list_directory.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>

namespace QXC {

namespace {

// The entry type usually settles the answer without a stat call. Links and unknown types need
// stat, which follows links: a link to a folder counts as a directory, a dangling one as a file.
bool IsDirectory(const std::string& folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
        return entry.d_type == DT_DIR;
    }
    struct stat info {};
    return stat((folder + "/" + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int ListDirectory(std::vector<std::string>& names, unsigned flags, const char* directory, const char* pattern) {
    std::string search = directory ? directory : "";
    if (pattern) {
        search += pattern;
    }
    const std::size_t slash = search.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : search.substr(0, slash));
    const std::string mask = slash == std::string::npos ? search : search.substr(slash + 1);
    // A search path that is empty or ends in a separator names no entry, so the folder is not even
    // opened.
    if (mask.empty()) {
        return 1;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (!listing) {
        return 1;
    }
    while (const dirent* entry = readdir(listing.get())) {
        // With no flags set, "*" also matches names with a leading dot, which is how "." and ".."
        // get through.
        if (fnmatch(mask.c_str(), entry->d_name, 0) != 0) {
            continue;
        }
        const bool isDirectory = IsDirectory(folder, *entry);
        if (((flags & kListDirectories) && isDirectory) || ((flags & kListFiles) && !isDirectory)) {
            names.emplace_back(entry->d_name);
        }
    }
    return 1;
}

} // namespace QXC
