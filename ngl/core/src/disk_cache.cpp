/*
 * Keeps each key and value in a file of its own and bounds the folder's size by evicting the
 * entries used longest ago. Store writes magic, version stamp, key, checksum and value in the
 * order in which Load checks them, so a file of another version, a key with the same hash or a
 * damaged file is a miss and not an error. Store holds the mutex for the running total in m_bytes,
 * while Load takes no lock and relies on entries being replaced by rename. An empty folder name
 * turns both off.
 */
#include "ngl/disk_cache.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace ngl {

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'N', 'G', 'L', 'S', 'D', 'C', '1', '\0'};
// IsEntry goes by this extension, so the .tmp files of Store are neither counted nor evicted.
constexpr const char* kEntrySuffix = ".entry";
constexpr const char* kApplicationFolder = "Morvane Ltd/Vantrel";

uint64_t Fnv1a(const char* data, size_t size, uint64_t hash = 14695981039346656037ull)
{
    for (size_t i = 0; i < size; ++i) {
        // Without the cast a negative char would be sign-extended and change the high bits of the
        // hash too.
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Uses the machine's own byte order, as EntryReader::Number does, so entries can be read back only
// where that order is the same.
void AppendNumber(std::string& out, uint64_t value)
{
    char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

// The length in front keeps neighbouring fields apart: "ab" then "c" gives other bytes than "a"
// then "bc".
void AppendText(std::string& out, const std::string& text)
{
    AppendNumber(out, text.size());
    out += text;
}

// Reads an entry file's fields in order; any read past the end fails, and so do all after it.
class EntryReader
{
public:
    explicit EntryReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Expect(const char* data, size_t size)
    {
        if (!Has(size) || std::memcmp(m_bytes.data() + m_at, data, size) != 0)
            return m_ok = false;
        m_at += size;
        return true;
    }
    bool Number(uint64_t& value)
    {
        if (!Has(sizeof value))
            return m_ok = false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool ExpectText(const std::string& text)
    {
        // The lengths must agree before bytes are compared, so a longer stored text that merely
        // begins with the expected one does not match.
        uint64_t size = 0;
        return Number(size) && size == text.size() && Expect(text.data(), text.size());
    }
    bool Text(std::string& text)
    {
        uint64_t size = 0;
        // The size comes from the file, so it is held against the bytes left before anything is
        // copied.
        if (!Number(size) || !Has(size))
            return m_ok = false;
        text.assign(m_bytes, m_at, size);
        m_at += size;
        return true;
    }
    // Bytes left over after the last field make the entry invalid as well.
    bool AtEnd() const { return m_ok && m_at == m_bytes.size(); }

private:
    // Compares with the bytes left rather than adding to m_at, because a huge size from a damaged
    // file could wrap the sum. With 40 bytes and m_at at 32, a size of 8 passes and 9 fails.
    bool Has(uint64_t size) const { return m_ok && size <= m_bytes.size() - m_at; }

    // Only a reference, so the string must outlive the reader.
    const std::string& m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

bool ReadFile(const fs::path& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool IsEntry(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == kEntrySuffix;
}

}  // namespace

DiskCache::DiskCache(std::string folder, std::string version_stamp, uint64_t max_bytes)
    : m_folder(std::move(folder)), m_version_stamp(std::move(version_stamp)), m_max_bytes(max_bytes)
{
}

// A variable that is set but empty counts as unset. With neither variable the result is empty,
// which makes a cache built on it store and find nothing.
std::string DiskCache::UserFolder()
{
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home && *cache_home)
        return std::string(cache_home) + "/" + kApplicationFolder;
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.cache/" + kApplicationFolder;
    return std::string();
}

// Describes the binary that holds the address by path, size and modification time, so a rebuilt
// one normally gets another stamp. The result is empty when the binary or its status cannot be
// found.
std::string DiskCache::CodeStamp(const void* address)
{
    Dl_info info{};
    struct stat status{};
    if (!dladdr(address, &info) || !info.dli_fname || stat(info.dli_fname, &status) != 0)
        return std::string();
    return std::string(info.dli_fname) + " " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) +
           "." + std::to_string(status.st_mtim.tv_nsec);
}

std::string DiskCache::PathOf(const std::string& key) const
{
    static const char kDigits[] = "0123456789abcdef";
    // The digits are filled from the last to the first, as each step takes the lowest four bits; a
    // hash of 0x2f gives fourteen zeros and then 2f. Keys with equal hashes share a file, where
    // the later Store wins and the key kept inside tells Load whose it is.
    uint64_t hash = Fnv1a(key.data(), key.size());
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        name[static_cast<size_t>(i)] = kDigits[hash & 15];
    return m_folder + "/" + name + kEntrySuffix;
}

std::optional<std::string> DiskCache::Load(const std::string& key)
{
    if (m_folder.empty())
        return std::nullopt;
    const fs::path path = PathOf(key);
    std::string bytes;
    if (!ReadFile(path, bytes))
        return std::nullopt;
    EntryReader reader(bytes);
    uint64_t checksum = 0;
    std::string value;
    if (!reader.Expect(kMagic, sizeof kMagic) || !reader.ExpectText(m_version_stamp) || !reader.ExpectText(key) ||
        !reader.Number(checksum) || !reader.Text(value) || !reader.AtEnd() ||
        Fnv1a(value.data(), value.size()) != checksum)
        return std::nullopt;
    // A hit counts as a use for the eviction order.
    std::error_code error;
    // A failure here is ignored, as the value is already read and only the eviction order suffers.
    fs::last_write_time(path, fs::file_time_type::clock::now(), error);
    return value;
}

void DiskCache::Store(const std::string& key, const std::string& value)
{
    if (m_folder.empty())
        return;
    std::string bytes(kMagic, sizeof kMagic);
    AppendText(bytes, m_version_stamp);
    AppendText(bytes, key);
    AppendNumber(bytes, Fnv1a(value.data(), value.size()));
    AppendText(bytes, value);
    // An entry above the whole bound could never fit, whatever was evicted.
    if (bytes.size() > m_max_bytes)
        return;

    const std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code error;
    fs::create_directories(m_folder, error);
    // Counting waits for the first store, so a cache that only loads never scans the folder.
    if (!m_counted)
        CountFolder();
    static std::atomic<uint64_t> s_written{0};
    const fs::path path = PathOf(key);
    // The process id keeps programs sharing the folder apart, the counter the writes within one;
    // it is static because each DiskCache has its own mutex.
    const fs::path temporary = path.string() + "." + std::to_string(::getpid()) + "." + std::to_string(++s_written) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the test below and not unnoticed in
        // the destructor.
        file.close();
        if (!file) {
            fs::remove(temporary, error);
            return;
        }
    }
    // Must be read before the rename, which replaces the old file; with no old file the error
    // makes the size 0.
    const uintmax_t replaced = fs::file_size(path, error);
    const uint64_t old_size = error ? 0 : replaced;
    // The rename swaps the file in one step, so a concurrent Load sees the old entry or the new
    // one, never half of one.
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return;
    }
    // A total of 900 with an entry of 200 replaced by one of 300 becomes 1000. The minimum keeps
    // the unsigned total from wrapping when it has fallen behind the folder.
    m_bytes = m_bytes - std::min(m_bytes, old_size) + bytes.size();
    if (m_bytes > m_max_bytes)
        Evict(path);
}

void DiskCache::CountFolder()
{
    m_counted = true;
    m_bytes = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error)) {
        if (IsEntry(entry))
            m_bytes += entry.file_size(error);
    }
}

// Removes the least recently used entries but the one just stored until a quarter of the bound
// is free, so that the next stores do not each scan the folder.
void DiskCache::Evict(const fs::path& kept)
{
    struct File
    {
        fs::file_time_type used;
        uint64_t size;
        fs::path path;
    };
    std::vector<File> files;
    std::error_code error;
    // Counted afresh, which also takes in what other processes have added or removed.
    m_bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error)) {
        if (!IsEntry(entry))
            continue;
        File file{entry.last_write_time(error), entry.file_size(error), entry.path()};
        m_bytes += file.size;
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.used < b.used; });
    // A bound of 1000 gives a target of 750; dividing first avoids the overflow that multiplying
    // by 3 could bring.
    const uint64_t target = m_max_bytes - m_max_bytes / 4;
    for (const File& file : files) {
        if (m_bytes <= target)
            break;
        // A file that cannot be removed stays in the total, and the loop goes on to the next
        // oldest.
        if (file.path != kept && fs::remove(file.path, error))
            m_bytes -= std::min(m_bytes, file.size);
    }
}

}  // namespace ngl
