// Comparing the manifest with the local copies.

#include <functional>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace filemirror::testing {
namespace {

// Publishes small file sets on the in-process HTTP server, prepares a temporary target folder and
// compares the counters from checkLocalFiles with known numbers. In the fixture, check() builds a
// stream-mode mirror for a set, connects it and runs the comparison, so local copies have to be
// written before it is called. The mirror stays in the fixture, which lets a test run another
// check or a sync on the state the first one left. The tests at the end publish file by file with
// their own objects, to cover a connect that failed or never happened.
class LocalCheckTest : public ::testing::Test {
protected:
    // Replaces the fixture's mirror, so properties and skipped directories from an earlier call do
    // not carry over, while the target folder and its contents do. Filters are added before
    // connect().
    SyncInfo check(const std::vector<TestFile>& files, const std::vector<std::string>& properties = {},
                   const std::vector<std::string>& skipped = {}) {
        mirror = makeMirror(publishStream(server, "/m/", files), target.path());
        for (const std::string& property : properties) {
            mirror->addProperty(property);
        }
        for (const std::string& directory : skipped) {
            mirror->addSkippedDirectory(directory);
        }
        EXPECT_EQ(mirror->connect().status.code, 0);
        return mirror->checkLocalFiles();
    }

    HttpFixture server;
    TempDir target;
    std::unique_ptr<FileMirror> mirror;
};

// The contents are 1 to 5 bytes long, so a byte total also shows which entries were selected.
// Accepting "en" drops only "de": 1 + 2 + 4 + 5 = 12. Accepting "EN" drops both tagged entries: 1
// + 4 + 5 = 10. Skipping "skip" drops the entry below it and the file of that name: 1 + 2 + 3 = 6.
TEST_F(LocalCheckTest, SelectionByPropertiesAndSkippedDirectories) {
    // The set holds both a file "skip" and a file below "skip/", which could not exist together on
    // disk. That works here because the test only checks and never syncs.
    const std::vector<TestFile> files = {
        {"untagged", "1"}, {"en", "22", "en"}, {"de", "333", "de"}, {"skip/x", "4444"}, {"skip", "55555"}};
    struct Case {
        const char* name;
        std::vector<std::string> properties;
        std::vector<std::string> skipped;
        int filesToFetch;
        std::int64_t totalBytes;
    };
    const Case cases[] = {
        {"nothing accepted selects everything", {}, {}, 5, 15},
        {"accepted property and untagged entries", {"en"}, {}, 4, 12},
        {"properties compare exactly", {"EN"}, {}, 3, 10},
        {"skipped folder and same-named file", {}, {"skip"}, 3, 6},
    };
    for (const Case& c : cases) {
        const SyncInfo info = check(files, c.properties, c.skipped);
        EXPECT_EQ(info.filesToFetch, c.filesToFetch) << c.name;
        EXPECT_EQ(info.totalBytes, c.totalBytes) << c.name;
        // The target is empty and no entry is compressed, so the bytes to transfer equal the
        // content bytes.
        EXPECT_EQ(info.bytesToTransfer, c.totalBytes) << c.name;
    }
}

TEST_F(LocalCheckTest, CountsCurrentChangedAndCompressedFiles) {
    const std::vector<TestFile> files = {{"current.txt", std::string(1000, 'c'), "", true},
                                         {"changed.txt", "abcdef"},
                                         {"missing.txt", "missing"},
                                         {"short.txt", "longer text"}};
    writeFile(target / "current.txt", files[0].content);
    // Same length as the published text, so only the digest can tell that this copy is out of
    // date; short.txt below differs in length as well.
    writeFile(target / "changed.txt", "abcdeF");
    writeFile(target / "short.txt", "short");
    const SyncInfo info = check(files);
    // Transfer counters use the compressed size of current.txt, content counters its 1000 bytes.
    const std::int64_t zsize = static_cast<std::int64_t>(gzip(files[0].content).size());
    EXPECT_EQ(info.status.code, 0);
    EXPECT_EQ(info.filesToFetch, 3);
    EXPECT_EQ(info.upToDateFiles, 1);
    EXPECT_EQ(info.upToDateBytes, 1000);
    EXPECT_EQ(info.upToDateTransferBytes, zsize);
    EXPECT_EQ(info.totalBytes, 1000 + 6 + 7 + 11);
    // Covers the whole selection, including the current file that needs no transfer;
    // upToDateTransferBytes holds the share already present.
    EXPECT_EQ(info.bytesToTransfer, zsize + 6 + 7 + 11);
}

// The first digest is written in upper case, while the mirror's own digests are lower-case hex.
// Entries like these count neither as up to date nor as files to fetch, and sync() still succeeds.
TEST_F(LocalCheckTest, DigestsThatCannotMatchAreNeverFetched) {
    writeFile(target / "upper", "x");
    const std::string manifest = R"({"version": 4, "files": {"required": [)"
                                 R"({"path": "upper", "md5": ")" + std::string("9DD4E461268C8034F5C8564E155C67A6") +
                                 R"(", "size": 1}, {"path": "empty", "md5": "", "size": 1}]}})";
    server.serve("/m/manifest.json", manifest);
    mirror = makeMirror(server.url("/m/manifest.json"), target.path());
    ASSERT_EQ(mirror->connect().status.code, 0);
    const SyncInfo info = mirror->checkLocalFiles();
    EXPECT_EQ(info.filesToFetch, 0);
    EXPECT_EQ(info.upToDateFiles, 0);
    EXPECT_EQ(mirror->sync().code, 0);
    EXPECT_EQ(readFile(target / "upper"), "x") << "a listed file is not cleaned up";
    // The single request is the manifest from connect(); neither the check nor the sync asked for
    // content.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LocalCheckTest, FolderInAFilesPlaceIsThrown) {
    fs::create_directories(target / "taken");
    // A directory at a listed path is reported as an exception, not counted as a missing file.
    EXPECT_THROW(check({{"first", "1"}, {"taken", "22"}}), fs::filesystem_error);
}

