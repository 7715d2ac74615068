// Fetching and reading the manifest.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "test_support.h"

namespace filemirror::testing {
namespace {

// "alpha" has five characters, which agrees with the size of 5 that entry() writes.
const std::string kMd5A = md5Hex("alpha");

// `extra` is pasted in just before the closing brace, so it has to bring its own leading comma, as
// in `, "zsize": 3`.
std::string entry(const std::string& path, const std::string& extra = "") {
    return R"({"path": ")" + path + R"(", "md5": ")" + kMd5A + R"(", "size": 5)" + extra + "}";
}

// A non-empty `head` must end with a comma, because "files" follows it directly. An empty one
// gives valid JSON without a version.
std::string manifestWith(const std::string& head, const std::string& entries) {
    return "{" + head + R"("files": {"required": [)" + entries + "]}}";
}

class ConnectTest : public ::testing::Test {
protected:
    // Each call replaces the file served at the path and builds a new mirror, so a test can
    // connect several times without state carried over in the mirror. The target folder stays the
    // same.
    SyncInfo connectTo(const std::string& path, ServedFile manifest) {
        server.serve(path, std::move(manifest));
        mirror = makeMirror(server.url(path), target.path());
        return mirror->connect();
    }
    SyncInfo connectTo(const std::string& manifest) {
        ServedFile file;
        file.content = manifest;
        return connectTo("/m/manifest.json", file);
    }

