#pragma once
// A service in private temporary folders, driven by a headless user interface on its own loop
// thread, with scripted parts where a test needs them and a capture of the log lines.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/BenchmarkServiceImpl.h>
#include <service/testing/ScriptedSystemInfoGateway.h>
#include <database/CommunityDataGateway.h>
#include <hexrt/log.h>
#include <service/testing/HeadlessDriver.h>
#include <service/testing/ManualClock.h>
#include <linkmoor/testing/community_process.h>
#include <network/NetworkGateway.h>
#include <service/TestRunner.h>
#include <runtime/RuntimeInfo.h>

namespace benchsvc_test {

using namespace std::chrono_literals;

class LogCapture : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override;
    // Lines of that severity whose text is exactly `text`.
    std::size_t count(int severity, const std::string& text) const;
    // Lines of any severity that contain `part`.
    std::size_t countContaining(const std::string& part) const;
    std::size_t size() const;
    // Runs whenever a line is logged, under the capture's lock.
    void setObserver(std::function<void(const std::string&)> observer);

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, std::string>> lines_;
    std::function<void(const std::string&)> observer_;
};

// Answers the handshake with a chosen byte count; counts the account calls.
class ScriptedNetworkGateway : public NetworkGateway {
public:
    std::string getStoredUserName() override { return {}; }
    void cancelSynchronization() override {}
    void getSynchronizationProgress(float&, std::int64_t&, std::int64_t&) override {}
    void initialize(sysinf::PropertyMap&, const std::vector<std::string>&, std::string&, std::string&,
                    std::int64_t& bytesToDownload) override;
    void synchronize() override {}
    void login(const std::string&, const std::string&) override {}
    void logout() override { ++logouts; }
    void registerUser(const std::string&, const std::string&, const std::string&) override {}

    std::int64_t bytesToDownload = 0;
    std::chrono::milliseconds initializeTime{0};
    std::atomic<int> logouts{0};
};

// The shipped descriptions, with a probe behaviour or other preloaded libraries per test id, then
// changed by `adjust` when it is set.
class ScriptedDataGateway : public CommunityDataGateway {
public:
    tfw::Descriptor loadTestDescriptor(const std::string& testId) override;

    std::map<std::string, std::string> behaviours;
    std::map<std::string, std::vector<std::string>> libraries;
    std::function<void(tfw::Descriptor&)> adjust;
};

// A runner whose loads take a chosen extra time.
class SlowLoadRunner : public TestRunner {
public:
    void load(const std::string& pluginDir, const tfw::Descriptor& descriptor, GraphicsContext* context) override;

    std::atomic<int> loadDelayMs{0};
};

// A battery at 50 %, discharging unless told otherwise, counting how often its state is read.
class CountingRuntimeInfo : public tfw::RuntimeInfo {
public:
    int cpuCount() override { return 1; }
    double extraMetric1() override { return 0.0; }
    double cpuMaxFrequency(int) override { return 1000.0; }
    double cpuCurrentFrequency(int) override { return 1000.0; }
    double extraMetric2() override { return 0.0; }
    tfw::BatteryState isDischarging() override {
        ++batteryReads;
        return batteryState.load();
    }
    double batteryLevel() override { return 50.0; }
    double extraMetric3() override { return 0.0; }

    std::atomic<int> batteryReads{0};
    std::atomic<tfw::BatteryState> batteryState{tfw::BATTERY_DISCHARGING};
};

// Records the picture of each announced test beside the driver's own lines.
class RecordingDriver : public HeadlessDriver {
public:
    void testStarting(const char* testId, const char* picture, const tfw::Graphics* graphics,
                      const tfw::Descriptor* descriptor) override;
    std::vector<std::string> pictures() const;

private:
    mutable std::mutex picturesMutex_;
    std::vector<std::string> pictures_;
};

// A GL 4.6 device with a battery, whose configuration has the feature "battery".
std::unique_ptr<ScriptedSystemInfoGateway> glDeviceWithBattery();

class ServiceTest : public ::testing::Test {
protected:
    ServiceTest();
    ~ServiceTest() override;

    // Makes the service over the scripted parts (or, with `realNetwork`, the community gateway),
    // attaches it to the driver and sets the folders of the configuration.
    void makeService(bool realNetwork = false);
    // Stops and destroys the service; the driver stays.
    void destroyService();
    // Runs the work on the user-interface thread.
    void onUi(const std::function<void(BenchmarkServiceImpl&)>& work);
    std::int32_t state();
    // start (512, 512), then waits for initializationFinished.
    void startAndWaitIdle();
    // Polls the condition on the user-interface thread.
    bool eventually(const std::function<bool(BenchmarkServiceImpl&)>& condition,
                    std::chrono::milliseconds timeout = 10s);
    // Clears every check mark, checks the given tests and runs the selection.
    void runSelected(const std::vector<std::string>& testIds);
    // The titles the driver was told of at each test's start, in order.
    std::vector<std::string> announced() const;

    std::shared_ptr<LogCapture> log_ = std::make_shared<LogCapture>();
    linkmoor::testing::TemporaryFolder folder_{"vantrel-benchsvc"};
    std::string dataDir_;
    std::string pluginDir_;
    CountingRuntimeInfo runtime_;
    RecordingDriver driver_;
    // What the scripted network answers.
    std::int64_t bytesToDownload_ = 0;
    std::chrono::milliseconds initializeTime_{0};
    // Owned by the service once it is made.
    ScriptedNetworkGateway* network_ = nullptr;
    ScriptedDataGateway* database_ = nullptr;
    SlowLoadRunner* runner_ = nullptr;
    std::map<std::string, std::string> behaviours_;
    std::map<std::string, std::vector<std::string>> libraries_;
    std::function<void(tfw::Descriptor&)> adjustDescriptor_;
    // The device the service is made with.
    std::function<std::unique_ptr<ScriptedSystemInfoGateway>()> makeSystemInfo_ = glDeviceWithBattery;
    // The service's clock when set; the system clock otherwise.
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<BenchmarkServiceImpl> service_;
};

} // namespace benchsvc_test
