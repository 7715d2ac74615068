#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <Poco/URI.h>

#include "file_entry.h"
#include "filemirror/filemirror.h"
#include "hash_pipeline.h"

namespace Poco::Net {
class HTTPRequest;
}

namespace filemirror {

class BlockSource;
class BodyFaults;
class FileMirrorHttp;
class MirrorSession;
class OutputFile;
class ResponseBody;

// One range request of the stream file: the entries whose bytes lie in [first, end).
struct StreamBatch {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::vector<FileEntry> files;
    FileMirrorHttp* owner = nullptr;
};

class FileMirrorHttp : public FileMirror {
public:
    FileMirrorHttp();
    ~FileMirrorHttp() override;

    // Parses both URIs; false when the target is not an absolute folder (a warning is logged).
    bool setUris(const std::string& sourceUri, const std::string& targetUri);

    SyncInfo connect() override;
    SyncInfo checkLocalFiles() override;
    SyncStatus sync() override;
    void cancel() override;
    bool isCancelled() override;
    SyncProgress getProgress() override;
    void addProperty(const std::string& value) override;
    void addSkippedDirectory(const std::string& name) override;

private:
    static void setUserAgent(Poco::Net::HTTPRequest& request);
    // Stores the outcome of connect as `info` and returns a copy.
    SyncInfo finishConnect(const SyncInfo& result);

    std::vector<StreamBatch> makeBatches(const std::vector<FileEntry>& entries);

    bool isSelected(const std::string& properties, const std::filesystem::path& localPath, bool keepSkipped) const;
    std::string digestHex();

    void downloadFile(MirrorSession& connection, const FileEntry& entry);
    // Where copyWithProgress runs the digest: on the receiving thread between receive and write;
    // on the helper thread while the next blocks are received; or there up to the last block,
    // which is hashed on the receiving thread when the helper has nothing left (for a digest
    // the receiver waits for right after).
    enum class HashOn { receiver, helper, helperUntilLast };
    // Copies until the source ends, `limit` bytes arrived (no limit when negative) or the
    // cancel flag is up. Each receive is counted at once; blocks of at least 64 KiB are hashed
    // and written. Returns the bytes copied.
    std::int64_t copyWithProgress(BlockSource& in, OutputFile& file, std::int64_t limit, HashOn hashOn);

    // Feeds the whole file to the current digest on the calling thread; returns the number of
    // bytes read.
    std::int64_t hashFileHere(const std::filesystem::path& file);
    // Adds a checked entry to the counters of `info`.
    void countChecked(const FileEntry& entry);

    void downloadBatch(const StreamBatch& batch, MirrorSession& connection);
    void splitBatch(const StreamBatch& batch, ResponseBody& body, const BodyFaults& faults);

    void syncFromStream();
    void syncPerFile();
    void removeUnlistedFiles();
    static void listFilesRecursive(const std::filesystem::path& directory, std::vector<std::string>& list,
                                   bool recursive);

    void resetProgress();
    void beginFile(int index, const FileEntry& entry);
    void addTransferred(std::int64_t count);

    std::string contentDir = "content/";
    std::vector<FileEntry> files;
    std::filesystem::path targetPath;
    std::mutex progressLock;
    SyncProgress progress;
    SyncInfo info;
    Poco::URI sourceUri;
    std::atomic<bool> cancelled{false};
    // Bytes read ahead from a response body.
    std::vector<char> receiveBuffer;
    // The blocks on their way to the files and their digests.
    HashPipeline hashing;
    std::string streamPath;
    std::set<std::string> acceptedProperties;
    std::set<std::string> skippedDirectories;
    bool connected = false;  // the last connect ended with code 0, so `files` is the server's set
};

} // namespace filemirror