    HttpFixture server;
    TempDir target;
    // Declared last and therefore destroyed first, while the server and the target folder still
    // exist.
    std::unique_ptr<FileMirror> mirror;
};

TEST_F(ConnectTest, ReadsTheManifest) {
    const std::string manifest = manifestWith(R"("version": 5, "last_update": "2026-12-14", )",
                                              entry("a.txt") + "," + entry("sub/b.txt", R"(, "zsize": 3)"));
    const SyncInfo info = connectTo(manifest);
    EXPECT_EQ(info.status.code, 0) << info.status.message;
    EXPECT_EQ(info.source, server.url("/m/manifest.json"));
    EXPECT_EQ(info.target, target.path().native() + "/");
    EXPECT_EQ(info.lastUpdate, "2026-12-14");
    EXPECT_EQ(info.filesToFetch, 2);
    EXPECT_EQ(info.bytesToTransfer, 5 + 3) << "a compressed entry transfers its zsize";
    EXPECT_EQ(info.totalBytes, 10);
    EXPECT_EQ(info.upToDateFiles, 0);
    const std::vector<RecordedRequest> requests = server.requestsFor("/m/manifest.json");
    // Exactly one request: the manifest is fetched without a HEAD request or a second try.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].userAgent, "FileMirrorHttp");
    const SyncProgress progress = mirror->getProgress();
    EXPECT_EQ(progress.doneBytes, static_cast<std::int64_t>(manifest.size())) << "the manifest's bytes count";
    EXPECT_EQ(progress.overall, 0.0f) << "nothing is selected yet";
}

// Runs a table of manifests through connect. The counts are checked for failures too: they hold
// what had been added up when reading stopped.
TEST_F(ConnectTest, OutcomesOfManifestTexts) {
    struct Case {
        const char* name;
        std::string manifest;
        int code;
        std::string message;  // prefix of the message
        int filesToFetch;
        std::int64_t totalBytes;
    };
    const std::string two = entry("a.txt") + "," + entry("b.txt");
    // In the case whose third entry lacks a path, that entry is already counted as a file but its
    // size is not, hence 3 files and 10 bytes. A refused version or compression stops before the
    // entries, hence 0 and 0. A missing size must fail the same requirement as a negative one.
    const Case cases[] = {
        {"version 2.9 truncates to 2", manifestWith(R"("version": 2.9, )", two), -1, "Version mismatch.", 0, 0},
        {"version 5.5 truncates to 5", manifestWith(R"("version": 5.5, )", two), 0, "", 2, 10},
        {"version 3 accepted", manifestWith(R"("version": 3, )", two), 0, "", 2, 10},
        {"version missing", manifestWith("", two), -1, "Version mismatch.", 0, 0},
        {"version as text", manifestWith(R"("version": "4", )", two), -1, "Version mismatch.", 0, 0},
        {"huge version", manifestWith(R"("version": 1e300, )", two), -1, "Version mismatch.", 0, 0},
        {"no files", R"({"version": 4})", 0, "", 0, 0},
        {"no required", R"({"version": 4, "files": {}})", 0, "", 0, 0},
        {"required not an array", R"({"version": 4, "files": {"required": {"a": 1}}})", 0, "", 0, 0},
        {"not JSON", "<html>oops</html>", -1, "Failed to parse response (JSON error)", 0, 0},
        {"path missing in the third entry",
         manifestWith(R"("version": 4, )", two + R"(,{"md5": ")" + kMd5A + R"(", "size": 5})"), -1,
         "Schema error. Missing \"path\" element.", 3, 10},
        {"md5 missing", manifestWith(R"("version": 4, )", R"({"path": "a.txt", "size": 5})"), -1,
         "Schema error. Missing \"md5\" element.", 1, 0},
        {"compression other than gzip", manifestWith(R"("version": 4, "compression": "zip", )", two), -1,
         "requirement failed: compression == \"gzip\" at frameworks/filemirror/src/filemirror_http:", 0, 0},
        {"compression gzip", manifestWith(R"("version": 4, "compression": "gzip", )", two), 0, "", 2, 10},
        {"negative size", manifestWith(R"("version": 4, )", R"({"path": "a", "md5": "", "size": -1})"), -1,
         "requirement failed: item.size >= 0", 1, 0},
        {"size missing", manifestWith(R"("version": 4, )", R"({"path": "a", "md5": ""})"), -1,
         "requirement failed: item.size >= 0", 1, 0},
        {"zsize 0 stays uncompressed", manifestWith(R"("version": 4, )", entry("a.txt", R"(, "zsize": 0)")), 0, "",
         1, 5},
    };
    for (const Case& c : cases) {
        const SyncInfo info = connectTo(c.manifest);
        EXPECT_EQ(info.status.code, c.code) << c.name << ": " << info.status.message;
        // Only as many characters as the case gives are compared, so a case may leave out the tail
        // of a requirement message. An empty text matches whatever came back, which leaves the
        // code to decide.
        EXPECT_EQ(info.status.message.substr(0, c.message.size()), c.message) << c.name;
        EXPECT_EQ(info.filesToFetch, c.filesToFetch) << c.name;
        EXPECT_EQ(info.totalBytes, c.totalBytes) << c.name;
        // The table has no column for transfer bytes. Here they must be the full size of 5 and not
        // the zsize of 0.
        if (std::string(c.name) == "zsize 0 stays uncompressed") {
            EXPECT_EQ(info.bytesToTransfer, 5) << c.name;
        }
    }
}

// The function name stands behind the part of the message that the table compares, so it is looked
// for separately.
TEST_F(ConnectTest, RequirementFailureNamesTheFunction) {
    const SyncInfo info = connectTo(manifestWith(R"("version": 4, "compression": "zip", )", entry("a.txt")));
    EXPECT_NE(info.status.message.find("in filemirror::FileMirrorHttp::connect"), std::string::npos)
        << info.status.message;
}

TEST_F(ConnectTest, InflatesGzipByContentTypeOrExtension) {
    const std::string manifest = manifestWith(R"("version": 4, )", entry("a.txt"));
    ServedFile byType;
    byType.content = gzip(manifest);
    byType.contentType = "application/x-gzip";
    // The path ends in .json, so the content type alone has to trigger inflating.
    EXPECT_EQ(connectTo("/m/manifest.json", byType).status.code, 0);

    ServedFile byExtension;
    byExtension.content = gzip(manifest);
    // This type says nothing of gzip, so only the .gz ending of the path can trigger inflating.
    byExtension.contentType = "text/plain";
    const SyncInfo info = connectTo("/m/manifest.json.gz", byExtension);
    EXPECT_EQ(info.status.code, 0) << info.status.message;
    EXPECT_EQ(info.filesToFetch, 1);

    ServedFile plainWithGzipName;
    plainWithGzipName.content = manifest;
    EXPECT_EQ(connectTo("/m/other.gz", plainWithGzipName).status.code, -1) << "a .gz path is always inflated";
}

// Nothing is served at this path, so the fixture answers 404 with an HTML page. The expected
// message is the one for a body that is not JSON.
TEST_F(ConnectTest, NotFoundPageIsAJsonError) {
    mirror = makeMirror(server.url("/missing/manifest.json"), target.path());
    const SyncInfo info = mirror->connect();
    EXPECT_EQ(info.status.code, -1);
    EXPECT_EQ(info.status.message, "Failed to parse response (JSON error)");
}

TEST_F(ConnectTest, RefusedConnectionIsAnError) {
    int port = 0;
    {
        // A fixture that is started and destroyed at once yields a port on which nothing listens
        // any more, so the connection is refused.
        HttpFixture closed;
        port = closed.port();
    }
    mirror = makeMirror("http://127.0.0.1:" + std::to_string(port) + "/m.json", target.path());
    const SyncInfo info = mirror->connect();
    EXPECT_EQ(info.status.code, -1);
    EXPECT_FALSE(info.status.message.empty());
    // After a failed connect, sync must stop at its first check and leave the target folder alone.
    EXPECT_EQ(mirror->sync().message, "not connected");
}

// A cancel from another thread while the server says nothing ends connect as cancelled, whether
// the server never answers or falls silent in the middle of the manifest. Without the cancel
// either wait would last the client's receive time-out and end as a failure.
TEST_F(ConnectTest, CancelEndsTheWaitOnASilentServer) {
    {
        SCOPED_TRACE("no answer at all");
        // A bare socket instead of the fixture: it accepts the connection and never answers.
        // `accepted` stays open to the end of the block, so a closed connection cannot be what
        // ends the wait.
        Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
        mirror = makeMirror("http://127.0.0.1:" + std::to_string(listener.address().port()) + "/m/manifest.json",
                            target.path());
        SyncInfo info;
        std::thread connecting([&] { info = mirror->connect(); });
        Poco::Net::StreamSocket accepted = listener.acceptConnection();
        char request[256];
        // Receiving bytes of the request shows that connect has got as far as sending, so the
        // cancel meets it at or close to the wait for an answer.
        EXPECT_GT(accepted.receiveBytes(request, sizeof request), 0) << "the request was sent";
        mirror->cancel();
        // The other thread writes `info`, so it may be read only after the join.
        connecting.join();
        EXPECT_EQ(info.status.code, 1) << info.status.message;
        EXPECT_EQ(info.status.message, "User cancelled");
        EXPECT_EQ(info.filesToFetch, 0);
    }
    {
        SCOPED_TRACE("silent after the first bytes of the manifest");
        ServedFile manifest;
        manifest.content = manifestWith(R"("version": 4, )", entry("a.txt"));
        // The fixture sends the headers and ten bytes of the body, then calls the pause handler.
        manifest.pauseAt = {10};
        server.serve("/m/manifest.json", manifest);
        std::promise<void> paused;
        std::promise<void> connected;
        // Shared, because the handler is stored in a std::function, which needs a copyable
        // callable; a plain future can only be moved.
        const std::shared_future<void> connectEnded = connected.get_future().share();
        // Silent until connect has returned; the limit lies far beyond the client's receive time-out.
        server.setPauseHandler([&paused, connectEnded](const std::string&, std::int64_t) {
            // A promise can be set only once. That holds here because the file has a single pause
            // offset and is requested once.
            paused.set_value();
            connectEnded.wait_for(std::chrono::minutes(3));
        });
        mirror = makeMirror(server.url("/m/manifest.json"), target.path());
        SyncInfo info;
        std::thread connecting([&] {
            info = mirror->connect();
            // Releases the server thread that waits in the pause handler.
            connected.set_value();
        });
        // Waiting for the pause makes sure that the cancel comes after the first ten bytes were
        // sent and before the rest.
        paused.get_future().wait();
        mirror->cancel();
        connecting.join();
        EXPECT_EQ(info.status.code, 1) << info.status.message;
        EXPECT_EQ(info.status.message, "User cancelled");
        EXPECT_EQ(info.filesToFetch, 0);
    }
}

TEST_F(ConnectTest, ManifestPathAndQueryArePercentEncoded) {
    ServedFile manifest;
    manifest.content = manifestWith(R"("version": 4, )", entry("a.txt"));
    // Served under the decoded path, since the fixture looks files up by the decoded path without
    // the query.
    server.serve("/my data/manifest.json", manifest);
    mirror = makeMirror(server.url("/my%20data/manifest.json?v=1"), target.path());
    EXPECT_EQ(mirror->connect().status.code, 0);
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The recorded URI is the raw text of the request line, so it shows that the escape and the
    // query arrived unchanged.
    EXPECT_EQ(requests[0].uri, "/my%20data/manifest.json?v=1");
}

} // namespace
} // namespace filemirror::testing
