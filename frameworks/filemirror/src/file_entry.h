#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace filemirror {

// One file of the manifest's list.
struct FileEntry {
    std::string url;                  // full URL text of the file
    std::string requestPath;          // path of `url` as requested: each byte of the name encoded once
    std::filesystem::path localPath;  // below the target folder; empty when the manifest path is unsafe
    std::string md5;                  // lowercase hexadecimal digest of the content
    std::int64_t size = 0;            // bytes as stored locally
    std::int64_t zsize = -1;          // bytes of its gzip member in the stream file; -1 when absent
    bool needsDownload = true;
    bool compressed = false;          // zsize >= 1
    std::string properties;           // selection tag

    // Bytes the entry occupies in the stream file.
    std::int64_t transferSize() const { return compressed ? zsize : size; }
    // Where the file is written before its MD5 is verified: "<localPath>.<md5>".
    std::filesystem::path partialPath() const { return localPath.native() + "." + md5; }
};

} // namespace filemirror
