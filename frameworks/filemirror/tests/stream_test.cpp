// Stream mode: byte-range batches of one stream file, gzip members, empty files, cancel.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace filemirror::testing {
namespace {

// Lays the test files end to end in one served data.bin, runs a mirror against it, and judges the
// result by the Range headers the server recorded, the final status and the files on disk. Where
// publish is used it comes first, because haveLocally and newMirror read the file list and
// manifest URL it stores, and changes to what is served come after it. The expected ranges follow
// from the sizes alone: an entry starts where the stored bytes of the entries before it end.
class StreamTest : public ::testing::Test {
protected:
    void publish(std::vector<TestFile> published) {
        files = std::move(published);
        source = publishStream(server, "/m/", files);
    }
    // Writes the current copy of the files whose paths are given.
    void haveLocally(const std::vector<std::string>& paths) {
        for (const TestFile& file : files) {
            if (std::find(paths.begin(), paths.end(), file.path) != paths.end()) {
                writeFile(target / file.path, file.content);
            }
        }
    }
    // Calling this is also a check: it fails the test when a recorded batch request carries a
    // User-Agent, whatever its range is.
    std::vector<std::string> streamRanges() const {
        std::vector<std::string> ranges;
        for (const RecordedRequest& request : server.requestsFor("/m/data.bin")) {
            ranges.push_back(request.range);
            EXPECT_TRUE(request.userAgent.empty()) << "batch requests carry no User-Agent";
        }
        return ranges;
    }
    // Works in both directions: each published file must match, and the count rules out extras
    // such as a leftover partial file. The count also catches a missing empty file, because
    // readFile returns an empty string for a path it cannot open.
    void expectMirrored() const {
        for (const TestFile& file : files) {
            EXPECT_EQ(readFile(target / file.path), file.content) << file.path;
        }
        EXPECT_EQ(listTree(target.path()).size(), files.size());
    }
    std::unique_ptr<FileMirror> newMirror() { return makeMirror(source, target.path()); }

    HttpFixture server;
    TempDir target;
    std::vector<TestFile> files;
    std::string source;
};

TEST_F(StreamTest, RequestsOneRangePerRunOfMissingFiles) {
    // The entries start at 0, 100, 150, 180 and 200. With A and D present, B and sub/C touch and
    // share the range 100 to 179, while D splits E off into 200 to 209. The end of a Range header
    // is inclusive.
    publish({{"A", patternBytes(100, 1)},
             {"B", patternBytes(50, 2)},
             {"sub/C", patternBytes(30, 3)},
             {"D", patternBytes(20, 4)},
             {"E", patternBytes(10, 5)}});
    haveLocally({"A", "D"});
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, 0) << status.message;
    EXPECT_EQ(streamRanges(), (std::vector<std::string>{"bytes=100-179", "bytes=200-209"}));
    expectMirrored();
    const SyncProgress progress = mirror->getProgress();
    // 100 + 50 + 30 + 20 + 10: A and D count as done although they were not transferred, so
    // progress reaches its end when part of the set was already current.
    EXPECT_EQ(progress.doneBytes, 210);
    EXPECT_EQ(progress.overall, 1.0f);

    // Without this the two ranges of the first run would still be on record and the check for an
    // empty list would fail.
    server.clearRequests();
    auto again = newMirror();
    EXPECT_EQ(mirrorOnce(*again).code, 0);
    EXPECT_TRUE(streamRanges().empty()) << "a second run transfers nothing";
}

TEST_F(StreamTest, CompressedMembersInflateAndKeepTheOffsetsOfLaterEntries) {
    // The run of z shrinks under gzip, so plain.bin starts at the length of that member and not at
    // byte 100. Adding up inflated sizes instead would cut the later entries at the wrong places.
    publish({{"text.txt", std::string(100, 'z'), "", true},
             {"plain.bin", patternBytes(300, 6)},
             {"big.txt", std::string(50000, 'q') + patternBytes(20000, 7), "", true},
             {"tail.bin", patternBytes(64, 8)}});
    auto mirror = newMirror();
    ASSERT_EQ(mirror->connect().status.code, 0);
    const SyncInfo checked = mirror->checkLocalFiles();
    // No file is local, so all 70464 inflated bytes are due, and only the smaller stored size of
    // the gzip members can make the transfer figure lower.
    EXPECT_LT(checked.bytesToTransfer, checked.totalBytes);
    const SyncStatus status = mirror->sync();
    EXPECT_EQ(status.code, 0) << status.message;
    expectMirrored();
    EXPECT_EQ(mirror->getProgress().doneBytes, checked.totalBytes) << "progress counts inflated bytes";
}

TEST_F(StreamTest, EmptyFilesTravelWithTheNextBatchOrAloneAtTheEnd) {
    // Empty entries take no room, so fetched.bin starts at 40 + 40 = 80 and the last two entries
    // both sit at 105, the end of the stream. A byte range cannot express zero bytes, so an empty
    // file has to be created without a request of its own.
    publish({{"current.bin", patternBytes(40, 9)},
             {"empty-middle", ""},
             {"also-current.bin", patternBytes(40, 10)},
             {"fetched.bin", patternBytes(25, 11)},
             {"dir/empty-end", ""},
             {"empty-last", ""}});
    haveLocally({"current.bin", "also-current.bin"});
    auto mirror = newMirror();
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(streamRanges(), (std::vector<std::string>{"bytes=80-104"}));
    expectMirrored();
}

