#pragma once
// The names in one folder under every root the data-path search of QXC::File tries, listed once
// so that a loader can skip opening names that cannot be there. Valid while nothing else
// creates files in the folder; names the loader writes itself (".lod" caches) are always tried.

#include <string>
#include <unordered_set>

namespace QXC {

class FolderListing {
public:
    // `folder` relative to the roots, with a trailing '/', e.g. "meshes/lod/".
    explicit FolderListing(const std::string& folder);

    // False only when the data-path search is sure not to find folder + name: a plain name
    // (no separator) in no listing. True when a root could not be listed.
    bool MayContain(const std::string& name) const;

private:
    std::unordered_set<std::string> names_;
    bool complete_ = true;
};

} // namespace QXC
