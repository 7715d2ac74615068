/*
 * Keeps a catalog of the served mirror up to date from a background thread. The constructor builds
 * the first catalog before that thread starts; afterwards watch() polls the store's newest end
 * report, and a changed number leads through make() to a new catalog that is swapped in under
 * catalogMutex_. Readers take a shared_ptr from current(), so a replaced catalog lives until its
 * last reader drops it.
 */
#include "served_mirror.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>

#include "compare_data.h"
#include "hexrt/log.h"

namespace fs = std::filesystem;

namespace community {

namespace {

const char* const kEndReport = "end";

} // namespace

ServedMirror::ServedMirror(const std::string& mirrorDir, const std::string& dataDir, CommunityStore& store,
                           std::chrono::milliseconds refreshInterval)
    : mirrorDir_(mirrorDir), dataDir_(dataDir), ownDir_(dataDir + "/served"), store_(store),
      refreshInterval_(refreshInterval) {
    // Read before make() fetches the bodies: a report that arrives in between leaves this number
    // behind, so the next check rebuilds instead of missing it.
    madeFrom_ = store_.newestReport(kEndReport);
    catalog_ = make(madeFrom_);
    watcher_ = std::thread([this] { watch(); });
}

ServedMirror::~ServedMirror() {
    {
        std::lock_guard lock(watchMutex_);
        stopping_ = true;
    }
    // Ends the wait at once instead of after a full poll; the join still waits for a rebuild in
    // progress.
    wake_.notify_all();
    watcher_.join();
}

std::shared_ptr<const MirrorCatalog> ServedMirror::current() const {
    std::lock_guard lock(catalogMutex_);
    return catalog_;
}

std::shared_ptr<const MirrorCatalog> ServedMirror::make(std::int64_t newestReport) {
    const std::vector<TopResult> results = topResultsOf(store_.reportBodies(kEndReport));
    const std::string comparePath = ownDir_ + "/" + kComparePath;
    // Without results nothing is written, and whatever lies at this path stays as it is.
    if (!results.empty()) {
        writeCompareDatabase(comparePath, results);
    }
    hexrt::log::Logger::log(hexrt::log::Info, "compare data: %s results up to report %s", results.size(),
                            newestReport);
    const std::string now = Poco::DateTimeFormatter::format(Poco::DateTime(), Poco::DateTimeFormat::ISO8601_FORMAT);
    return std::make_shared<const MirrorCatalog>(mirrorDir_, dataDir_, ownDir_, dataDir_ + "/mirror-stream.bin", now);
}

void ServedMirror::watch() {
    // Checks for new end reports this often, and makes a new catalog at most once per interval.
    const auto poll = std::clamp(refreshInterval_, std::chrono::milliseconds(100), std::chrono::milliseconds(1000));
    auto lastMade = std::chrono::steady_clock::now();
    std::unique_lock lock(watchMutex_);
    while (!wake_.wait_for(lock, poll, [this] { return stopping_; })) {
        if (std::chrono::steady_clock::now() - lastMade < refreshInterval_) {
            continue;
        }
        try {
            const std::int64_t newest = store_.newestReport(kEndReport);
            // This skips the update of lastMade, so once the interval has passed the store is
            // asked at each poll until something new arrives.
            if (newest == madeFrom_) {
                continue;
            }
            std::shared_ptr<const MirrorCatalog> made = make(newest);
            std::lock_guard swap(catalogMutex_);
            catalog_ = std::move(made);
            madeFrom_ = newest;
        } catch (const std::exception& e) {
            hexrt::log::Logger::log(hexrt::log::Error, "compare data: %s; the mirror stays as it was", e.what());
        }
        // Reached after a failure too, so a failed rebuild waits a full interval; madeFrom_ is
        // then unchanged, which makes the retry happen.
        lastMade = std::chrono::steady_clock::now();
    }
}

} // namespace community
