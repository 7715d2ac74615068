// The service's test-data mirror, checked over HTTP against the files and md5sum.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <sys/stat.h>

#include "file_bytes.h"
#include "hexrt/json.h"
#include "linkmoor/testing/community_process.h"

namespace {

namespace fs = std::filesystem;
using namespace linkmoor::tests;
using linkmoor::testing::CommunityProcess;
using linkmoor::testing::TemporaryFolder;

struct Reply {
    int status = 0;
    std::string body;
    std::string contentRange;
    std::string contentType;
};

// Sends `path` exactly as given, so dot segments and percent escapes reach the service unchanged.
// The body is read to its end because the session may carry the next request on the same
// connection, where leftover bytes would be in the way. An error status is returned like any other
// reply, not thrown.
Reply get(Poco::Net::HTTPClientSession& session, const std::string& path, const std::string& range = {}) {
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1);
    if (!range.empty()) {
        request.set("Range", range);
    }
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    Reply reply;
    reply.status = static_cast<int>(response.getStatus());
    reply.contentRange = response.get("Content-Range", "");
    reply.contentType = response.getContentType();
    std::ostringstream body;
    Poco::StreamCopier::copyStream(in, body);
    reply.body = body.str();
    return reply;
}

// Runs the command through the shell and returns only its standard output. The exit status is
// dropped, and a pipe that cannot be opened gives an empty string, so callers must treat empty as
// "no answer".
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char block[4096];
        std::size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) {
            output.append(block, n);
        }
        ::pclose(pipe);
    }
    return output;
}

hexrt::JsonValue parse(const std::string& text) {
    hexrt::JsonValue value;
    value.fromString(text, hexrt::Result::s_throwingResult);
    return value;
}

class MirrorTest : public ::testing::Test {
protected:
    // The files and the link are in place before the service starts, so its first look at the
    // folder already finds them all.
    void SetUp() override {
        const fs::path root = mirror_.path();
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            text += "line " + std::to_string(i) + " of compressible text\n";
        }
        // A generator with a fixed start value gives the same bytes on every run. The top byte of
        // each state is taken because the low bits of such a generator repeat after short periods.
        // The result hardly deflates, unlike a.txt, so the mirror holds both kinds of content.
        std::string noise(3000, '\0');
        unsigned state = 12345;
        for (char& c : noise) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        writeFile(root / "a.txt", text);
        writeFile(root / "sub" / "b.bin", noise);
        writeFile(root / "empty", "");
        writeFile(root / "deep" / "x" / "name with blank.txt", "deep file\n");
        writeFile(fs::path(outside_.path()) / "secret.txt", "not to be served\n");
        // The link lies inside the mirror but its target does not. The manifest must leave it out,
        // and a request for it must answer 404.
        fs::create_symlink(fs::path(outside_.path()) / "secret.txt", root / "link.txt");

        service_ = std::make_unique<CommunityProcess>(linkmoor::testing::CommunityOptions{mirror_.path(), ""});
        session_ = std::make_unique<Poco::Net::HTTPClientSession>("127.0.0.1", service_->port());
    }

    // Members are destroyed in reverse order: the session goes first, then the service, and the
    // folders the service reads go last.
    TemporaryFolder mirror_{"mirror-files"};
    TemporaryFolder outside_{"mirror-outside"};
    std::unique_ptr<CommunityProcess> service_;
    std::unique_ptr<Poco::Net::HTTPClientSession> session_;
};

TEST_F(MirrorTest, ManifestListsEveryRegularFileWithItsSizeAndMd5) {
    const Reply reply = get(*session_, "/mirror/manifest.json");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    const hexrt::JsonValue manifest = parse(reply.body);
    EXPECT_EQ(manifest["version"].number(), 5);
    EXPECT_EQ(manifest["compression"].text(), "gzip");
    EXPECT_FALSE(manifest["last_update"].text().empty());
    // The plain manifest must carry neither the stream's name nor packed sizes; those belong to
    // stream-manifest.json.
    EXPECT_FALSE(manifest.hasMember("stream"));

    const hexrt::JsonValue& files = manifest["files"]["required"];
    // The pointers lead into `manifest`, which has to outlive this map.
    std::map<std::string, const hexrt::JsonValue*> byPath;
    for (std::size_t i = 0; i < files.size(); ++i) {
        byPath[files[i]["path"].text()] = &files[i];
        EXPECT_FALSE(files[i].hasMember("zsize"));
    }
    // The four are a.txt, sub/b.bin, empty and the file with blanks in its name; the link is not
    // among them.
    ASSERT_EQ(byPath.size(), 4u) << reply.body;
    EXPECT_EQ(byPath.count("link.txt"), 0u);
    for (const auto& [path, entry] : byPath) {
        const fs::path file = fs::path(mirror_.path()) / path;
        EXPECT_EQ((*entry)["size"].number(), static_cast<double>(fs::file_size(file))) << path;
        // md5sum serves as a second opinion, independent of the service's own digest code. The
        // quotes are needed because one file name contains blanks, and the first 32 characters of
        // the output are the hex digest, ahead of the file name.
        const std::string md5sum = commandOutput("md5sum '" + file.string() + "'");
        EXPECT_EQ(md5sum.substr(0, 32), (*entry)["md5"].text()) << path;
    }
}

