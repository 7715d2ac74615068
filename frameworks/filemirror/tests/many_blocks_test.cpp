// Files of many blocks, whose checksum is computed beside the writes: cancel inside a file,
// a mismatch in the last bytes, failed writes, resume, and files that meet inside one block.

#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace filemirror::testing {
namespace {

// Mirrors files of up to a few MiB from the in-process server and compares the results byte for
// byte, both after clean runs and after runs that are interrupted. A test calls publish() first,
// which stores the file list and the manifest address that newMirror() and the path helpers rely
// on. Parameterized tests run once with separate files and once with a single stream file;
// servedPath() and servedOffset() hide that difference. Interruptions come from a server pause,
// altered content, prepared partial files or a lowered file size limit, and a second run then
// usually has to complete the set.
constexpr std::size_t kMiB = 1024 * 1024;

// Lowers this process's file size limit, so that writes past `bytes` fail (the first one
// short); the limit and the signal's handling come back at the end of the scope.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, because its default action ends the process;
    // ignored, it lets the write fail with an error instead. Only the soft limit is lowered, so
    // the destructor can raise it again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    // Restores the limit before the signal handling, so the old handler is not active while the
    // low limit still applies.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

class ManyBlocks : public ::testing::Test {
protected:
    bool streamMode() const { return stream; }
    // Has to run before newMirror(), which reads the source set here.
    void publish(std::vector<TestFile> published) {
        files = std::move(published);
        source = streamMode() ? publishStream(server, "/m/", files) : publishPerFile(server, "/m/", files);
    }
    // Where the server keeps the bytes of `file`: its own path, or the stream file.
    std::string servedPath(const TestFile& file) const {
        return streamMode() ? "/m/data.bin" : "/m/content/" + file.path;
    }
    // Offset of `file` in what is served at servedPath.
    std::int64_t servedOffset(const TestFile& file) const {
        // In stream mode the files lie one after another in manifest order, with compressed ones
        // counted at their gzip size. Per file the result is 0 for any listed file.
        std::int64_t offset = 0;
        for (const TestFile& other : files) {
            if (!streamMode() && other.path == file.path) {
                return 0;
            }
            if (other.path == file.path) {
                return offset;
            }
            offset += static_cast<std::int64_t>(other.compressed ? gzip(other.content).size() : other.content.size());
        }
        return offset;
    }
    std::unique_ptr<FileMirror> newMirror() { return makeMirror(source, target.path()); }
    // The name of an unfinished file is the target path, a dot and the MD5 of the expected
    // uncompressed content.
    fs::path partialOf(const TestFile& file) const { return (target / file.path).native() + "." + md5Hex(file.content); }
    void expectMirrored() const {
        for (const TestFile& file : files) {
            EXPECT_TRUE(readFile(target / file.path) == file.content) << file.path;
        }
        // Comparing the number of entries also catches partial or temporary files left behind.
        EXPECT_EQ(listTree(target.path()).size(), files.size());
    }

