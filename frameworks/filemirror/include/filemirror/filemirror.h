#pragma once
// Mirrors a directory tree that an HTTP server describes in a JSON manifest into a local folder.
//
// Calling order: FileMirrorFactory::createSync, any number of addProperty / addSkippedDirectory,
// then connect, checkLocalFiles, sync. Those run on one caller thread at a time; getProgress,
// cancel and isCancelled may come from any thread at any time. While sync reads a stream file,
// the checksum of the bytes received is computed on a helper thread of its own, which ends
// before sync returns.
// The caller owns the mirror (delete it through the virtual destructor) and every returned record.

#include <cstdint>
#include <string>

#if defined(FILEMIRROR_BUILDING)
#define FILEMIRROR_EXPORT __attribute__((visibility("default")))
#else
#define FILEMIRROR_EXPORT
#endif

namespace filemirror {

// Outcome of an operation: code 0 success, 1 cancelled by the user, -1 error (message says why).
struct FILEMIRROR_EXPORT SyncStatus {
    SyncStatus();
    SyncStatus(int code, const std::string& message);
    SyncStatus(const SyncStatus& other);
    SyncStatus(SyncStatus&& other) noexcept;
    SyncStatus& operator=(const SyncStatus& other);
    SyncStatus& operator=(SyncStatus&& other) noexcept;
    ~SyncStatus();

    std::int32_t code;
    std::string message;
};

// What connect found and what checkLocalFiles decided. Bytes still to cross the wire are
// bytesToTransfer - upToDateTransferBytes.
struct FILEMIRROR_EXPORT SyncInfo {
    SyncInfo();
    SyncInfo(const SyncInfo& other);
    SyncInfo(SyncInfo&& other) noexcept;
    SyncInfo& operator=(const SyncInfo& other);
    SyncInfo& operator=(SyncInfo&& other) noexcept;
    ~SyncInfo();

    SyncStatus status;
    std::string source;
    std::string target;
    std::string lastUpdate;
    std::int32_t filesToFetch;
    std::int64_t bytesToTransfer;
    std::int64_t totalBytes;
    std::int32_t upToDateFiles;
    std::int64_t upToDateTransferBytes;
    std::int64_t upToDateBytes;
};

// A snapshot of the work in progress; sizes in bytes, fractions from 0 to 1.
struct FILEMIRROR_EXPORT SyncProgress {
    SyncProgress();
    SyncProgress(const SyncProgress& other);
    SyncProgress(SyncProgress&& other) noexcept;
    SyncProgress& operator=(const SyncProgress& other);
    SyncProgress& operator=(SyncProgress&& other) noexcept;
    ~SyncProgress();

    std::int64_t totalBytes;
    std::int64_t doneBytes;
    std::int64_t transferTotal;
    std::int64_t transferredEstimate;
    std::int64_t fileSize;
    std::int64_t fileDone;
    std::int32_t fileCount;
    std::int32_t fileIndex;
    float overall;
    float fileProgress;
    std::string currentFile;
};

class FILEMIRROR_EXPORT FileMirror {
public:
    FileMirror();
    FileMirror(const FileMirror& other);
    virtual ~FileMirror();
    FileMirror& operator=(const FileMirror& other);

    // Fetches the manifest and rebuilds the file list. Never throws for network, HTTP, JSON or
    // file errors: they become the returned status.
    virtual SyncInfo connect() = 0;
    // Compares every selected entry with its local copy by size and MD5. File-system errors
    // (a local file that cannot be read) are thrown to the caller.
    virtual SyncInfo checkLocalFiles() = 0;
    // Fetches what differs, then deletes local files that no selected entry lists.
    virtual SyncStatus sync() = 0;
    // Raises the cancel flag for the rest of the object's life; any thread.
    virtual void cancel() = 0;
    virtual bool isCancelled() = 0;
    // A consistent copy of the progress record; any thread.
    virtual SyncProgress getProgress() = 0;
    // Accepts entries whose "properties" equals value; with none added every entry is accepted.
    virtual void addProperty(const std::string& value) = 0;
    // Leaves the directory of that name directly below the target folder alone.
    virtual void addSkippedDirectory(const std::string& name) = 0;
};

class FILEMIRROR_EXPORT FileMirrorFactory {
public:
    FileMirrorFactory& operator=(const FileMirrorFactory& other);
    FileMirrorFactory& operator=(FileMirrorFactory&& other) noexcept;

    // A mirror for an "http" source URI and a target URI naming an absolute local folder
    // ("file:///srv/data/"); null when the scheme is not http or the target is not accepted.
    // A URI syntax error in either text is thrown.
    static FileMirror* createSync(const std::string& sourceUri, const std::string& targetUri);
};

} // namespace filemirror
