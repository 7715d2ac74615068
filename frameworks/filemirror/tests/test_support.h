#pragma once
// Helpers shared by the mirror tests: scratch folders, digests, gzip, published file sets.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filemirror/filemirror.h"
#include "http_fixture.h"

namespace filemirror::testing {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

std::string md5Hex(const std::string& content);
std::string gzip(const std::string& content);
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
// `size` bytes of varied content, different for each seed.
std::string patternBytes(std::size_t size, unsigned seed);
// Paths of the regular files below `root`, relative to it, sorted.
std::vector<std::string> listTree(const std::filesystem::path& root);

struct TestFile {
    TestFile(std::string path, std::string content, std::string properties = "", bool compressed = false)
        : path(std::move(path)), content(std::move(content)), properties(std::move(properties)), compressed(compressed) {}

    std::string path;
    std::string content;
    std::string properties;
    bool compressed;  // stream mode only: stored as a gzip member with "zsize"
};

// Serves a per-file set below `directory` ("/m/" gives /m/manifest.json and /m/content/...)
// and returns the manifest's URL.
std::string publishPerFile(HttpFixture& server, const std::string& directory, const std::vector<TestFile>& files);
// Serves a stream-mode set: /<directory>/manifest.json and /<directory>/data.bin.
std::string publishStream(HttpFixture& server, const std::string& directory, const std::vector<TestFile>& files);
// The manifest text of either mode.
std::string manifestText(const std::vector<TestFile>& files, bool stream);

// A mirror of `sourceUrl` into `target`, given as a "file://" URI with a final "/".
std::unique_ptr<FileMirror> makeMirror(const std::string& sourceUrl, const std::filesystem::path& target);

// connect, checkLocalFiles and sync in a row; the status of the first step that fails.
SyncStatus mirrorOnce(FileMirror& mirror);

// Polls `condition` every millisecond for up to 10 seconds; false when it never held.
bool waitFor(const std::function<bool()>& condition);

} // namespace filemirror::testing
