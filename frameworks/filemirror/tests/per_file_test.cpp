// Per-file downloads: resume, restarts, range answers and checksums.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace filemirror::testing {
namespace {

// Runs whole mirror runs against a local HTTP server that can cut, pause or alter its answers, and
// judges each run by status, recorded requests and the tree on disk. A test publishes its files
// first, since that sets the manifest URL a new mirror is made from, then changes single answers.
// A mirror serves one run; a fresh one over the same target folder stands for a restart, so only
// the disk carries state between runs. An unfinished download lies beside its target, under the
// target's name plus the content's MD5.
class PerFileTest : public ::testing::Test {
protected:
    // Keeps the list as the expected end state as well as serving it, so later changes to the
    // server's answers do not change what expectMirrored demands.
    void publish(std::vector<TestFile> published) {
        files = std::move(published);
        source = publishPerFile(server, "/m/", files);
    }
    std::unique_ptr<FileMirror> newMirror() { return makeMirror(source, target.path()); }
    // The MD5 in the name ties a partial file to one content: if the published bytes change, the
    // name changes too, and the old remainder is not resumed.
    fs::path partialOf(const TestFile& file) const { return (target / file.path).native() + "." + md5Hex(file.content); }
    // Compares the complete listing, not only the published names, so a leftover partial file or a
    // stray file fails the check as well.
    void expectMirrored() const {
        std::vector<std::string> expected;
        for (const TestFile& file : files) {
            expected.push_back(file.path);
            EXPECT_EQ(readFile(target / file.path), file.content) << file.path;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listTree(target.path()), expected);
    }

    HttpFixture server;
    TempDir target;
    std::vector<TestFile> files;
    std::string source;
};

// The first run covers an empty file, nested folders and a name with reserved characters; the
// second must find all five files current from the disk alone.
TEST_F(PerFileTest, MirrorsATreeAndASecondRunTransfersNothing) {
    publish({{"a.txt", "alpha"},
             {"sub/b.bin", patternBytes(20000, 1)},
             {"sub/deep/c.txt", "gamma"},
             {"empty.txt", ""},
             {"with space #1.txt", "spaced"}});
    auto first = newMirror();
    const SyncStatus status = mirrorOnce(*first);
    EXPECT_EQ(status.code, 0) << status.message;
    expectMirrored();
    // The lookup uses the plain path while uri holds the request as sent, which shows the
    // encoding: the blank becomes %20 and # becomes %23. A bare # would start a fragment and cut
    // the name short.
    const std::vector<RecordedRequest> spaced = server.requestsFor("/m/content/with space #1.txt");
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_EQ(spaced[0].uri, "/m/content/with%20space%20%231.txt");
    EXPECT_EQ(spaced[0].userAgent, "FileMirrorHttp");
    EXPECT_TRUE(spaced[0].range.empty());

    server.clearRequests();
    auto second = newMirror();
    ASSERT_EQ(second->connect().status.code, 0);
    const SyncInfo checked = second->checkLocalFiles();
    EXPECT_EQ(checked.filesToFetch, 0);
    EXPECT_EQ(checked.upToDateFiles, 5);
    // bytesToTransfer covers the whole mirror, current files included, so what is left to fetch is
    // the difference to upToDateTransferBytes.
    EXPECT_EQ(checked.bytesToTransfer - checked.upToDateTransferBytes, 0);
    EXPECT_EQ(second->sync().code, 0);
    EXPECT_EQ(server.requests().size(), 1u) << "only the manifest";
    expectMirrored();
}

// The cut leaves 20000 of 50000 bytes in the partial file and nothing under the final name. The
// second mirror takes its offset from the size of that file.
TEST_F(PerFileTest, ResumesADownloadCutByTheServer) {
    const TestFile big{"big.bin", patternBytes(50000, 2)};
    publish({big});
    server.change("/m/content/big.bin", [](ServedFile& file) { file.cutAfterBytesOnce = 20000; });

    auto first = newMirror();
    const SyncStatus cut = mirrorOnce(*first);
    EXPECT_EQ(cut.code, -1);
    EXPECT_NE(cut.message.find("network error"), std::string::npos) << cut.message;
    EXPECT_EQ(fs::file_size(partialOf(big)), 20000u);
    EXPECT_FALSE(fs::exists(target / "big.bin"));

    auto second = newMirror();
    EXPECT_EQ(mirrorOnce(*second).code, 0);
    const std::vector<RecordedRequest> requests = server.requestsFor("/m/content/big.bin");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=20000-");
    expectMirrored();
    // doneBytes ends at 50000 - 20000 = 30000, because only bytes received in this run are added.
    EXPECT_EQ(second->getProgress().doneBytes, 30000) << "resumed bytes count nowhere";
}

// The cut is armed anew for each attempt and counts from the start of the answer, not of the file.
// Five cuts leave 5 * 7000 = 35000 bytes; the sixth answer has only 5000 left, stays below the cut
// and completes the file. The limit of ten attempts keeps a client that makes no headway from
// looping for good.
TEST_F(PerFileTest, RepeatedCutsResumeUntilTheFileIsWhole) {
    const TestFile big{"big.bin", patternBytes(40000, 9)};
    publish({big});
    std::vector<std::string> ranges;
    for (int attempt = 0; attempt < 10; ++attempt) {
        server.change("/m/content/big.bin", [](ServedFile& file) { file.cutAfterBytesOnce = 7000; });
        auto mirror = newMirror();
        if (mirrorOnce(*mirror).code == 0) {
            break;
        }
    }
    for (const RecordedRequest& request : server.requestsFor("/m/content/big.bin")) {
        ranges.push_back(request.range);
    }
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=7000-", "bytes=14000-", "bytes=21000-", "bytes=28000-",
                                                "bytes=35000-"}));
    expectMirrored();
}

