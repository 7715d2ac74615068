/*
 * Checks ngl::DiskCache against real files: hits and misses by key and by version stamp, damaged
 * entries, the byte bound and the per-user folder path. The fixture makes a fresh temporary folder
 * before a test and removes it afterwards, so entries from one test cannot reach another. Its
 * helpers go round the cache to list, measure, read or overwrite the files themselves, which lets
 * a test tell an entry that is refused from one that was not written.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ngl/disk_cache.h"

namespace {

namespace fs = std::filesystem;

class DiskCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string; the
        // finished name is read back from the same buffer.
        std::string pattern = (fs::temp_directory_path() / "ngl_disk_cache_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::vector<fs::path> Entries() const
    {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            files.push_back(entry.path());
        return files;
    }
    uint64_t FolderBytes() const
    {
        uint64_t bytes = 0;
        for (const fs::path& file : Entries())
            bytes += fs::file_size(file);
        return bytes;
    }
    static std::string Read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Truncation matters for the shortened cases, which must not keep an old tail. The stream
    // closes on return, so the bytes are in the file before the cache reads it.
    static void Write(const fs::path& file, const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string m_folder;
};

TEST_F(DiskCacheTest, StoredValueLoadsInAnotherInstanceAndOtherKeysMiss)
{
    // The explicit length keeps the embedded NUL and what follows: 28 characters of text, the NUL,
    // 6 for "binary" and the literal's own terminator make 36. A cache that treated values as C
    // strings would return 28.
    const std::string value("#version 450\nvoid main() {}\n\0binary", 36);
    ngl::DiskCache(m_folder, "stamp 1", 1 << 20).Store("key a", value);
    ngl::DiskCache cache(m_folder, "stamp 1", 1 << 20);
    EXPECT_EQ(cache.Load("key a"), value);
    EXPECT_FALSE(cache.Load("key b"));
    EXPECT_FALSE(cache.Load("key a "));
}

// Each way of spoiling the only entry file; the spoilt entry is a miss, and a new store under the
// same key replaces it.
TEST_F(DiskCacheTest, DamagedEntryIsAMissAndIsRebuilt)
{
    struct Case
    {
        const char* name;
        std::string (*spoil)(std::string bytes);
    };
    // The edits work on a copy of the whole file. Flipping 0x20 in the second last byte changes
    // content but not size, so a length check alone would not notice it; the last case changes
    // byte 15 and also keeps the size.
    static const Case kCases[] = {
        {"empty file", [](std::string) { return std::string(); }},
        {"cut in the header", [](std::string bytes) { return bytes.substr(0, 12); }},
        {"cut in the value", [](std::string bytes) { return bytes.substr(0, bytes.size() - 3); }},
        {"a byte of the value flipped", [](std::string bytes) { bytes[bytes.size() - 2] ^= 0x20; return bytes; }},
        {"bytes after the value", [](std::string bytes) { return bytes + "x"; }},
        {"another magic", [](std::string bytes) { bytes[0] = 'X'; return bytes; }},
        {"a length far past the end", [](std::string bytes) { bytes[8 + 7] = '\x7f'; return bytes; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // This removes the folder itself, so the cache must create it again before Entries() can
        // list it.
        fs::remove_all(m_folder);
        ngl::DiskCache cache(m_folder, "stamp", 1 << 20);
        cache.Store("key", "the generated text");
        const std::vector<fs::path> files = Entries();
        ASSERT_EQ(files.size(), 1u);
        Write(files[0], c.spoil(Read(files[0])));
        EXPECT_FALSE(cache.Load("key"));
        cache.Store("key", "the rebuilt text");
        EXPECT_EQ(cache.Load("key"), "the rebuilt text");
        EXPECT_EQ(Entries().size(), 1u);
    }
}

TEST_F(DiskCacheTest, EntryOfAnotherVersionStampIsAMiss)
{
    ngl::DiskCache(m_folder, "generator 1", 1 << 20).Store("key", "old text");
    ngl::DiskCache newer(m_folder, "generator 2", 1 << 20);
    EXPECT_FALSE(newer.Load("key"));
    newer.Store("key", "new text");
    EXPECT_EQ(newer.Load("key"), "new text");
    EXPECT_FALSE(ngl::DiskCache(m_folder, "generator 1", 1 << 20).Load("key"));
}

TEST_F(DiskCacheTest, FolderStaysWithinTheBoundAndKeepsTheNewestEntry)
{
    // Forty values of 1000 bytes are 40000 bytes against a bound of 16384, so at most 16 can stay
    // and older ones have to go during the loop.
    constexpr uint64_t kBound = 16 * 1024;
    const std::string value(1000, 'v');
    {
        ngl::DiskCache cache(m_folder, "stamp", kBound);
        for (int i = 0; i < 40; ++i) {
            cache.Store("key " + std::to_string(i), value);
            EXPECT_LE(FolderBytes(), kBound) << "after entry " << i;
        }
        EXPECT_EQ(cache.Load("key 39"), value);
    }
    // A new process counts what the folder holds before its first store.
    ngl::DiskCache later(m_folder, "stamp", kBound);
    // These ten values take 10000 bytes and would fit alone; the bound is at risk only if the new
    // instance overlooks the files already there.
    for (int i = 40; i < 50; ++i)
        later.Store("key " + std::to_string(i), value);
    EXPECT_LE(FolderBytes(), kBound);
    EXPECT_EQ(later.Load("key 49"), value);
    // Emptying the folder at each store would also meet the bound, so more than one survivor is
    // required.
    EXPECT_GT(Entries().size(), 1u);
}

TEST_F(DiskCacheTest, ValueLargerThanTheBoundIsNotStored)
{
    ngl::DiskCache cache(m_folder, "stamp", 512);
    cache.Store("key", std::string(1024, 'v'));
    EXPECT_FALSE(cache.Load("key"));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(DiskCacheTest, UserFolderFollowsTheCacheHome)
{
    const char* cache_home = getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
    // is only compared with null, to tell an unset variable from an empty one.
    const std::string saved = cache_home ? cache_home : "";
    setenv("XDG_CACHE_HOME", "/tmp/cache home", 1);
    EXPECT_EQ(ngl::DiskCache::UserFolder(), "/tmp/cache home/Morvane Ltd/Vantrel");
    if (cache_home)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

}  // namespace