TEST_F(StreamTest, WholeFileAnswerToALaterRangeIsAnError) {
    publish({{"A", patternBytes(100, 12)}, {"B", patternBytes(50, 13)}});
    haveLocally({"A"});
    // B needs bytes 100 to 149, but the answer now starts at byte 0. Reading it as if the range
    // had been honoured would store the first bytes of A as B.
    server.change("/m/data.bin", [](ServedFile& file) { file.ignoreRange = true; });
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.message, "range request answered with the whole stream file: /m/data.bin");
    EXPECT_EQ(listTree(target.path()), std::vector<std::string>{"A"});
}

TEST_F(StreamTest, WholeFileAnswerToARangeFromZeroIsRead) {
    publish({{"A", patternBytes(100, 14)}, {"B", patternBytes(50, 15)}, {"C", patternBytes(70, 16)}});
    haveLocally({"B"});
    server.change("/m/data.bin", [](ServedFile& file) { file.ignoreRange = true; });
    server.setPauseHandler(nullptr);
    auto mirror = newMirror();
    // The first batch [0, 100) gets the whole file; the connection is renewed for [150, 220),
    // which then fails because the server keeps ignoring ranges.
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(readFile(target / "A"), files[0].content);
    // The first answer carried all 220 bytes, yet C is still asked for with its own range, from
    // 100 + 50 = 150 to 219, because the current B lies between the two batches.
    EXPECT_EQ(streamRanges(), (std::vector<std::string>{"bytes=0-99", "bytes=150-219"}));
}

TEST_F(StreamTest, WrongContentIsAChecksumErrorAndLeavesNoFile) {
    publish({{"A", patternBytes(100, 17)}, {"B", patternBytes(50, 18)}});
    std::string corrupted = patternBytes(100, 17) + patternBytes(50, 18);
    // Index 120 is byte 20 of B, which starts at 100. Flipping one bit keeps the length, so only
    // the digest can tell, and the manifest published above still holds the right one.
    corrupted[120] ^= 1;
    server.serve("/m/data.bin", corrupted);
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    const std::string path = (target / "B").native();
    EXPECT_EQ(status.message, "checksum error: " + path + " md5: " + md5Hex(corrupted.substr(100)) +
                                  " expected: " + md5Hex(files[1].content));
    EXPECT_EQ(listTree(target.path()), std::vector<std::string>{"A"}) << "no temporary file is left either";
}

// The files of a batch are checked while the next ones arrive: a wrong file is still the error,
// and nothing from it on is kept, whatever arrived after it.
TEST_F(StreamTest, WrongFileBeforeLargerOnesIsTheErrorAndEndsWhatIsKept) {
    publish({{"A", patternBytes(3000, 24)},
             {"B", patternBytes(70000, 25)},
             {"C", patternBytes(900000, 26)},
             {"D", patternBytes(500, 27)}});
    std::string corrupted;
    for (const TestFile& file : files) {
        corrupted += file.content;
    }
    corrupted[3000 + 69999] ^= 1;  // the last byte of B
    server.serve("/m/data.bin", corrupted);

    struct Case {
        const char* name;
        std::int64_t cutAfter;  // -1: the body arrives whole
    };
    // B is complete at byte 73000, and the cuts come at 473000 and 973100. The network failure
    // therefore lies behind the wrong file and must not replace the checksum error.
    for (const Case& each : {Case{"whole body", -1}, Case{"connection cut inside C", 3000 + 70000 + 400000},
                             Case{"connection cut inside D", 3000 + 70000 + 900000 + 100}}) {
        SCOPED_TRACE(each.name);
        // A file A kept from the previous round would count as current, and the batch would then
        // start at byte 3000 instead of 0. The mirror creates the folder again.
        fs::remove_all(target.path());
        server.change("/m/data.bin", [&](ServedFile& file) { file.cutAfterBytesOnce = each.cutAfter; });
        auto mirror = newMirror();
        const SyncStatus status = mirrorOnce(*mirror);
        EXPECT_EQ(status.code, -1);
        EXPECT_EQ(status.message, "checksum error: " + (target / "B").native() + " md5: " +
                                      md5Hex(corrupted.substr(3000, 70000)) + " expected: " + md5Hex(files[1].content));
        // C arrives whole in two of the three cases and must still not appear, because it follows
        // the wrong file.
        EXPECT_EQ(listTree(target.path()), std::vector<std::string>{"A"});
    }
}

