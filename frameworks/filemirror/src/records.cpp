/*
 * Constructs, copies and moves the value records of a sync, whose numbers start at zero. The move
 * constructors of SyncInfo and SyncProgress begin with the default state and hand over to move
 * assignment, so the list of members to transfer stands in one place for each record. Copies are
 * memberwise.
 */
#include "filemirror/filemirror.h"

#include <utility>

// Moves copy the numbers and take the strings, which leaves the source's strings empty.

namespace filemirror {

SyncStatus::SyncStatus() : code(0) {}
SyncStatus::SyncStatus(int code, const std::string& message) : code(code), message(message) {}
SyncStatus::SyncStatus(const SyncStatus& other) = default;
SyncStatus::SyncStatus(SyncStatus&& other) noexcept : code(other.code), message(std::move(other.message)) {
    // The standard leaves a moved-from string valid but unspecified, so this call is what
    // guarantees that it is empty.
    other.message.clear();
}
SyncStatus& SyncStatus::operator=(const SyncStatus& other) = default;
SyncStatus& SyncStatus::operator=(SyncStatus&& other) noexcept {
    // Without this test, moving a status onto itself would clear the message it should keep.
    if (this != &other) {
        code = other.code;
        message = std::move(other.message);
        other.message.clear();
    }
    return *this;
}
SyncStatus::~SyncStatus() = default;

SyncInfo::SyncInfo()
    : filesToFetch(0),
      bytesToTransfer(0),
      totalBytes(0),
      upToDateFiles(0),
      upToDateTransferBytes(0),
      upToDateBytes(0) {}
SyncInfo::SyncInfo(const SyncInfo& other) = default;
// Delegating to the default constructor gives the numbers defined values before the assignment
// runs. A field added to the record must also be added to the move assignment, or a move would
// leave it out while the defaulted copy carries it.
SyncInfo::SyncInfo(SyncInfo&& other) noexcept : SyncInfo() { *this = std::move(other); }
SyncInfo& SyncInfo::operator=(const SyncInfo& other) = default;
SyncInfo& SyncInfo::operator=(SyncInfo&& other) noexcept {
    if (this != &other) {
        status = std::move(other.status);
        source = std::move(other.source);
        target = std::move(other.target);
        lastUpdate = std::move(other.lastUpdate);
        // Clearing must come after the moves above and inside the self-assignment test; otherwise
        // the strings would be lost instead of transferred.
        other.source.clear();
        other.target.clear();
        other.lastUpdate.clear();
        filesToFetch = other.filesToFetch;
        bytesToTransfer = other.bytesToTransfer;
        totalBytes = other.totalBytes;
        upToDateFiles = other.upToDateFiles;
        upToDateTransferBytes = other.upToDateTransferBytes;
        upToDateBytes = other.upToDateBytes;
    }
    return *this;
}
SyncInfo::~SyncInfo() = default;

SyncProgress::SyncProgress()
    : totalBytes(0),
      doneBytes(0),
      transferTotal(0),
      transferredEstimate(0),
      fileSize(0),
      fileDone(0),
      fileCount(0),
      fileIndex(0),
      overall(0.0f),
      fileProgress(0.0f) {}
SyncProgress::SyncProgress(const SyncProgress& other) = default;
// Works as in SyncInfo: a new field that is missing from the move assignment would keep its
// default value here.
SyncProgress::SyncProgress(SyncProgress&& other) noexcept : SyncProgress() { *this = std::move(other); }
SyncProgress& SyncProgress::operator=(const SyncProgress& other) = default;
SyncProgress& SyncProgress::operator=(SyncProgress&& other) noexcept {
    if (this != &other) {
        // The source keeps its numbers: after moving a record with doneBytes 50, both records hold
        // 50, and only the source's currentFile is reset.
        totalBytes = other.totalBytes;
        doneBytes = other.doneBytes;
        transferTotal = other.transferTotal;
        transferredEstimate = other.transferredEstimate;
        fileSize = other.fileSize;
        fileDone = other.fileDone;
        fileCount = other.fileCount;
        fileIndex = other.fileIndex;
        overall = other.overall;
        fileProgress = other.fileProgress;
        currentFile = std::move(other.currentFile);
        other.currentFile.clear();
    }
    return *this;
}
SyncProgress::~SyncProgress() = default;

FileMirror::FileMirror() = default;
FileMirror::FileMirror(const FileMirror&) = default;
FileMirror::~FileMirror() = default;
// Ignores its argument, so a derived class that calls this from its own assignment gets nothing
// copied by it and must transfer its state itself.
FileMirror& FileMirror::operator=(const FileMirror&) { return *this; }

FileMirrorFactory& FileMirrorFactory::operator=(const FileMirrorFactory&) = default;
FileMirrorFactory& FileMirrorFactory::operator=(FileMirrorFactory&&) noexcept = default;

} // namespace filemirror
