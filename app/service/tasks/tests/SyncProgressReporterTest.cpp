#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sysinf/property_map.h>

#include "network/NetworkGateway.h"
#include "tasks/SyncProgressReporter.h"

namespace {

class ProgressOnlyGateway : public NetworkGateway {
public:
    std::string getStoredUserName() override { return {}; }
    void cancelSynchronization() override {}
    void getSynchronizationProgress(float& fraction, std::int64_t& total, std::int64_t& transferred) override {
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
    {
        SyncProgressReporter reporter(gateway, [&](float fraction, std::int64_t total, std::int64_t done) {
            std::lock_guard lock(mutex);
            lastFraction = fraction;
            lastTotal = total;
            seen.push_back(done);
            reported.notify_all();
        }, 10);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(reported.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= 3; }));
    }
    const std::size_t reports = seen.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.size(), reports);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(lastFraction, 0.5f);
    EXPECT_EQ(lastTotal, 1000);
}

} // namespace