// Cancels from the server's pause handler, so the stop falls at a known byte: the server has sent
// 8192 bytes and sends no more until the handler returns.
TEST_F(PerFileTest, CancelKeepsThePartialFileForTheNextRun) {
    const TestFile big{"big.bin", patternBytes(60000, 3)};
    publish({big});
    server.change("/m/content/big.bin", [](ServedFile& file) { file.pauseAt = {8192}; });
    auto first = newMirror();
    server.setPauseHandler([&](const std::string&, std::int64_t) {
        // The client has taken every byte sent so far; cancel while it waits for the next.
        EXPECT_TRUE(waitFor([&] { return first->getProgress().fileDone >= 8192; }));
        first->cancel();
    });
    ASSERT_EQ(first->connect().status.code, 0);
    first->checkLocalFiles();
    const SyncStatus cancelled = first->sync();
    EXPECT_EQ(cancelled.code, 1);
    EXPECT_EQ(cancelled.message, "user cancelled");
    EXPECT_EQ(fs::file_size(partialOf(big)), 8192u);
    EXPECT_FALSE(fs::exists(target / "big.bin"));

    // The handler waits on and cancels the first mirror, so it is removed before the second one
    // runs.
    server.setPauseHandler(nullptr);
    auto second = newMirror();
    EXPECT_EQ(mirrorOnce(*second).code, 0);
    const std::vector<RecordedRequest> requests = server.requestsFor("/m/content/big.bin");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=8192-");
    expectMirrored();
}

// A server that falls silent mid-body: the cancel from another thread ends the wait for its next
// bytes, so the sync returns as cancelled instead of failing at the receive time-out, and keeps
// what arrived.
TEST_F(PerFileTest, CancelEndsTheWaitOnASilentServer) {
    const TestFile big{"big.bin", patternBytes(60000, 6)};
    publish({big});
    server.change("/m/content/big.bin", [](ServedFile& file) { file.pauseAt = {8192}; });
    std::promise<void> synced;
    // The handler takes its own copy of the future, which a plain std::future does not allow.
    const std::shared_future<void> syncEnded = synced.get_future().share();
    // Silent until the sync has returned; the limit lies far beyond the client's receive time-out.
    server.setPauseHandler([syncEnded](const std::string&, std::int64_t) { syncEnded.wait_for(std::chrono::minutes(3)); });
    auto mirror = newMirror();
    ASSERT_EQ(mirror->connect().status.code, 0);
    mirror->checkLocalFiles();
    SyncStatus status;
    // sync blocks, so it gets its own thread. The status is written there and read only after
    // join, which orders the two accesses; setting the promise releases the server's handler.
    std::thread syncing([&] {
        status = mirror->sync();
        synced.set_value();
    });
    // Cancelling before all 8192 bytes have arrived would leave a shorter partial file and fail
    // the size check below. This is an EXPECT because an ASSERT would leave the test with the
    // thread still joinable, which ends the program.
    EXPECT_TRUE(waitFor([&] { return mirror->getProgress().fileDone >= 8192; }));
    mirror->cancel();
    syncing.join();
    EXPECT_EQ(status.code, 1) << status.message;
    EXPECT_EQ(status.message, "user cancelled");
    EXPECT_EQ(fs::file_size(partialOf(big)), 8192u);
    EXPECT_FALSE(fs::exists(target / "big.bin"));
}

// The partial file holds 1000 wrong bytes and the server answers the range request with the whole
// file. Appending would give 6000 bytes; the client has to drop the old part and write from the
// start.
TEST_F(PerFileTest, ServerIgnoringTheRangeRestartsTheFile) {
    const TestFile file{"f.bin", patternBytes(5000, 4)};
    publish({file});
    server.change("/m/content/f.bin", [](ServedFile& served) { served.ignoreRange = true; });
    writeFile(partialOf(file), std::string(1000, 'x'));
    auto mirror = newMirror();
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(server.requestsFor("/m/content/f.bin").at(0).range, "bytes=1000-");
    expectMirrored();
}