// Copies are read in turn, several at a time: every kind of entry among many, in sizes that
// span blocks, is counted as it would be one after another.
TEST_F(LocalCheckTest, ManyCopiesReadSideBySideAreCountedExactly) {
    std::vector<TestFile> files;
    int changed = 0;
    int missing = 0;
    std::int64_t upToDateBytes = 0;
    for (int i = 0; i < 40; ++i) {
        const std::size_t sizes[] = {0, 1, 64, 700, 300000, 1200000, 65};
        // Adding i makes the sizes differ between rounds of the table. Only i = 0 gives an empty
        // file, and that one is left unchanged, so the byte flip below always has a byte to work
        // on.
        files.push_back({"copies/c" + std::to_string(i), patternBytes(sizes[i % 7] + i, 200 + i)});
        std::string local = files.back().content;
        // Of the 40 copies, 8 are changed (1, 6, ... 36) and 4 are missing (2, 20, 29, 38); 11
        // meets both conditions and counts as changed. That leaves 28 up to date and 12 to fetch.
        if (i % 5 == 1) {
            // Flipping one bit keeps the size, so the copy has to be read to find the difference.
            local[local.size() / 2] ^= 1;
            ++changed;
        } else if (i % 9 == 2) {
            ++missing;
            continue;
        } else {
            upToDateBytes += static_cast<std::int64_t>(local.size());
        }
        writeFile(target / files.back().path, local);
    }
    const SyncInfo info = check(files);
    EXPECT_EQ(info.filesToFetch, changed + missing);
    EXPECT_EQ(info.upToDateFiles, 40 - changed - missing);
    EXPECT_EQ(info.upToDateBytes, upToDateBytes);
}

// Entries before the one that fails are checked again, those after it keep what the previous
// check found, wherever the failing one stood among the copies being read; the mirror goes on
// working once the folder is gone.
TEST_F(LocalCheckTest, FailedEntryAmongManyCopiesLeavesTheLaterOnesAsTheyWere) {
    // Covers the first and last entries and the positions around sixteen, the number of MD5 lanes
    // that are compressed side by side.
    for (const std::size_t taken : {0, 15, 16, 17, 29}) {
        SCOPED_TRACE(taken);
        std::vector<TestFile> files;
        std::int64_t offset = 0;
        for (std::size_t i = 0; i < 30; ++i) {
            files.push_back({"many/f" + std::to_string(i), patternBytes(i % 3 == 0 ? 600000 : 900, static_cast<unsigned>(i))});
            writeFile(target / files.back().path, files.back().content);
            // Sums the sizes before the failing entry, which is its offset in the stream file
            // because nothing is compressed. For taken = 15 that is 5 * 600000 + 10 * 900 =
            // 3009000.
            offset += i < taken ? static_cast<std::int64_t>(files.back().content.size()) : 0;
        }
        // This complete check records all entries as up to date; entries behind the failing one
        // keep that result later.
        EXPECT_EQ(check(files).upToDateFiles, 30);

        const fs::path folder = target / files[taken].path;
        fs::remove(folder);
        fs::create_directories(folder);
        const std::size_t after = (taken + 1) % 30;  // changed, but not reached when taken < 29
        writeFile(target / files[after].path, "changed");
        EXPECT_THROW(mirror->checkLocalFiles(), fs::filesystem_error);
        // The path has to be free again before sync() can put the file there.
        fs::remove(folder);

        // Only the failed entry is fetched: the later ones were not reached.
        server.clearRequests();
        // Runs without a new check, so it works from the mix of new and earlier results that the
        // exception left behind.
        EXPECT_EQ(mirror->sync().code, 0);
        std::vector<std::string> ranges;
        for (const RecordedRequest& request : server.requestsFor("/m/data.bin")) {
            ranges.push_back(request.range);
        }
        const auto last = offset + static_cast<std::int64_t>(files[taken].content.size()) - 1;
        if (after > taken) {
            // The range end is inclusive: for taken = 15 the request is bytes=3009000-3608999.
            EXPECT_EQ(ranges, std::vector<std::string>{"bytes=" + std::to_string(offset) + "-" + std::to_string(last)});
        } else {
            // With taken = 29 the changed file is entry 0, which was examined before the failure.
            // Entries 0 and 29 are not neighbours in the stream, so they take two requests.
            EXPECT_EQ(ranges.size(), 2u) << "the changed first entry was checked again";
        }
        // Unless it was entry 0, the changed file was not repaired by the sync, and this complete
        // check now finds it.
        EXPECT_EQ(mirror->checkLocalFiles().upToDateFiles, after > taken ? 29 : 30);
        fs::remove_all(target.path());
    }
}

