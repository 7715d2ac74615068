#include "qxc/folder_listing.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "file_roots.h"

namespace QXC {

namespace {

// The folders File::ResolveForReading tries, in any order; empty when one of them cannot be
// told without the search itself (an empty data-path entry with an empty working directory).
std::vector<std::string> SearchedRoots() {
    const FileRoots& roots = Roots();
    std::vector<std::string> searched;
    for (const std::string& entry : roots.dataPaths) {
        const std::string root = roots.workingDirectory + (entry.empty() ? roots.dataPaths[0] : entry);
        if (root.empty()) {
            return {};
        }
        searched.push_back(root);
    }
    searched.push_back(roots.workingDirectory);
    return searched;
}

bool EndsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

FolderListing::FolderListing(const std::string& folder) {
    const std::vector<std::string> roots = SearchedRoots();
    complete_ = !roots.empty();
    for (const std::string& root : roots) {
        if (!complete_) {
            break;
        }
        const std::string path = root + folder;
        const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(path.empty() ? "." : path.c_str()), closedir);
        if (!listing) {
            // A missing folder holds nothing; one that exists but cannot be listed may.
            complete_ = errno == ENOENT || errno == ENOTDIR;
            continue;
        }
        while (const dirent* entry = readdir(listing.get())) {
            names_.insert(entry->d_name);
        }
    }
}

bool FolderListing::MayContain(const std::string& name) const {
    if (!complete_ || name.empty() || name.find_first_of("/\\") != std::string::npos || EndsWith(name, ".lod")) {
        return true;
    }
    return names_.count(name) != 0;
}

} // namespace QXC
