// The exported records and the factory.

#include <gtest/gtest.h>

#include "filemirror/filemirror.h"
#include "hexrt/log.h"
#include "test_support.h"

namespace filemirror::testing {
namespace {

// Pins down what callers can rely on before any transfer: the records' default values and their
// copy and move behaviour, which source and target the factory accepts, and how a mirror behaves
// when it is cancelled before its first call. The factory has two ways to refuse, a null pointer
// for input it rejects and an exception for a URI that cannot be parsed. Apart from the last test,
// nothing here needs a server.
TEST(SyncRecords, DefaultsAreZeroAndEmpty) {
    const SyncInfo info;
    EXPECT_EQ(info.status.code, 0);
    EXPECT_TRUE(info.status.message.empty());
    EXPECT_EQ(info.filesToFetch, 0);
    EXPECT_EQ(info.bytesToTransfer + info.totalBytes + info.upToDateTransferBytes + info.upToDateBytes, 0);
    EXPECT_EQ(info.upToDateFiles, 0);
    const SyncProgress progress;
    EXPECT_EQ(progress.totalBytes + progress.doneBytes + progress.transferTotal + progress.transferredEstimate +
                  progress.fileSize + progress.fileDone,
              0);
    EXPECT_EQ(progress.fileCount + progress.fileIndex, 0);
    EXPECT_EQ(progress.overall, 0.0f);
    EXPECT_EQ(progress.fileProgress, 0.0f);
    EXPECT_TRUE(progress.currentFile.empty());
}

// The standard leaves a moved-from std::string valid but unspecified, so the empty strings checked
// here are a promise of the records themselves. Numbers stay in the source unchanged.
TEST(SyncRecords, MoveTakesStringsAndCopiesNumbers) {
    SyncInfo info;
    info.status = SyncStatus(-1, "failed");
    info.source = "http://host/m.json";
    info.target = "/data/";
    info.lastUpdate = "yesterday";
    info.filesToFetch = 3;
    // This value, 1099511627776, does not fit in 32 bits, so a narrowing copy would show.
    info.upToDateBytes = 1LL << 40;

    const SyncInfo moved(std::move(info));
    EXPECT_EQ(moved.status.message, "failed");
    EXPECT_EQ(moved.source, "http://host/m.json");
    EXPECT_EQ(moved.upToDateBytes, 1LL << 40);
    EXPECT_TRUE(info.status.message.empty());
    EXPECT_TRUE(info.source.empty());
    EXPECT_TRUE(info.target.empty());
    EXPECT_TRUE(info.lastUpdate.empty());
    EXPECT_EQ(info.status.code, -1);
    EXPECT_EQ(info.filesToFetch, 3);
    EXPECT_EQ(info.upToDateBytes, 1LL << 40);

    SyncProgress progress;
    progress.currentFile = "/data/a";
    progress.fileIndex = 2;
    SyncProgress assigned;
    // Move assignment is separate code from the move constructor above and has to keep the same
    // rule.
    assigned = std::move(progress);
    EXPECT_EQ(assigned.currentFile, "/data/a");
    EXPECT_TRUE(progress.currentFile.empty());
    EXPECT_EQ(progress.fileIndex, 2);
}

// An assignment that cleared its own string before copying from the other side would lose the
// message here.
TEST(SyncRecords, SelfCopyAssignmentChangesNothing) {
    SyncStatus status(1, "user cancelled");
    SyncStatus& same = status;
    status = same;
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(status.message, "user cancelled");
}

// Keeps a copy of each message's text, so that a test can read the lines after the logging call is
// over.
class CaptureSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override { lines.push_back(message.text()); }
    std::vector<std::string> lines;
};

TEST(FileMirrorFactory, AcceptsOnlyHttpSourcesAndAbsoluteFolders) {
    TempDir dir;
    const std::string existing = "file://" + dir.path().native();  // no final separator, but exists
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        bool accepted;
    };
    const Case cases[] = {
        {"http with final separator", "http://127.0.0.1/m.json", existing + "/", true},
        {"scheme in capitals", "HTTP://127.0.0.1/m.json", existing + "/", true},
        {"https refused", "https://127.0.0.1/m.json", existing + "/", false},
        {"existing folder without separator", "http://127.0.0.1/m.json", existing, true},
        {"missing folder with separator", "http://127.0.0.1/m.json", existing + "/new/", true},
        {"missing folder without separator", "http://127.0.0.1/m.json", existing + "/new", false},
        {"relative folder", "http://127.0.0.1/m.json", "data/", false},
        {"host as a drive", "http://127.0.0.1/m.json", "file://C:/data/", false},
    };
    for (const Case& c : cases) {
        // createSync hands over a raw pointer, null when it refuses; the unique_ptr takes
        // ownership.
        std::unique_ptr<FileMirror> mirror(FileMirrorFactory::createSync(c.source, c.target));
        EXPECT_EQ(mirror != nullptr, c.accepted) << c.name;
    }
}

