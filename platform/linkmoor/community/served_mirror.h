#pragma once
// The test-data mirror as the handlers serve it: the mirror folder and, where that folder holds no
// such file, the service's compare file ("compare/top-results.sqlite") made from the stored end
// reports. Made at start; when end reports arrive, the compare file and the catalog are made again
// (at most once per refresh interval) and the new catalog replaces the old one whole, while a
// request keeps the catalog it began with.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "community_store.h"
#include "mirror_catalog.h"

namespace community {

class ServedMirror {
public:
    // Throws std::runtime_error when the first catalog cannot be made.
    ServedMirror(const std::string& mirrorDir, const std::string& dataDir, CommunityStore& store,
                 std::chrono::milliseconds refreshInterval);
    ~ServedMirror();
    ServedMirror(const ServedMirror&) = delete;
    ServedMirror& operator=(const ServedMirror&) = delete;

    std::shared_ptr<const MirrorCatalog> current() const;

    static constexpr const char* kComparePath = "compare/top-results.sqlite";

private:
    // The compare file from the end reports up to the newest, then the catalog.
    std::shared_ptr<const MirrorCatalog> make(std::int64_t newestReport);
    void watch();

    std::string mirrorDir_;
    std::string dataDir_;
    std::string ownDir_;  // the service's own served files, below the data folder
    CommunityStore& store_;
    std::chrono::milliseconds refreshInterval_;

    mutable std::mutex catalogMutex_;
    std::shared_ptr<const MirrorCatalog> catalog_;
    std::int64_t madeFrom_ = 0;  // the newest end report in the current compare file

    std::mutex watchMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace community