// Lanes of the digest engine fill and drain at different speeds: small, empty, block-spanning
// and large files, several in flight at once, each checked against its own digest.
TEST_F(StreamTest, ManyFilesOfMixedSizesInOneBatchMirrorByteForByte) {
    std::vector<TestFile> published;
    for (int i = 0; i < 45; ++i) {
        // Adding i varies the sizes from one round of nine to the next: i = 0 gives the only empty
        // file, i = 9 gives 9 bytes and i = 2 gives 65, one more than an MD5 block. The seed
        // changes too, so swapped contents would not go unnoticed.
        const std::size_t sizes[] = {0, 1, 63, 64, 65, 4096, 300000, 1100000, 20000};
        published.push_back({"mixed/f" + std::to_string(i), patternBytes(sizes[i % 9] + i, 100 + i)});
    }
    publish(published);
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, 0) << status.message;
    expectMirrored();
}

TEST_F(StreamTest, CutConnectionReportsTheNetworkFailure) {
    publish({{"A", patternBytes(5000, 19)}, {"B", patternBytes(5000, 20)}});
    // Byte 7000 is 2000 bytes into B, so A is complete and kept, while B can only be a partial
    // file that must be gone afterwards.
    server.change("/m/data.bin", [](ServedFile& file) { file.cutAfterBytesOnce = 7000; });
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_NE(status.message.find("network error"), std::string::npos) << status.message;
    EXPECT_EQ(listTree(target.path()), std::vector<std::string>{"A"});

    // The served file is not reset here: the cut was spent on the first answer, so this run can
    // complete the set.
    auto again = newMirror();
    EXPECT_EQ(mirrorOnce(*again).code, 0);
    expectMirrored();
}

TEST_F(StreamTest, CancelBetweenFilesLeavesTheFinishedFilesWhole) {
    // "two" spans several blocks, so the cancel is seen before it is complete.
    publish({{"one", patternBytes(3000, 21)}, {"two", patternBytes(20000, 22)}, {"three", patternBytes(3000, 23)}});
    server.change("/m/data.bin", [](ServedFile& file) { file.pauseAt = {3000}; });
    auto mirror = newMirror();
    // Set after the mirror exists, because the handler uses it by reference to cancel while sync
    // is still running.
    server.setPauseHandler([&](const std::string&, std::int64_t) {
        // Bytes sent are not yet bytes handled, so the cancel waits until progress covers the 3000
        // bytes of "one". The wait is limited, so a stalled mirror fails the test instead of
        // hanging it.
        EXPECT_TRUE(waitFor([&] { return mirror->getProgress().doneBytes >= 3000; }));
        mirror->cancel();
    });
    ASSERT_EQ(mirror->connect().status.code, 0);
    mirror->checkLocalFiles();
    const SyncStatus status = mirror->sync();
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(status.message, "user cancelled");
    EXPECT_EQ(listTree(target.path()), std::vector<std::string>{"one"});
    // Comparing inside EXPECT_TRUE keeps 3000 binary bytes out of the failure message.
    EXPECT_TRUE(readFile(target / "one") == files[0].content);
}

TEST_F(StreamTest, StreamPathIsRelativeToTheManifestAndPercentEncoded) {
    const std::string content = patternBytes(40, 40);
    server.serve("/m/my data.bin", content);
    // Written by hand because manifestText names data.bin as its stream. The leading slash does
    // not lead to the server's root: the file is still looked up beside the manifest, below /m/.
    server.serve("/m/manifest.json", R"({"version": 4, "stream": "/my data.bin", "files": {"required": [)"
                                     R"({"path": "x", "md5": ")" + md5Hex(content) + R"(", "size": 40}]}})");
    auto mirror = makeMirror(server.url("/m/manifest.json"), target.path());
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    const std::vector<RecordedRequest> requests = server.requestsFor("/m/my data.bin");
    // The lookup takes the decoded path, while uri holds the text as it was sent, which is where
    // %20 shows. ASSERT ends the test before an empty list could be indexed.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].uri, "/m/my%20data.bin");
    EXPECT_EQ(requests[0].range, "bytes=0-39");
    EXPECT_EQ(readFile(target / "x"), content);
}

TEST_F(StreamTest, FileIndexCountsWithinEachBatch) {
    std::vector<TestFile> published;
    for (int i = 0; i < 8; ++i) {
        published.push_back({"f" + std::to_string(i), patternBytes(100, 30 + i)});
    }
    publish(published);
    haveLocally({"f2", "f5"});  // batches {f0, f1}, {f3, f4}, {f6, f7}
    std::vector<std::int64_t> pauses;
    for (int i : {0, 1, 3, 4, 6, 7}) {
        pauses.push_back(i * 100 + 1);  // one byte into each fetched file
    }
    server.change("/m/data.bin", [&](ServedFile& file) { file.pauseAt = pauses; });
    auto mirror = newMirror();
    std::vector<int> indices;
    server.setPauseHandler([&](const std::string&, std::int64_t offset) {
        // Offsets count from the start of data.bin and not of the batch: 301 / 100 gives f3.
        // Progress can trail the sent bytes, so the index is read only once the mirror names this
        // file.
        const std::string expected = (target / ("f" + std::to_string(offset / 100))).native();
        EXPECT_TRUE(waitFor([&] { return mirror->getProgress().currentFile == expected; }));
        indices.push_back(mirror->getProgress().fileIndex);
    });
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 0, 1, 0, 1}));
    expectMirrored();
}

} // namespace
} // namespace filemirror::testing
