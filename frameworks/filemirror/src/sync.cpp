/*
 * Brings the target folder in line with the file list: it needs a connect that succeeded, sets the
 * progress totals, downloads in stream batches or file by file, and then deletes the local files
 * that the list does not name. The download loops stop quietly when the cancel flag is set, and
 * errors travel as exceptions that sync turns into a status.
 */
#include <algorithm>

#include <Poco/Timespan.h>

#include "filemirror_http.h"
#include "hexrt/log.h"
#include "mirror_session.h"
#include "target_paths.h"

namespace fs = std::filesystem;

namespace filemirror {

namespace {

// Ends the hashing thread however the sync ends.
class StopsHashing {
public:
    explicit StopsHashing(HashPipeline& hashing) : hashing_(hashing) {}
    ~StopsHashing() { hashing_.stop(); }
    StopsHashing(const StopsHashing&) = delete;
    StopsHashing& operator=(const StopsHashing&) = delete;

private:
    HashPipeline& hashing_;
};

} // namespace

SyncStatus FileMirrorHttp::sync() {
    // Without a manifest that connected cleanly the file list does not describe the server's
    // files, and the clean-up would delete on a wrong basis.
    if (!connected) {
        return cancelled ? SyncStatus(1, "user cancelled") : SyncStatus(-1, "not connected");
    }
    SyncStatus result;
    const StopsHashing stopsHashing(hashing);
    try {
        resetProgress();
        {
            // The totals change under one lock, so a reader that takes it never sees some of them
            // set and others not.
            std::lock_guard<std::mutex> lock(progressLock);
            progress.totalBytes = info.totalBytes;
            progress.transferTotal = info.bytesToTransfer;
            progress.fileCount = info.filesToFetch;
            // Files already up to date count as done from the start: with 10 bytes in total and 4
            // of them current, progress begins at 4.
            progress.doneBytes = info.upToDateBytes;
        }
        if (!fs::exists(targetPath)) {
            fs::create_directories(targetPath);
        }
        if (!streamPath.empty()) {
            syncFromStream();
        } else {
            syncPerFile();
        }
        // The download loops return normally on a cancel, so the flag is read again here; a cancel
        // seen now skips the clean-up.
        if (cancelled) {
            result = SyncStatus(1, "user cancelled");
        } else {
            removeUnlistedFiles();
        }
    } catch (const std::exception& error) {
        result = SyncStatus(-1, error.what());
    }
    return result;
}

void FileMirrorHttp::syncFromStream() {
    hexrt::log::Logger::log(hexrt::log::Info, "syncing from stream");
    const std::vector<StreamBatch> batches = makeBatches(files);
    MirrorSession connection(sourceUri.getHost(), sourceUri.getPort(), cancelled);
    // 30 seconds; the second argument counts microseconds.
    connection.setTimeout(Poco::Timespan(30, 0));
    connection.setKeepAlive(true);
    for (const StreamBatch& batch : batches) {
        if (cancelled) {
            break;
        }
        downloadBatch(batch, connection);
    }
}

void FileMirrorHttp::syncPerFile() {
    hexrt::log::Logger::log(hexrt::log::Info, "syncing per file");
    MirrorSession connection(sourceUri.getHost(), sourceUri.getPort(), cancelled);
    connection.setKeepAlive(true);
    for (const FileEntry& entry : files) {
        if (cancelled) {
            break;
        }
        if (!entry.needsDownload) {
            continue;
        }
        // This throws when a folder on the way is a symbolic link, which ends the whole sync and
        // not just this entry.
        createDirectoriesBelow(targetPath, entry.localPath.parent_path());
        beginFile(0, entry);
        downloadFile(connection, entry);
    }
}

void FileMirrorHttp::removeUnlistedFiles() {
    std::vector<std::string> listed;
    for (const FileEntry& entry : files) {
        if (cancelled) {
            // Going on with a half-filled list would make the remaining files look unlisted and
            // delete them.
            return;
        }
        if (isSelected(entry.properties, entry.localPath, true)) {
            listed.push_back(entry.localPath.native());
        }
    }
    std::sort(listed.begin(), listed.end());

    std::vector<std::string> local;
    listFilesRecursive(targetPath, local, true);
    std::sort(local.begin(), local.end());

    std::vector<std::string> unlisted;
    // Both ranges must be sorted alike. Local a, b, c against listed a, c leaves b. The texts are
    // compared exactly, so both sides have to spell a path the same way.
    std::set_difference(local.begin(), local.end(), listed.begin(), listed.end(), std::back_inserter(unlisted));
    for (const std::string& path : unlisted) {
        fs::remove(path);
    }
}

void FileMirrorHttp::listFilesRecursive(const fs::path& directory, std::vector<std::string>& list, bool recursive) {
    for (const fs::directory_entry& item : fs::directory_iterator(directory)) {
        // Symbolic links are neither followed nor deleted: they may lead out of the target.
        const fs::file_status status = item.symlink_status();
        if (fs::is_directory(status)) {
            if (recursive) {
                listFilesRecursive(item.path(), list, recursive);
            }
        } else if (fs::is_regular_file(status)) {
            // Folders never enter the list, so one that the clean-up empties stays in place.
            list.push_back(item.path().native());
        }
    }
}

} // namespace filemirror