TEST_F(MirrorTest, GzipManifestInflatesToThePlainOne) {
    const Reply plain = get(*session_, "/mirror/manifest.json");
    const Reply gzip = get(*session_, "/mirror/manifest.json.gz");
    ASSERT_EQ(gzip.status, 200);
    EXPECT_EQ(gzip.contentType, "application/x-gzip");
    EXPECT_EQ(inflate(gzip.body), plain.body);
}

TEST_F(MirrorTest, FilesAreServedWholeAndInRanges) {
    const std::string text = readFile(fs::path(mirror_.path()) / "a.txt");
    const auto size = std::to_string(text.size());

    Reply whole = get(*session_, "/mirror/content/a.txt");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, text);

    // Both ends of a byte range are inclusive, so 10-19 is ten bytes, the same as substr(10, 10).
    Reply closed = get(*session_, "/mirror/content/a.txt", "bytes=10-19");
    EXPECT_EQ(closed.status, 206);
    EXPECT_EQ(closed.body, text.substr(10, 10));
    EXPECT_EQ(closed.contentRange, "bytes 10-19/" + size);

    Reply resumed = get(*session_, "/mirror/content/a.txt", "bytes=1000-");
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(resumed.body, text.substr(1000));

    Reply past = get(*session_, "/mirror/content/a.txt", "bytes=" + size + "-");
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.contentRange, "bytes */" + size);
    EXPECT_TRUE(past.body.empty());

    Reply blank = get(*session_, "/mirror/content/deep/x/name%20with%20blank.txt");
    EXPECT_EQ(blank.status, 200);
    EXPECT_EQ(blank.body, "deep file\n");

    EXPECT_EQ(get(*session_, "/mirror/content/empty").status, 200);
    // An empty file has no byte 0, so even the widest range cannot be met, while the plain request
    // above succeeds.
    EXPECT_EQ(get(*session_, "/mirror/content/empty", "bytes=0-").status, 416);
}

TEST_F(MirrorTest, StreamFileHoldsEveryEntryAtItsOffset) {
    const hexrt::JsonValue manifest = parse(get(*session_, "/mirror/stream-manifest.json").body);
    ASSERT_EQ(manifest["stream"].text(), "stream.bin");
    const Reply stream = get(*session_, "/mirror/stream.bin");
    ASSERT_EQ(stream.status, 200);

    const hexrt::JsonValue& files = manifest["files"]["required"];
    // Stream entries are checked without a listed offset: each one starts where the lengths before
    // it end. One wrong length or a different order would therefore shift every later file.
    std::size_t offset = 0;
    bool sawCompressed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const hexrt::JsonValue& entry = files[i];
        const std::string path = entry["path"].text();
        const std::string expected = readFile(fs::path(mirror_.path()) / path);
        // An entry without a zsize reads as 0 here and counts as stored plain. Its length in the
        // stream is then its size; for a packed entry it is zsize, the length of the gzip data.
        const bool isCompressed = entry["zsize"].numberD(0) >= 1;
        const auto length = static_cast<std::size_t>(isCompressed ? entry["zsize"].number() : entry["size"].number());
        ASSERT_LE(offset + length, stream.body.size()) << path;
        const std::string bytes = stream.body.substr(offset, length);
        EXPECT_EQ(isCompressed ? inflate(bytes) : bytes, expected) << path;
        sawCompressed |= isCompressed;
        offset += length;
    }
    // Bytes left over would belong to no listed entry.
    EXPECT_EQ(offset, stream.body.size());
    // Without this, a service that packed nothing would pass the loop above; a.txt is there to be
    // compressed.
    EXPECT_TRUE(sawCompressed);

    // A batch of the middle of the stream, as the mirror client asks for it.
    const Reply batch = get(*session_, "/mirror/stream.bin", "bytes=5-" + std::to_string(stream.body.size() - 2));
    // The range ends at the last byte but one. For a stream of 100 bytes it is 5-98, which makes
    // 94 bytes, or size - 6.
    EXPECT_EQ(batch.status, 206);
    EXPECT_EQ(batch.body, stream.body.substr(5, stream.body.size() - 6));
}