// A complete partial file can remain when a run ends just before the move. The next request starts
// at byte 3000 while the last byte is 2999, so no range can be served, and the client must accept
// the partial file by its checksum.
TEST_F(PerFileTest, RangePastTheEndWithACompletePartialMovesItIntoPlace) {
    const TestFile file{"f.bin", patternBytes(3000, 5)};
    publish({file});
    writeFile(partialOf(file), file.content);
    auto mirror = newMirror();
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    EXPECT_EQ(server.requestsFor("/m/content/f.bin").at(0).range, "bytes=3000-");
    expectMirrored();
}

// Here the partial file has 4000 bytes against the published 3000, so the range again lies past
// the end but the content does not match. The existing target file goes too, unlike after a
// checksum error in a finished download.
TEST_F(PerFileTest, RangePastTheEndWithAWrongPartialDeletesBoth) {
    const TestFile file{"f.bin", patternBytes(3000, 6)};
    publish({file});
    writeFile(partialOf(file), std::string(4000, 'x'));
    writeFile(target / "f.bin", "old");
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.message, "cannot resume for partial file: " + partialOf(file).native());
    EXPECT_TRUE(listTree(target.path()).empty());
}

TEST_F(PerFileTest, MissingFileIsANetworkErrorWithTheReason) {
    publish({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    ServedFile gone;
    gone.status = 404;
    // Replaces the answer for a.txt but not its manifest entry, so the client still asks for it.
    // The reason phrase of the 404 ends up in the status message.
    server.serve("/m/content/a.txt", gone);
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.message, "network error: Not Found");
    EXPECT_TRUE(listTree(target.path()).empty()) << "no partial file, and later files are not fetched";
}

TEST_F(PerFileTest, ChangedLocalByteIsFoundAndFetchedAgain) {
    publish({{"a.txt", "alpha"}, {"b.bin", patternBytes(9000, 7)}});
    auto first = newMirror();
    ASSERT_EQ(mirrorOnce(*first).code, 0);
    std::string changed = files[1].content;
    // Flips bits in one byte and keeps the length at 9000, so a comparison of sizes alone would
    // miss the change. The 5 up-to-date bytes below are those of "alpha".
    changed[4500] ^= 0x5a;
    writeFile(target / "b.bin", changed);

    auto second = newMirror();
    ASSERT_EQ(second->connect().status.code, 0);
    const SyncInfo checked = second->checkLocalFiles();
    EXPECT_EQ(checked.filesToFetch, 1);
    EXPECT_EQ(checked.upToDateFiles, 1);
    EXPECT_EQ(checked.upToDateBytes, 5);
    EXPECT_EQ(second->sync().code, 0);
    expectMirrored();
}

// Both texts are 14 bytes long, so only the checksum tells them apart. The bad partial file must
// go, or the next run would take it for a finished download and ask for the bytes from 14 on.
TEST_F(PerFileTest, WrongContentFromTheServerLeavesNoFileInPlace) {
    const TestFile file{"f.txt", "the right text"};
    publish({file});
    server.serve("/m/content/f.txt", "the wrong text");
    writeFile(target / "f.txt", "the old text");
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.message, "download: checksum error: " + partialOf(file).native());
    EXPECT_FALSE(fs::exists(partialOf(file)));
    EXPECT_EQ(readFile(target / "f.txt"), "the old text") << "the old file is neither replaced nor cleaned up";
}

// The manifest lists the size and MD5 of the plain content, so the body has to be inflated before
// it is written and checked.
TEST_F(PerFileTest, GzipContentEncodingIsInflated) {
    const TestFile file{"f.txt", patternBytes(30000, 8)};
    publish({file});
    ServedFile encoded;
    encoded.content = gzip(file.content);
    encoded.contentEncoding = "gzip";
    server.serve("/m/content/f.txt", encoded);
    auto mirror = newMirror();
    EXPECT_EQ(mirrorOnce(*mirror).code, 0);
    expectMirrored();
}

// The base is resolved as a URL reference: without a final slash its last segment is replaced, so
// "/files" gives "/a/b.bin", while "/files/" is kept as a folder and gives "/files/a/b.bin".
TEST_F(PerFileTest, BaseUrlDecidesTheRequestPath) {
    struct Case {
        const char* base;
        const char* requested;
    };
    const Case cases[] = {{"/files", "/a/b.bin"}, {"/files/", "/files/a/b.bin"}};
    for (const Case& c : cases) {
        // A server and folder of its own for each case, so that the first case's file does not
        // make the second one up to date.
        HttpFixture site;
        TempDir folder;
        const std::string manifest = R"({"version": 4, "base": ")" + site.url(c.base) +
                                     R"(", "files": {"required": [{"path": "a/b.bin", "md5": ")" + md5Hex("bee") +
                                     R"(", "size": 3}]}})";
        site.serve("/m.json", manifest);
        site.serve(c.requested, "bee");
        auto mirror = makeMirror(site.url("/m.json"), folder.path());
        EXPECT_EQ(mirrorOnce(*mirror).code, 0) << c.base;
        EXPECT_EQ(readFile(folder / "a/b.bin"), "bee") << c.base;
        EXPECT_EQ(site.requestsFor(c.requested).size(), 1u) << c.base;
    }
}

} // namespace
} // namespace filemirror::testing
