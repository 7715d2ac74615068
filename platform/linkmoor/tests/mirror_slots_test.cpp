// Large mirror answers share a few slots; the manifests and small files never wait for them. The
// service runs in this process, and a stalled reader keeps its slot for the whole test.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <Poco/Net/StreamSocket.h>

#include "community_server.h"
#include "linkmoor/testing/community_process.h"
#include "raw_http.h"

namespace {

using linkmoor::testing::TemporaryFolder;
using namespace linkmoor::tests;

std::string getText(const std::string& path, const std::string& method = "GET") {
    return method + " /mirror/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

TEST(MirrorSlots, StalledLargeDownloadsHoldNoManifestOrSmallFileBack) {
    TemporaryFolder mirror("community-mirror");
    TemporaryFolder data("community-data");
    constexpr std::size_t kLargeBytes = 48u << 20; // far more than the sockets' buffers hold
    std::ofstream(mirror.file("large.bin"), std::ios::binary) << std::string(kLargeBytes, 'x');
    std::ofstream(mirror.file("small.txt"), std::ios::binary) << std::string(64 * 1024, 's');
    // Bytes that do not compress, so that the stream file is large too.
    std::string noise(100 * 1024, '\0');
    std::mt19937 random(7);
    std::generate(noise.begin(), noise.end(), [&random] { return static_cast<char>(random()); });
    std::ofstream(mirror.file("noise.bin"), std::ios::binary) << noise;
    community::ServerOptions options;
    options.dataDir = data.path();
    options.mirrorDir = mirror.path();
    options.port = 0;
    options.limits.sendStall = std::chrono::minutes(10);
    const community::CommunityServer service(options);

    std::vector<Poco::Net::StreamSocket> stalled;
    for (int i = 0; i < options.limits.maxMirrorTransfers; ++i) {
        Poco::Net::StreamSocket socket = connectTo(service);
        socket.setReceiveBufferSize(65536);
        const std::string get = getText("content/large.bin");
        socket.sendBytes(get.data(), static_cast<int>(get.size()));
        char block[4096];
        ASSERT_GT(socket.receiveBytes(block, sizeof block), 0);
        stalled.push_back(socket); // and never read again
    }
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"manifest", getText("manifest.json"), 200},
        {"gzip manifest", getText("manifest.json.gz"), 200},
        {"stream manifest", getText("stream-manifest.json"), 200},
        {"file of 64 KiB", getText("content/small.txt"), 200},
        {"HEAD of the large file", getText("content/large.bin", "HEAD"), 200},
        {"unlisted file", getText("content/none"), 404},
        {"large file", getText("content/large.bin"), 503},
        {"stream file", getText("stream.bin"), 503},
    };
    for (const auto& c : cases) {
        const Answer answer = roundTrip(service, c.request, c.request.compare(0, 4, "HEAD") == 0);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.head;
    }
    // A slot given back serves the next large download.
    stalled.pop_back();
    Answer large;
    do {
        large = roundTrip(service, getText("content/large.bin"));
    } while (large.status == 503);
    EXPECT_EQ(large.status, 200);
    EXPECT_EQ(large.body.size(), kLargeBytes);
}

} // namespace
