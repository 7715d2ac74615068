/*
 * Checks how the gateway gets its start data and mirrors the service's files into a local folder.
 * Each test starts a service, lets initialize do the handshake and report the bytes to fetch, and
 * then calls synchronize to download them. Failures in either step must arrive as fatal exceptions
 * with a known dialog id, while cancelling must stay quiet. The byte count, message and timestamp
 * are fixture members that initialize fills.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GatewayFixture.h"

namespace netgw_test {
namespace {

namespace fs = std::filesystem;

// Fills the served folder in the constructor, before a test calls start, so the service finds the
// files from its first moment. The two files hold 3000 and 15 bytes, which gives the totals
// expected below.
class SynchronizationTest : public GatewayTest {
protected:
    SynchronizationTest() {
        fs::create_directories(mirrorSource_.path() + "/data");
        writeFile(mirrorSource_.path() + "/data/scene.txt", std::string(3000, 's'));
        writeFile(mirrorSource_.path() + "/compare.db", "compare results");
    }
};

TEST_F(SynchronizationTest, FirstStartDownloadsAndSecondStartTransfersNothing) {
    // The argument replaces start's default members, so the fast hashing setting has to be
    // repeated here.
    start(std::string(kFastHashing) +
          R"(, "message": "Welcome", "message_timestamp": "2026-12-15",
              "device_properties": {"server/restriction_reason/gl_manhattan": "Too slow", "server/level": 3})");
    initialize();

    EXPECT_EQ(message_, "Welcome");
    EXPECT_EQ(timestamp_, "2026-12-15");
    EXPECT_EQ(device_.getString("server/restriction_reason/gl_manhattan", ""), "Too slow");
    // The service sends this level as a JSON number, and the property map must answer it as text.
    EXPECT_EQ(device_.getString("server/level", ""), "3");
    EXPECT_EQ(device_.getString("device/name", ""), "Test rig");
    EXPECT_EQ(bytes_, 3000 + 15);
    EXPECT_EQ(capture_->find(hexrt::log::Info, "Synchronizing from: " + community_->service().url() +
                                                   "/mirror/manifest.json").size(), 1u);

    gateway_->synchronize();
    EXPECT_EQ(readFile(synchronized_.path() + "/data/scene.txt"), std::string(3000, 's'));
    EXPECT_EQ(readFile(synchronized_.path() + "/compare.db"), "compare results");
    float fraction = 0;
    std::int64_t total = 0;
    std::int64_t transferred = 0;
    gateway_->getSynchronizationProgress(fraction, total, transferred);
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    EXPECT_EQ(total, bytes_);
    EXPECT_EQ(transferred, bytes_);

    // A new gateway over the same configuration and folder stands for the second start. Its count
    // begins at -1, so a 0 proves that initialize wrote it.
    CommunityNetworkGateway second(&config_);
    std::int64_t secondBytes = -1;
    second.initialize(device_, {}, message_, timestamp_, secondBytes);
    EXPECT_EQ(secondBytes, 0);
    second.synchronize();
    EXPECT_EQ(readFile(synchronized_.path() + "/compare.db"), "compare results");
}

TEST_F(SynchronizationTest, FirstHostFailingFallsBackToTheSecond) {
    linkmoor::testing::TemporaryFolder otherSource("vantrel-netgw-other");
    writeFile(otherSource.path() + "/other.bin", std::string(500, 'o'));
    linkmoor::testing::CommunityProcess dataHost({otherSource.path(), ""});
    const std::string deadHost = "http://127.0.0.1:1/mirror/manifest.json";
    const std::string liveHost = dataHost.url() + "/mirror/manifest.json";
    // The raw strings join into one JSON member holding both addresses, the dead one first, so
    // that the order of trial matters.
    start(R"("hosts": [")" + deadHost + R"(", ")" + liveHost + R"("])");
    initialize();

    // One warning belongs to the dead host. The 500 bytes below show that the file list came from
    // the second host, since the fixture's own folder would give 3015.
    EXPECT_EQ(capture_->find(hexrt::log::Warning, "Synchronization failed: ").size(), 1u);
    EXPECT_EQ(capture_->find(hexrt::log::Info, "Synchronizing from: " + liveHost).size(), 1u);
    EXPECT_EQ(bytes_, 500);
    gateway_->synchronize();
    EXPECT_EQ(readFile(synchronized_.path() + "/other.bin"), std::string(500, 'o'));
}

TEST_F(SynchronizationTest, HostFailuresAreFatalSyncErrors) {
    struct Case {
        const char* hosts;
        const char* text;
    };
    // The first address is well formed but nothing answers there, so the failure comes after
    // trying it. The other two fail earlier, when the mirror is created, and so expect a different
    // text.
    const Case cases[] = {
        {R"(["http://127.0.0.1:1/mirror/manifest.json"])", "All sync hosts failed."},
        {R"(["ftp://127.0.0.1/mirror/manifest.json"])", "Cannot create filemirror."},
        {R"(["not a uri at all: %zz"])", "Cannot create filemirror."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hosts);
        start(std::string(R"("hosts": )") + c.hosts);
        const Raised raised = raisedBy([&] { initialize(); });
        EXPECT_TRUE(raised.fatal);
        EXPECT_EQ(raised.id, "SyncErrorDialog");
        EXPECT_EQ(raised.text, c.text);
        // The fixture's initial -1 must survive each round: a failed initialize leaves the byte
        // count unwritten.
        EXPECT_EQ(bytes_, -1);
        // Ends this round's service before the next start, which would otherwise build the new one
        // while the old still runs.
        community_.reset();
    }
}

TEST_F(SynchronizationTest, AssetSynchronizationOffCreatesNoMirror) {
    start();
    // Setting this after start still works because the gateway holds a pointer to config_ and
    // initialize comes later.
    config_.syncAssets = false;
    initialize();
    EXPECT_EQ(bytes_, 0);
    EXPECT_TRUE(capture_->find(hexrt::log::Info, "Synchronizing from").empty());

    // Arbitrary non-zero values, so that a call which wrote zeros would be noticed.
    float fraction = 0.25f;
    std::int64_t total = 7;
    std::int64_t transferred = 9;
    gateway_->getSynchronizationProgress(fraction, total, transferred);
    EXPECT_EQ(fraction, 0.25f);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(transferred, 9);
    // Cancelling with no mirror must do nothing; an exception here would fail the test.
    gateway_->cancelSynchronization();

    const Raised raised = raisedBy([&] { gateway_->synchronize(); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "SyncErrorDialog");
    EXPECT_EQ(raised.text, "No filemirror instance.");
    EXPECT_TRUE(fs::is_empty(synchronized_.path()));
}

TEST_F(SynchronizationTest, ProgressBeforeInitializeLeavesOutputsAlone) {
    start();
    float fraction = 0.5f;
    std::int64_t total = 11;
    std::int64_t transferred = 12;
    gateway_->getSynchronizationProgress(fraction, total, transferred);
    EXPECT_EQ(fraction, 0.5f);
    EXPECT_EQ(total, 11);
    EXPECT_EQ(transferred, 12);
}

TEST_F(SynchronizationTest, CancelledSynchronizationEndsQuietly) {
    start();
    initialize();
    // The cancel comes before synchronize begins, so it must be remembered and not just interrupt
    // a running download.
    gateway_->cancelSynchronization();
    EXPECT_NO_THROW(gateway_->synchronize());
    EXPECT_FALSE(fs::exists(synchronized_.path() + "/data/scene.txt"));
}

TEST_F(SynchronizationTest, DownloadFromAServiceThatWentDownIsAFatalSyncError) {
    start();
    initialize();
    // Stopping after initialize has succeeded moves the failure into the download itself.
    community_->service().stop();
    const Raised raised = raisedBy([&] { gateway_->synchronize(); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "SyncErrorDialog");
    EXPECT_FALSE(raised.text.empty());
}

// The fixture reports program version 5.0.1, which is below the demanded 6.0, so the handshake
// itself is refused.
TEST_F(GatewayTest, HandshakeFailuresAreFatal) {
    start(R"("minimum_version": "6.0")");
    Raised raised = raisedBy([&] { initialize(); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "OutdatedDialog");
    EXPECT_FALSE(raised.text.empty());

    community_->service().stop();
    raised = raisedBy([&] { initialize(); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "NetworkError");
    EXPECT_FALSE(raised.text.empty());
    // Neither failed handshake may touch the byte count.
    EXPECT_EQ(bytes_, -1);
}

} // namespace
} // namespace netgw_test
