#pragma once
// The test-data mirror: every regular file below a folder, listed in two manifests, and the
// stream file that holds them all back to back (each as a gzip member when that is smaller).
// Read-only once built, so the server's threads share it freely; a changed mirror is a new catalog.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace community {

struct MirrorFile {
    std::string path;          // below the folder, "/" between segments
    std::string sourcePath;    // where the bytes are on disk
    std::int64_t sizeBytes = 0;
    std::string md5;
    std::int64_t streamOffset = 0;
    std::int64_t streamBytes = 0;  // its length in the stream file
    bool isCompressed = false;     // stored there as a gzip member
    std::uint64_t device = 0;      // identity of the listed file, checked again before it is served
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;   // its modification time
};

// What a served file must still be: the file that the catalog listed, not a replacement.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t sizeBytes = 0;
};

class MirrorCatalog {
public:
    // Lists `folder` (none when empty), leaving out symbolic links and anything below
    // `excludedFolder`, then the files of `ownFolder` (the service's own, none when empty) at
    // paths that `folder` does not hold, and writes the stream file to `streamFilePath`. A file
    // that still has the path, size, modification time and identity recorded in
    // "<streamFilePath>.index" by an earlier catalog keeps the digest and packed bytes recorded
    // there; when every file does, the stream file is used as it is. A new stream file is written
    // beside and renamed, so the one an earlier catalog serves never changes. Throws
    // std::runtime_error when a file cannot be read or the stream file cannot be written. The
    // manifests' "last_update" is the newest file's modification time; lastUpdate stands in for
    // an empty folder.
    MirrorCatalog(const std::string& folder, const std::string& excludedFolder, const std::string& ownFolder,
                  const std::string& streamFilePath, const std::string& lastUpdate);

    // The manifest for per-file downloads, plain and gzip-compressed, and the one that names the stream file.
    const std::string& manifest() const { return manifest_; }
    const std::string& manifestGzip() const { return manifestGzip_; }
    const std::string& streamManifest() const { return streamManifest_; }

    const std::string& streamFilePath() const { return streamFilePath_; }
    std::int64_t streamSizeBytes() const { return streamSizeBytes_; }
    FileIdentity streamIdentity() const { return streamIdentity_; }

    const std::vector<MirrorFile>& files() const { return files_; }
    // The listed file at `path`; null when none.
    const MirrorFile* find(const std::string& path) const;

    static constexpr const char* kStreamName = "stream.bin";

private:
    struct IndexEntry;
    // The entries of the index, by path, when it matches its stream file; else none.
    std::unordered_map<std::string, IndexEntry> readIndex() const;
    // Packs every file into a new stream file, with its digest and stream place; a file the
    // index still describes is copied packed from the previous stream file.
    void build(std::vector<MirrorFile>& files, const std::unordered_map<std::string, IndexEntry>& previous);
    // Takes digests and stream places from the index when it describes `files` in their order.
    bool reuse(std::vector<MirrorFile>& files, const std::unordered_map<std::string, IndexEntry>& previous);
    void adopt(std::vector<MirrorFile>& files);
    void writeIndex() const;

    std::vector<MirrorFile> files_;
    std::unordered_map<std::string, std::size_t> byPath_;
    std::string manifest_;
    std::string manifestGzip_;
    std::string streamManifest_;
    std::string streamFilePath_;
    std::int64_t streamSizeBytes_ = 0;
    FileIdentity streamIdentity_;
};

} // namespace community