// The listed file is missing locally, yet it is not counted: after cancel() even the totals stay
// at zero.
TEST_F(LocalCheckTest, CancelledMirrorExaminesNoEntry) {
    mirror = makeMirror(publishStream(server, "/m/", {{"a", "1"}}), target.path());
    ASSERT_EQ(mirror->connect().status.code, 0);
    mirror->cancel();
    const SyncInfo info = mirror->checkLocalFiles();
    EXPECT_EQ(info.filesToFetch, 0);
    EXPECT_EQ(info.totalBytes, 0);
}

} // namespace
} // namespace filemirror::testing

namespace filemirror::testing {
namespace {

// Current local copies of a published set; the manifest then goes bad in several ways.
TEST(LocalCheckAfterFailedConnect, ComparesNothingAndCountsNothing) {
    const std::vector<TestFile> files = {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}};
    // The first entry is valid and matches the local a.txt; the second lacks its path. If entries
    // parsed before the error were kept, the check would count one file as up to date.
    const std::string broken = R"({"version": 4, "files": {"required": [{"path": "a.txt", "md5": ")" +
                               md5Hex("alpha") + R"(", "size": 5}, {"size": 4}]}})";
    struct Case {
        const char* name;
        std::function<void(HttpFixture&)> spoil;  // runs after a first, clean connect
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"schema error part way", [&](HttpFixture& server) { server.serve("/m/manifest.json", broken); }, -1,
         "Schema error. Missing \"path\" element."},
        {"version mismatch",
         [](HttpFixture& server) { server.serve("/m/manifest.json", R"({"version": 9, "files": {}})"); }, -1,
         "Version mismatch."},
        {"not JSON", [](HttpFixture& server) { server.serve("/m/manifest.json", "<html></html>"); }, -1,
         "Failed to parse response (JSON error)"},
    };
    for (const Case& c : cases) {
        HttpFixture server;
        TempDir target;
        const std::string source = publishPerFile(server, "/m/", files);
        for (const TestFile& file : files) {
            writeFile(target / file.path, file.content);
        }
        auto mirror = makeMirror(source, target.path());
        // Gives the mirror a good file list first, so the test shows that the failed connect below
        // does not leave it in use.
        ASSERT_EQ(mirror->connect().status.code, 0) << c.name;
        c.spoil(server);
        EXPECT_EQ(mirror->connect().status.code, c.code) << c.name;

        const SyncInfo checked = mirror->checkLocalFiles();
        // The check passes on the status of the failed connect, code and message alike.
        EXPECT_EQ(checked.status.code, c.code) << c.name;
        EXPECT_EQ(checked.status.message, c.message) << c.name;
        // The explicit conversions give the initializer list a single element type.
        for (const std::int64_t counter : {std::int64_t{checked.filesToFetch}, checked.bytesToTransfer,
                                           checked.totalBytes, std::int64_t{checked.upToDateFiles},
                                           checked.upToDateTransferBytes, checked.upToDateBytes}) {
            EXPECT_EQ(counter, 0) << c.name;
        }
        EXPECT_EQ(mirror->sync().code, -1) << c.name;
        // The refused sync must not treat an unusable manifest as an empty one and clean up the
        // local copies.
        EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"})) << c.name;
    }
}

// a.txt is absent from the target, but without a manifest the check reports an error and counts
// nothing to fetch.
TEST(LocalCheckAfterFailedConnect, CheckWithoutAnyConnectIsRefused) {
    HttpFixture server;
    TempDir target;
    auto mirror = makeMirror(publishPerFile(server, "/m/", {{"a.txt", "alpha"}}), target.path());
    const SyncInfo checked = mirror->checkLocalFiles();
    EXPECT_EQ(checked.status.code, -1);
    EXPECT_EQ(checked.status.message, "not connected");
    EXPECT_EQ(checked.filesToFetch, 0);
}

} // namespace
} // namespace filemirror::testing
