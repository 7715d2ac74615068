/*
 * Keeps the counters of a running sync: beginFile() restarts the per-file part, addTransferred()
 * adds bytes and derives the fractions from them, and getProgress() hands out a copy of the whole
 * record.
 */
#include "filemirror_http.h"

// The progress record changes only under progressLock, so a copy is never torn; the cancel flag
// is an atomic read without the lock.

namespace filemirror {

void FileMirrorHttp::cancel() {
    // Only raises the flag; running work stops when it next reads it.
    cancelled = true;
}

bool FileMirrorHttp::isCancelled() {
    return cancelled;
}

SyncProgress FileMirrorHttp::getProgress() {
    std::lock_guard<std::mutex> lock(progressLock);
    return progress;
}

void FileMirrorHttp::resetProgress() {
    std::lock_guard<std::mutex> lock(progressLock);
    progress = SyncProgress();
}

void FileMirrorHttp::beginFile(int index, const FileEntry& entry) {
    // Copied before the lock is taken and moved in afterwards, which keeps the string allocation
    // out of the locked section.
    std::string currentFile = entry.localPath.native();
    std::lock_guard<std::mutex> lock(progressLock);
    progress.currentFile = std::move(currentFile);
    progress.fileSize = entry.size;
    progress.fileDone = 0;
    progress.fileIndex = index;
    progress.fileProgress = 0.0f;
}

void FileMirrorHttp::addTransferred(std::int64_t count) {
    std::lock_guard<std::mutex> lock(progressLock);
    progress.doneBytes += count;
    progress.fileDone += count;
    // An empty file stays at 0 instead of dividing by zero.
    progress.fileProgress = progress.fileSize > 0
                                ? static_cast<float>(progress.fileDone) / static_cast<float>(progress.fileSize)
                                : 0.0f;
    if (progress.totalBytes > 0) {
        progress.overall = static_cast<float>(progress.doneBytes) / static_cast<float>(progress.totalBytes);
        // Scales the transfer total by the overall share: 50 of 200 bytes done gives 0.25, so a
        // transferTotal of 80 yields 20. The float arithmetic makes large values approximate.
        progress.transferredEstimate =
            progress.transferTotal > 0
                ? static_cast<std::int64_t>(static_cast<float>(progress.transferTotal) * progress.overall)
                : 0;
    } else {
        progress.overall = 0.0f;
    }
}

} // namespace filemirror
