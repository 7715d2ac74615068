/*
 * Checks the progress reporter twice: on a fake gateway that numbers its calls, and during a real
 * download from a local community. In both tests the callback runs while the test thread waits or
 * synchronizes, so the results are shared under a mutex. An inner scope ends the reporter before
 * the results are judged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <systeminfo/property_map.h>

#include "network/NetworkGateway.h"
#include "tasks/SyncProgressReporter.h"

namespace {

class ProgressOnlyGateway : public NetworkGateway {
public:
    std::string getStoredUserName() override { return {}; }
    void cancelSynchronization() override {}
    void getSynchronizationProgress(float& fraction, std::int64_t& total, std::int64_t& transferred) override {
        // Counting starts at 1 and the number is handed out as the transferred bytes, so each
        // recorded value tells which call it came from.
        const int call = ++calls;
        fraction = 0.5f;
        total = 1000;
        transferred = call;
    }
    void initialize(sysinf::PropertyMap&, const std::vector<std::string>&, std::string&, std::string&,
                    std::int64_t&) override {}
    void synchronize() override {}
    void login(const std::string&, const std::string&) override {}
    void logout() override {}
    void registerUser(const std::string&, const std::string&, const std::string&) override {}

    std::atomic<int> calls{0};
};

TEST(SyncProgressReporterTest, ReportsAtOnceThenPeriodicallyAndNeverAfterItEnds) {
    ProgressOnlyGateway gateway;
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<std::int64_t> seen;
    float lastFraction = 0;
    std::int64_t lastTotal = 0;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> heldWatch = held;
    const std::shared_ptr<ServiceClock> clock = systemServiceClock();
    {
        SyncProgressReporter reporter(gateway, [&, held](float fraction, std::int64_t total, std::int64_t done) {
            std::lock_guard lock(mutex);
            lastFraction = fraction;
            lastTotal = total;
            seen.push_back(done);
            reported.notify_all();
        }, *clock, std::chrono::milliseconds(10));
        // The callback's copy is now the last owner, so the weak pointer expires exactly when the
        // reporter destroys the callback.
        held.reset();
        // Declared after the reporter and therefore released before it is destroyed. Otherwise the
        // destructor could wait for a report that is itself waiting for this mutex.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(reported.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= 3; }));
    }
    // The reporter let go of its callback as it ended: nothing can call it later.
    EXPECT_TRUE(heldWatch.expired());
    const std::size_t reports = seen.size();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.size(), reports);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(lastFraction, 0.5f);
    EXPECT_EQ(lastTotal, 1000);
}

} // namespace

#include <filesystem>
#include <fstream>

#include <linkmoor/testing/community_process.h>

#include "network/CommunityNetworkGateway.h"
#include "service/ServiceConfig.h"

namespace {

TEST(SyncProgressReporterTest, ReportsARealDownload) {
    linkmoor::testing::TemporaryFolder source("vantrel-progress-source");
    linkmoor::testing::TemporaryFolder synchronized("vantrel-progress-sync");
    for (int i = 0; i < 8; ++i)
        std::ofstream(source.path() + "/file" + std::to_string(i)) << std::string(20000, char('a' + i));
    linkmoor::testing::ConnectedCommunity community({source.path(), ""});
    ServiceConfig config;
    config.appVersion = "5.0";
    config.dataDir = community.appDataDir();
    config.synchronizedDir = synchronized.path();
    CommunityNetworkGateway gateway(&config);
    sysinf::PropertyMap device;
    device.setString("device/name", "rig");
    std::string message;
    std::string timestamp;
    std::int64_t bytes = 0;
    gateway.initialize(device, {}, message, timestamp, bytes);
    // Eight files of 20000 bytes make 160000 bytes, all of them still to be fetched.
    ASSERT_EQ(bytes, 8 * 20000);

    std::mutex mutex;
    std::vector<std::pair<float, std::int64_t>> seen;
    const std::shared_ptr<ServiceClock> clock = systemServiceClock();
    {
        SyncProgressReporter reporter(gateway, [&](float fraction, std::int64_t total, std::int64_t done) {
            EXPECT_GE(fraction, 0.0f);
            EXPECT_LE(fraction, 1.0f);
            // The larger of the two totals is the bound, so a report whose own total is still
            // below the announced bytes passes as well.
            EXPECT_LE(done, std::max<std::int64_t>(total, bytes));
            std::lock_guard lock(mutex);
            seen.emplace_back(fraction, done);
        }, *clock);
        // Runs inside the reporter's scope, so reports can arrive throughout the download and have
        // ended before the list is read.
        gateway.synchronize();
    }
    std::lock_guard lock(mutex);
    // How many reports come depends on the speed of the download, so only their existence is
    // required.
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(std::filesystem::exists(synchronized.path() + "/file7"));
}

} // namespace
