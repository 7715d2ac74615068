// The progress record as another thread sees it.

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace filemirror::testing {
namespace {

// Watches the progress record while a sync runs and checks that its fields belong together. One
// test polls from a second thread at arbitrary moments, in per-file and stream mode, and can only
// test relations between fields; the other samples from the server's pause handler, at known
// points between files, and tests exact numbers. Both call connect, checkLocalFiles and sync in
// that order and use the totals from the check as reference.
TEST(Progress, PolledFromAnotherThreadItIsNeverTornAndEndsAtOne) {
    for (bool stream : {false, true}) {
        HttpFixture server;
        TempDir target;
        std::vector<TestFile> files;
        std::map<std::string, std::int64_t> sizeOf;
        for (int i = 0; i < 24; ++i) {
            // Sizes run from 3000 to 185137 bytes and no two are equal, so a record that pairs one
            // file's name with another's size is caught.
            files.push_back({"dir" + std::to_string(i % 3) + "/f" + std::to_string(i),
                             patternBytes(static_cast<std::size_t>(3000 + 7919 * i), i), "", stream && i % 2 == 0});
            sizeOf[(target / files.back().path).native()] = static_cast<std::int64_t>(files.back().content.size());
        }
        // One file is current beforehand, so doneBytes starts at its 42595 bytes instead of zero
        // and 23 of the 24 files are left to fetch.
        writeFile(target / files[5].path, files[5].content);
        const std::string source = stream ? publishStream(server, "/m/", files) : publishPerFile(server, "/m/", files);
        auto mirror = makeMirror(source, target.path());
        ASSERT_EQ(mirror->connect().status.code, 0);
        const SyncInfo checked = mirror->checkLocalFiles();

        std::atomic<bool> finished{false};
        // The plain counters belong to the poller until join; only the flag is shared while both
        // threads run.
        int samples = 0;
        int torn = 0;
        std::int64_t lastDone = 0;
        std::thread poller([&] {
            while (!finished) {
                const SyncProgress p = mirror->getProgress();
                ++samples;
                if (p.totalBytes == 0) {
                    continue;  // before sync sets the totals
                }
                // The ratios are compared exactly: the same integers in the same expression give
                // the same float, so a difference means that the fields stem from two updates. An
                // overall of zero is let through because doneBytes already holds the up-to-date
                // bytes before the first ratio is set. doneBytes may never fall from one sample to
                // the next.
                const bool consistent =
                    p.totalBytes == checked.totalBytes && p.transferTotal == checked.bytesToTransfer &&
                    p.fileCount == checked.filesToFetch && p.doneBytes >= lastDone && p.doneBytes <= p.totalBytes &&
                    (p.overall == 0.0f ||
                     p.overall == static_cast<float>(p.doneBytes) / static_cast<float>(p.totalBytes)) &&
                    (p.overall == 0.0f || p.transferredEstimate == static_cast<std::int64_t>(
                                                                     static_cast<float>(p.transferTotal) * p.overall)) &&
                    (p.currentFile.empty() || sizeOf.at(p.currentFile) == p.fileSize) && p.fileDone <= p.fileSize &&
                    (p.fileSize == 0 || p.fileProgress == static_cast<float>(p.fileDone) / static_cast<float>(p.fileSize)) &&
                    (stream || p.fileIndex == 0);
                torn += consistent ? 0 : 1;
                lastDone = p.doneBytes;
            }
        });
        const SyncStatus status = mirror->sync();
        finished = true;
        // The counters may be read only after this join.
        poller.join();

        EXPECT_EQ(status.code, 0) << status.message;
        EXPECT_EQ(torn, 0) << "of " << samples << " samples, stream " << stream;
        const SyncProgress last = mirror->getProgress();
        EXPECT_EQ(last.overall, 1.0f);
        EXPECT_EQ(last.doneBytes, last.totalBytes);
        EXPECT_EQ(last.transferredEstimate, checked.bytesToTransfer);
    }
}

// Size counts bytes on disk and "zsize" bytes to transfer: 100 + 150 + 750 = 1000 against 40 + 60
// + 300 = 400. The transferred amount is an estimate, the transfer total times the overall share.
TEST(Progress, SyncStartsFromTheUpToDateBytesAndEstimatesTheTransfer) {
    HttpFixture server;
    TempDir target;
    // 100 bytes up to date, then 150 + 750 to fetch; "zsize" makes the transfer total 400.
    const std::string have = patternBytes(100, 1);
    const std::string first = patternBytes(150, 2);
    const std::string second = patternBytes(750, 3);
    const std::string empty;
    writeFile(target / "have", have);
    const std::string manifest = R"({"version": 4, "files": {"required": [)"
                                 R"({"path": "have", "md5": ")" + md5Hex(have) + R"(", "size": 100, "zsize": 40},)"
                                 R"({"path": "first", "md5": ")" + md5Hex(first) + R"(", "size": 150, "zsize": 60},)"
                                 R"({"path": "second", "md5": ")" + md5Hex(second) + R"(", "size": 750, "zsize": 300},)"
                                 R"({"path": "empty", "md5": ")" + md5Hex(empty) + R"(", "size": 0}]}})";
    server.serve("/m/manifest.json", manifest);
    ServedFile firstFile;
    firstFile.content = first;
    // A pause at offset 0 calls the handler before the first body byte, when the file is already
    // current but none of it is done.
    firstFile.pauseAt = {0};
    server.serve("/m/content/first", firstFile);
    ServedFile secondFile;
    secondFile.content = second;
    secondFile.pauseAt = {0};
    server.serve("/m/content/second", secondFile);
    server.serve("/m/content/empty", empty);

    auto mirror = makeMirror(server.url("/m/manifest.json"), target.path());
    std::map<std::string, SyncProgress> seen;
    // Set after the mirror exists, since the handler reads it, and before the sync that sets it
    // off. The samples are read back once sync has returned.
    server.setPauseHandler([&](const std::string& path, std::int64_t) { seen[path] = mirror->getProgress(); });
    ASSERT_EQ(mirror->connect().status.code, 0);
    const SyncInfo checked = mirror->checkLocalFiles();
    EXPECT_EQ(checked.totalBytes, 1000);
    EXPECT_EQ(checked.bytesToTransfer, 400);
    EXPECT_EQ(mirror->sync().code, 0);

    const SyncProgress& atStart = seen.at("/m/content/first");
    EXPECT_EQ(atStart.doneBytes, 100);
    // Still 0 and not 100 / 1000 = 0.1: the up-to-date bytes are in doneBytes, but no ratio has
    // been worked out yet.
    EXPECT_EQ(atStart.overall, 0.0f);
    EXPECT_EQ(atStart.transferredEstimate, 0);
    EXPECT_EQ(atStart.fileCount, 3);
    EXPECT_EQ(atStart.fileSize, 150);

    const SyncProgress& afterFirst = seen.at("/m/content/second");
    // 100 up to date plus 150 from the first file give 250 of 1000, a share of 0.25, and 400 *
    // 0.25 = 100 transferred. fileDone has gone back to 0 for the new file.
    EXPECT_EQ(afterFirst.doneBytes, 250);
    EXPECT_EQ(afterFirst.overall, 0.25f);
    EXPECT_EQ(afterFirst.transferredEstimate, 100);
    EXPECT_EQ(afterFirst.fileDone, 0);

    const SyncProgress last = mirror->getProgress();
    // The empty file counts as one of the three to fetch and becomes the current file, but adds no
    // bytes. With a size of 0 there is nothing to divide by, so its own progress stays 0 while
    // overall is 1.
    EXPECT_EQ(last.currentFile, (target / "empty").native());
    EXPECT_EQ(last.fileSize, 0);
    EXPECT_EQ(last.fileProgress, 0.0f);
    EXPECT_EQ(last.overall, 1.0f);
    EXPECT_EQ(last.transferredEstimate, 400);
}

} // namespace
} // namespace filemirror::testing