// The file's inode number; 0 when it is missing.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Services given a packed-mirror folder: each takes the packed mirror an earlier one kept, packs
// only the files changed since, and serves every file as it is now.
TEST(MirrorPackedFolder, LaterServicesTakeThePackedMirrorAndPackOnlyChangedFiles) {
    // The rows build on each other, since each service finds what the one before it left in the
    // kept folder. The first finds nothing, the second can reuse the stream, the third must pack
    // again because of the changed file, and the fourth reuses what the third left.
    struct Step {
        const char* name;
        const char* changedFile;  // rewritten before the service starts; none when null
        bool takesKeptStream;     // the data folder's stream file is the one kept before
    };
    const Step steps[] = {
        {"the first service packs", nullptr, false},
        {"an unchanged mirror", nullptr, true},
        {"a changed file", "sub/b.txt", false},
        {"unchanged again", nullptr, true},
    };
    TemporaryFolder mirror("packed-mirror-files");
    TemporaryFolder kept("packed-mirror-kept");
    const fs::path root = mirror.path();
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    writeFile(root / "a.txt", text);
    writeFile(root / "sub" / "b.txt", "first " + text);
    const std::string packed = kept.path() + "/packed";
    const fs::path keptStream = fs::path(packed) / "mirror-stream.bin";
    int version = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.changedFile) {
            // The counter in the text makes the new content differ from the old in both bytes and
            // length.
            writeFile(root / step.changedFile, "version " + std::to_string(++version) + " " + text);
        }
        // Read before the service starts, because starting may put a new stream file in this
        // place.
        const ino_t keptBefore = inodeOf(keptStream);
        // The service lives for one pass of the loop, so it has ended before the next one starts
        // on the same kept folder.
        CommunityProcess service({.mirrorDir = mirror.path(), .configJson = "", .packedMirrorDir = packed});
        const fs::path stream = fs::path(service.dataDir()) / "mirror-stream.bin";
        // An equal inode number shows that the data folder's stream is the very file kept earlier,
        // not a copy with equal bytes. The test for 0 keeps a missing file from counting as kept,
        // as in the first step. After a change the number must differ, so the stream has to be a
        // new file rather than the old one rewritten in place.
        EXPECT_EQ(keptBefore != 0 && inodeOf(stream) == keptBefore, step.takesKeptStream);
        Poco::Net::HTTPClientSession session("127.0.0.1", service.port());
        const hexrt::JsonValue manifest = parse(get(session, "/mirror/stream-manifest.json").body);
        const std::string served = get(session, "/mirror/stream.bin").body;
        const hexrt::JsonValue& files = manifest["files"]["required"];
        ASSERT_EQ(files.size(), 2u);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const bool isCompressed = files[i]["zsize"].numberD(0) >= 1;
            const auto length = static_cast<std::size_t>(files[i][isCompressed ? "zsize" : "size"].number());
            ASSERT_LE(offset + length, served.size());
            const std::string bytes = served.substr(offset, length);
            EXPECT_EQ(isCompressed ? inflate(bytes) : bytes, readFile(root / files[i]["path"].text()));
            offset += length;
        }
        // Whether reused or packed anew, both paths must lead to one and the same file once the
        // service answers.
        EXPECT_TRUE(fs::equivalent(stream, keptStream)) << "the service's packed mirror is kept for the next";
    }
}

TEST_F(MirrorTest, RefusesPathsOutsideTheFolder) {
    // Any ".." segment is refused with 403, also when written as %2e%2e or followed by %2f, and
    // even when the path would end inside the folder, as sub/../a.txt does. Paths without one that
    // name no listed file get 404. The double slash matters because joining a folder with
    // "/etc/passwd" through fs::path would drop the folder and yield the absolute path.
    const struct { const char* path; int status; } cases[] = {
        {"/mirror/content/../../../../etc/passwd", 403},
        {"/mirror/content/sub/../a.txt", 403},
        {"/mirror/content/%2e%2e/%2e%2e/data/community.sqlite", 403},
        {"/mirror/content/..%2fmanifest.json", 403},
        {"/mirror/../data/community.sqlite", 403},
        {"/mirror/content/link.txt", 404},
        {"/mirror/content//etc/passwd", 404},
        {"/mirror/content/missing.txt", 404},
        {"/mirror/mirror-stream.bin", 404},
    };
    for (const auto& c : cases) {
        const Reply reply = get(*session_, c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        // The status alone would not show a leak in the body, so the text behind the link is
        // looked for as well.
        EXPECT_EQ(reply.body.find("not to be served"), std::string::npos) << c.path;
    }
}

TEST_F(MirrorTest, CurlFetchesARangeAsServed) {
    // `command -v` prints nothing when the program is missing, so the test is skipped there
    // instead of failing.
    if (commandOutput("command -v curl").empty()) {
        GTEST_SKIP() << "curl is not installed";
    }
    const std::string url = service_->url() + "/mirror/content/sub/b.bin";
    // curl's range 100-999 includes both ends, which makes 900 bytes from offset 100, well within
    // the 3000 of b.bin.
    const std::string expected = readFile(fs::path(mirror_.path()) / "sub" / "b.bin").substr(100, 900);
    EXPECT_EQ(commandOutput("curl -s -r 100-999 '" + url + "'"), expected);
    // Without --path-as-is curl would itself shorten the path to /mirror/content/a.txt and never
    // send the "..". The body goes to /dev/null, so the output is the status code alone.
    EXPECT_EQ(commandOutput("curl -s -o /dev/null -w '%{http_code}' --path-as-is '" + service_->url() +
                            "/mirror/content/../content/a.txt'"),
              "403");
}

} // namespace
