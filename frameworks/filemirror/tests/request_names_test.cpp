// Names that look like URL syntax: mirrored byte for byte and requested exactly as encoded.

#include <set>

#include <gtest/gtest.h>

#include "test_support.h"

namespace filemirror::testing {
namespace {

// Mirrors files whose names contain URL syntax and checks both ends: the name on disk must equal
// the manifest path byte for byte, and the request must carry it percent-encoded exactly once. One
// table feeds both tests. Per-file mode compares each request with the table's second column;
// stream mode fetches the content as one data file, so there no name may reach a request at all.
struct NameCase {
    const char* name;       // the manifest path
    const char* requested;  // its request path below /m/content/
};

// A percent sign is plain data even before two hex digits, so "100%25.txt" is requested as
// "100%2525.txt"; decoding once too often would turn it into the entry above it. Slashes between
// folders stay, and non-ASCII letters are encoded byte by byte from UTF-8. The break in the
// literal before "e/" is needed because a hex escape would otherwise take in the e as a further
// digit.
const NameCase kNames[] = {
    {"common/names/100%.txt", "common/names/100%25.txt"},
    {"common/names/100%25.txt", "common/names/100%2525.txt"},
    {"pct%20name.txt", "pct%2520name.txt"},
    {"nested %41 pct.bin", "nested%20%2541%20pct.bin"},
    {"hash#and?query", "hash%23and%3Fquery"},
    {"with blank.txt", "with%20blank.txt"},
    {"gr\xc3\xbc\xc3\x9f" "e/\xe6\x97\xa5\xe6\x9c\xac.txt", "gr%C3%BC%C3%9Fe/%E6%97%A5%E6%9C%AC.txt"},
    {"a+b;c=d&e@f:g.txt", "a%2Bb%3Bc%3Dd%26e%40f%3Ag.txt"},
    {"plain-name_1.~txt", "plain-name_1.~txt"},
};

// Each file gets its own seed and a length from 100 to 396 bytes in steps of 37, so contents
// swapped between two names are noticed.
std::vector<TestFile> namedFiles() {
    std::vector<TestFile> files;
    unsigned seed = 0;
    for (const NameCase& c : kNames) {
        files.push_back({c.name, patternBytes(100 + seed * 37, seed)});
        ++seed;
    }
    return files;
}

void expectMirrored(const TempDir& target, const std::vector<TestFile>& files, const char* mode) {
    std::vector<std::string> expected;
    for (const TestFile& file : files) {
        expected.push_back(file.path);
        // Compared inside EXPECT_TRUE so that a failure reports the mode and path and not the
        // binary content.
        EXPECT_TRUE(readFile(target / file.path) == file.content) << mode << ": " << file.path;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listTree(target.path()), expected) << mode;
}

TEST(RequestNames, PerFileRequestsEachNameEncodedOnce) {
    HttpFixture server;
    TempDir target;
    const std::vector<TestFile> files = namedFiles();
    auto mirror = makeMirror(publishPerFile(server, "/m/", files), target.path());
    const SyncStatus status = mirrorOnce(*mirror);
    ASSERT_EQ(status.code, 0) << status.message;
    expectMirrored(target, files, "per file");

    // A multiset ignores the order of requests but keeps duplicates, so a file fetched twice or
    // under a second spelling fails the comparison.
    std::multiset<std::string> requested;
    for (const RecordedRequest& request : server.requests()) {
        requested.insert(request.uri);
    }
    std::multiset<std::string> expected{"/m/manifest.json"};
    for (const NameCase& c : kNames) {
        expected.insert(std::string("/m/content/") + c.requested);
    }
    EXPECT_EQ(requested, expected);

    // A second mirror has to find every file again under its literal name, which shows that the
    // local check uses the same spelling as the download.
    auto again = makeMirror(server.url("/m/manifest.json"), target.path());
    ASSERT_EQ(again->connect().status.code, 0);
    EXPECT_EQ(again->checkLocalFiles().upToDateFiles, static_cast<int>(files.size()));
}

TEST(RequestNames, StreamModeMirrorsEveryNameInPlainAndGzipManifests) {
    for (const bool gzipped : {false, true}) {
        HttpFixture server;
        TempDir target;
        std::vector<TestFile> files = namedFiles();
        files[1].compressed = true;
        publishStream(server, "/m/", files);
        std::string manifestUrl = server.url("/m/manifest.json");
        if (gzipped) {
            // The gzip manifest describes the same files and is served beside the plain one, so
            // both rounds read the same data file.
            server.serve("/m/manifest.json.gz", gzip(manifestText(files, true)));
            manifestUrl = server.url("/m/manifest.json.gz");
        }
        auto mirror = makeMirror(manifestUrl, target.path());
        const SyncStatus status = mirrorOnce(*mirror);
        ASSERT_EQ(status.code, 0) << status.message;
        expectMirrored(target, files, gzipped ? "stream, gzip manifest" : "stream");
        for (const RecordedRequest& request : server.requests()) {
            // rfind from position 0 is a prefix test, which covers the plain and the gzip manifest
            // alike.
            EXPECT_TRUE(request.uri == "/m/data.bin" || request.uri.rfind("/m/manifest.json", 0) == 0) << request.uri;
        }
    }
}

} // namespace
} // namespace filemirror::testing