    // Stays false for tests that use ManyBlocks directly, so they run per file; ManyBlocksTest
    // sets it from its parameter.
    bool stream = false;
    HttpFixture server;
    TempDir target;
    std::vector<TestFile> files;
    std::string source;
};

// Each case per file and in stream mode.
class ManyBlocksTest : public ManyBlocks, public ::testing::WithParamInterface<bool> {
protected:
    ManyBlocksTest() { stream = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Modes, ManyBlocksTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Stream" : "PerFile"; });

TEST_P(ManyBlocksTest, FilesOfAwkwardSizesMirrorByteForByte) {
    // Sizes around the block and write thresholds, so that files end and start inside blocks.
    const std::size_t sizes[] = {1,          64 * 1024 - 1, 192 * 1024, 256 * 1024 - 1, 256 * 1024,
                                 256 * 1024 + 1, 0,         3,          3 * kMiB + 17,   512 * 1024 + 1};
    std::vector<TestFile> published;
    std::int64_t total = 0;
    unsigned seed = 40;
    for (const std::size_t size : sizes) {
        published.push_back({"f" + std::to_string(seed) + ".bin", patternBytes(size, seed)});
        total += static_cast<std::int64_t>(size);
        ++seed;
    }
    // The repeated letter compresses well and the pattern adds varied data, so the transferred
    // size differs clearly from the content size.
    published.push_back({"packed.txt", std::string(900 * 1024, 'p') + patternBytes(300 * 1024, 99), "", true});
    total += 1200 * 1024;
    publish(std::move(published));
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, 0) << status.message;
    expectMirrored();
    // Progress counts uncompressed bytes: the packed file adds 1200 * 1024 = 1228800, not its gzip
    // size.
    EXPECT_EQ(mirror->getProgress().doneBytes, total);
}

TEST_P(ManyBlocksTest, CancelInsideAFileKeepsWhatTheModeKeepsAndTheNextRunCompletes) {
    const TestFile first{"first.bin", patternBytes(300 * 1024, 50)};
    const TestFile big{"big.bin", patternBytes(3 * kMiB + 5, 51)};
    publish({first, big, {"last.bin", patternBytes(5000, 52)}});
    // The pause lies 1048576 + 4321 = 1052897 bytes into big.bin. In the stream, the 307200 bytes
    // of first.bin come before it, which gives offset 1360097.
    const std::int64_t pauseAt = servedOffset(big) + static_cast<std::int64_t>(kMiB) + 4321;
    server.change(servedPath(big), [&](ServedFile& file) { file.pauseAt = {pauseAt}; });
    auto mirror = newMirror();
    server.setPauseHandler([&](const std::string&, std::int64_t) {
        // Runs on a server thread and holds the answer until the mirror has taken all the bytes
        // sent so far. Cancelling earlier would make the size of the kept partial file depend on
        // timing. The 300 KiB of first.bin are too few to satisfy the condition.
        EXPECT_TRUE(waitFor([&] { return mirror->getProgress().fileDone >= static_cast<std::int64_t>(kMiB) + 4321; }));
        mirror->cancel();
    });
    ASSERT_EQ(mirror->connect().status.code, 0);
    mirror->checkLocalFiles();
    const SyncStatus cancelled = mirror->sync();
    // A cancel reports code 1, which sets it apart from failures with -1.
    EXPECT_EQ(cancelled.code, 1);
    EXPECT_EQ(cancelled.message, "user cancelled");
    EXPECT_TRUE(readFile(target / first.path) == first.content);
    EXPECT_FALSE(fs::exists(target / big.path));
    if (streamMode()) {
        EXPECT_EQ(listTree(target.path()), std::vector<std::string>{first.path}) << "no temporary file is left";
    } else {
        // Per file, every byte taken before the cancel is kept for the next run.
        ASSERT_TRUE(fs::exists(partialOf(big)));
        EXPECT_TRUE(readFile(partialOf(big)) == big.content.substr(0, kMiB + 4321));
    }

    // The pause offset stays set on the served file, so the handler that waits for and cancels the
    // first mirror has to be removed before the second run.
    server.setPauseHandler(nullptr);
    server.clearRequests();
    auto again = newMirror();
    const SyncStatus status = mirrorOnce(*again);
    EXPECT_EQ(status.code, 0) << status.message;
    if (!streamMode()) {
        const std::vector<RecordedRequest> requests = server.requestsFor(servedPath(big));
        ASSERT_EQ(requests.size(), 1u);
        // The resume starts right after the 1052897 bytes kept and leaves the end of the range
        // open.
        EXPECT_EQ(requests[0].range, "bytes=" + std::to_string(kMiB + 4321) + "-");
    }
    expectMirrored();
}

TEST_P(ManyBlocksTest, MismatchInTheLastByteIsFoundAfterTheWholeFileIsWritten) {
    const TestFile first{"first.bin", patternBytes(kMiB + 3, 60)};
    const TestFile bad{"bad.bin", patternBytes(2 * kMiB + 5, 61)};
    publish({first, bad, {"after.bin", patternBytes(700 * 1024, 62)}});
    std::string corrupted = bad.content;
    // The length stays right, so the error shows only once the digest includes the final byte.
    corrupted.back() ^= 1;
    if (streamMode()) {
        server.serve("/m/data.bin", first.content + corrupted + files[2].content);
    } else {
        server.serve("/m/content/bad.bin", corrupted);
    }
    // An older version at the target path shows that the new content takes its place only after
    // the checksum has matched.
    writeFile(target / bad.path, "the old text");
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    // Stream mode names the target file with both digests, per-file mode names the partial file.
    if (streamMode()) {
        EXPECT_EQ(status.message, "checksum error: " + (target / bad.path).native() + " md5: " + md5Hex(corrupted) +
                                      " expected: " + md5Hex(bad.content));
    } else {
        EXPECT_EQ(status.message, "download: checksum error: " + partialOf(bad).native());
    }
    EXPECT_TRUE(readFile(target / first.path) == first.content);
    EXPECT_EQ(readFile(target / bad.path), "the old text") << "the old file is not replaced";
    EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{bad.path, first.path}))
        << "no partial file, nothing after the bad file";
}

