// Comparing the manifest with the local copies.

#include <functional>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace filemirror::testing {
namespace {

class LocalCheckTest : public ::testing::Test {
protected:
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

TEST_F(LocalCheckTest, SelectionByPropertiesAndSkippedDirectories) {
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
        EXPECT_EQ(info.bytesToTransfer, c.totalBytes) << c.name;
    }
}

TEST_F(LocalCheckTest, CountsCurrentChangedAndCompressedFiles) {
    const std::vector<TestFile> files = {{"current.txt", std::string(1000, 'c'), "", true},
                                         {"changed.txt", "abcdef"},
                                         {"missing.txt", "missing"},
                                         {"short.txt", "longer text"}};
    writeFile(target / "current.txt", files[0].content);
    writeFile(target / "changed.txt", "abcdeF");
    writeFile(target / "short.txt", "short");
    const SyncInfo info = check(files);
    const std::int64_t zsize = static_cast<std::int64_t>(gzip(files[0].content).size());
    EXPECT_EQ(info.status.code, 0);
    EXPECT_EQ(info.filesToFetch, 3);
    EXPECT_EQ(info.upToDateFiles, 1);
    EXPECT_EQ(info.upToDateBytes, 1000);
    EXPECT_EQ(info.upToDateTransferBytes, zsize);
    EXPECT_EQ(info.totalBytes, 1000 + 6 + 7 + 11);
    EXPECT_EQ(info.bytesToTransfer, zsize + 6 + 7 + 11);
}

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
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(LocalCheckTest, FolderInAFilesPlaceIsThrown) {
    fs::create_directories(target / "taken");
    EXPECT_THROW(check({{"first", "1"}, {"taken", "22"}}), fs::filesystem_error);
}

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
        ASSERT_EQ(mirror->connect().status.code, 0) << c.name;
        c.spoil(server);
        EXPECT_EQ(mirror->connect().status.code, c.code) << c.name;

        const SyncInfo checked = mirror->checkLocalFiles();
        EXPECT_EQ(checked.status.code, c.code) << c.name;
        EXPECT_EQ(checked.status.message, c.message) << c.name;
        for (const std::int64_t counter : {std::int64_t{checked.filesToFetch}, checked.bytesToTransfer,
                                           checked.totalBytes, std::int64_t{checked.upToDateFiles},
                                           checked.upToDateTransferBytes, checked.upToDateBytes}) {
            EXPECT_EQ(counter, 0) << c.name;
        }
        EXPECT_EQ(mirror->sync().code, -1) << c.name;
        EXPECT_EQ(listTree(target.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"})) << c.name;
    }
}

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