TEST(FileMirrorFactory, WarnsAboutARejectedTarget) {
    auto logger = std::make_shared<hexrt::log::Logger>();
    auto sink = std::make_shared<CaptureSink>();
    logger->addSink(sink);
    // The logger is global to the process, so it is installed just around the one call and taken
    // out before the checks, where a failed ASSERT would leave the test early.
    hexrt::log::Logger::setTheGlobal(logger);
    std::unique_ptr<FileMirror> mirror(FileMirrorFactory::createSync("http://127.0.0.1/m.json", "file:data/"));
    hexrt::log::Logger::setTheGlobal(nullptr);
    EXPECT_EQ(mirror, nullptr);
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0], "targetUri must be absolute directory path");
}

// The port is far above 65535, the highest there is. The parser's exception passes through the
// factory, so a caller has to handle it besides the null result.
TEST(FileMirrorFactory, LetsUriSyntaxErrorsThrough) {
    EXPECT_ANY_THROW(FileMirrorFactory::createSync("http://127.0.0.1:99999999/m.json", "file:///tmp/"));
}

TEST(FileMirror, NewMirrorHasZeroProgressAndCancelSticks) {
    TempDir dir;
    HttpFixture server;
    const std::string source = publishPerFile(server, "/m/", {{"a.txt", "alpha"}});
    auto mirror = makeMirror(source, dir.path());
    ASSERT_NE(mirror, nullptr);
    const SyncProgress progress = mirror->getProgress();
    EXPECT_EQ(progress.doneBytes, 0);
    EXPECT_TRUE(progress.currentFile.empty());
    EXPECT_FALSE(mirror->isCancelled());

    // The flag is set before any call and no later step clears it: connect, checkLocalFiles and
    // sync all run with it raised. The messages differ in their first letter, "User cancelled"
    // from connect and "user cancelled" from sync, so callers do better to test for code 1.
    mirror->cancel();
    EXPECT_TRUE(mirror->isCancelled());
    const SyncInfo connected = mirror->connect();
    EXPECT_EQ(connected.status.code, 1);
    EXPECT_EQ(connected.status.message, "User cancelled");
    // Sent, though connect does not wait for the server to take it.
    EXPECT_TRUE(waitFor([&] { return server.requestsFor("/m/manifest.json").size() == 1u; }))
        << "the request is still sent";
    EXPECT_EQ(mirror->getProgress().doneBytes, 0) << "no byte of the body is appended";
    EXPECT_TRUE(mirror->isCancelled());
    mirror->checkLocalFiles();
    const SyncStatus synced = mirror->sync();
    EXPECT_EQ(synced.code, 1);
    EXPECT_EQ(synced.message, "user cancelled");
    EXPECT_TRUE(mirror->isCancelled());
    EXPECT_TRUE(listTree(dir.path()).empty());
}

} // namespace
} // namespace filemirror::testing