// Uses the plain fixture and therefore per-file mode, the mode in which partial files are kept for
// a resume.
TEST_F(ManyBlocks, ResumedPartialFileIsHashedBeforeTheBlocksThatFollowIt) {
    const TestFile big{"big.bin", patternBytes(2 * kMiB + 11, 70)};
    const TestFile wrong{"wrong.bin", patternBytes(kMiB + 1, 71)};
    publish({big, wrong});
    // A right prefix completes; a partial file whose first byte differs fails its checksum.
    writeFile(partialOf(big), big.content.substr(0, 700 * 1024 + 9));
    // The altered prefix has a plausible length, so the mirror requests the rest from byte 307200.
    // Only the checksum over prefix and download together reveals the wrong first byte.
    std::string wrongPrefix = wrong.content.substr(0, 300 * 1024);
    wrongPrefix[0] ^= 1;
    writeFile(partialOf(wrong), wrongPrefix);
    auto mirror = newMirror();
    const SyncStatus status = mirrorOnce(*mirror);
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.message, "download: checksum error: " + partialOf(wrong).native());
    EXPECT_EQ(server.requestsFor("/m/content/big.bin").at(0).range, "bytes=" + std::to_string(700 * 1024 + 9) + "-");
    EXPECT_EQ(server.requestsFor("/m/content/wrong.bin").at(0).range, "bytes=" + std::to_string(300 * 1024) + "-");
    EXPECT_TRUE(readFile(target / big.path) == big.content);
    // The partial file that failed its checksum is gone; otherwise the next run would resume from
    // the same wrong prefix and fail again.
    EXPECT_EQ(listTree(target.path()), std::vector<std::string>{big.path});

    auto again = newMirror();
    EXPECT_EQ(mirrorOnce(*again).code, 0);
    expectMirrored();
}

TEST_P(ManyBlocksTest, FailedWriteStopsTheSyncAndTheSameMirrorCompletesLater) {
    const TestFile first{"first.bin", patternBytes(200 * 1024, 80)};
    const TestFile big{"big.bin", patternBytes(3 * kMiB, 81)};
    publish({first, big, {"after.bin", patternBytes(4000, 82)}});
    auto mirror = newMirror();
    ASSERT_EQ(mirror->connect().status.code, 0);
    mirror->checkLocalFiles();
    // The limit is 1049576 bytes per file, so first.bin with 204800 bytes still fits and big.bin
    // fails part way.
    constexpr rlim_t kLimit = kMiB + 1000;  // not a block boundary: the first failing write is short
    SyncStatus failed;
    {
        // The limit applies to the whole process, so it is kept to this one call and lifted before
        // the results are examined.
        const FileSizeLimit limit(kLimit);
        failed = mirror->sync();
    }
    EXPECT_EQ(failed.code, -1);
    EXPECT_NE(failed.message.find("cannot write"), std::string::npos) << failed.message;
    // The message names the partial path in both modes, since stream mode also writes under that
    // name before the file is complete.
    EXPECT_NE(failed.message.find(partialOf(big).native()), std::string::npos) << failed.message;
    EXPECT_TRUE(readFile(target / first.path) == first.content);
    EXPECT_FALSE(fs::exists(target / big.path));
    if (streamMode()) {
        EXPECT_EQ(listTree(target.path()), std::vector<std::string>{first.path}) << "no temporary file is left";
    } else {
        // The bytes that reached the disk stay for a resume.
        EXPECT_TRUE(readFile(partialOf(big)) == big.content.substr(0, kLimit));
    }

    server.clearRequests();
    // Reuses the mirror whose sync failed; connecting and checking again has to clear the failure
    // and find the partial file.
    ASSERT_EQ(mirror->connect().status.code, 0);
    mirror->checkLocalFiles();
    const SyncStatus status = mirror->sync();
    EXPECT_EQ(status.code, 0) << status.message;
    if (!streamMode()) {
        // The resume starts at byte 1049576, the first one that did not reach the disk.
        EXPECT_EQ(server.requestsFor(servedPath(big)).at(0).range, "bytes=" + std::to_string(kLimit) + "-");
    }
    expectMirrored();
}

} // namespace
} // namespace filemirror::testing
