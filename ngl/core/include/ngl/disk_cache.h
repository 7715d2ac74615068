// ngl::DiskCache: generated shader texts, compiled shader code and measured settings kept on disk
// between runs, one file per entry, named by a hash of the entry's inputs (its key). A file holds
// the version stamp it was written under, the whole key and a checksum of the value: a file of
// another stamp, key or checksum, or a damaged one, is a miss, and the caller's new value
// replaces it. Past the size bound the least recently used files go.
//
// Any thread may call; a process keeps its own running total of the folder's size, so processes
// that write at the same time may overshoot the bound until the next store. Files are written
// under a temporary name and renamed, so a reader never sees half an entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace ngl {

class DiskCache
{
public:
    // Entries of `folder` (made on the first store) written under `version_stamp`; at most
    // `max_bytes` of entry files.
    DiskCache(std::string folder, std::string version_stamp, uint64_t max_bytes);

    // The value stored under the key, or nothing.
    std::optional<std::string> Load(const std::string& key);
    // Stores the value under the key; a failed write leaves no entry and is not reported.
    void Store(const std::string& key, const std::string& value);

    // The folder's path; empty when no cache folder can be named.
    const std::string& Folder() const { return m_folder; }

    // The application's folder in the user's cache folder ($XDG_CACHE_HOME, else $HOME/.cache);
    // empty when neither variable is set.
    static std::string UserFolder();
    // The size bound of each of the user's caches.
    static constexpr uint64_t kUserMaxBytes = 128ull << 20;
    // A stamp of the loaded file that holds the code at the address (its path, size and change
    // time), for version stamps: an entry is read only by the build of the code that wrote it.
    static std::string CodeStamp(const void* address);

private:
    std::string PathOf(const std::string& key) const;
    void CountFolder();
    void Evict(const std::filesystem::path& kept);

    std::string m_folder;
    std::string m_version_stamp;
    uint64_t m_max_bytes;
    std::mutex m_mutex;
    bool m_counted = false;
    uint64_t m_bytes = 0;  // of the entry files, as this process knows them
};

}  // namespace ngl
