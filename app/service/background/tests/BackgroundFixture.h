#pragma once
// The background tasks over a real community service on loopback, a real encrypted results
// database, a device record built by hand and a sysfs fixture tree for the battery. Every call
// they make on the callback, the device gateway, the database and the network is written to one
// journal, in order, with the logged paths.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <background/BackgroundTasks.h>
#include <service/testing/ScriptedSystemInfoGateway.h>
#include <cursors/Configuration.h>
#include <cursors/ListCursor.h>
#include <records/Session.h>
#include <cursors/SystemInfoItem.h>
#include <cursors/TestItem.h>
#include <database/CommunityDataGateway.h>
#include <service/BackgroundTaskCallback.h>
#include <service/ServiceClock.h>
#include <service/TestRunner.h>
#include <localization/Dictionary.h>
#include <runtime/LinuxRuntimeInfo.h>

#include "GatewayFixture.h"

namespace background_test {

class Journal {
public:
    void add(const std::string& entry);
    std::vector<std::string> entries();
    // The entries that begin with the prefix, in order.
    std::vector<std::string> withPrefix(const std::string& prefix);
    void clear();

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

class RecordingCallback : public BackgroundTaskCallback {
public:
    explicit RecordingCallback(Journal& journal) : journal_(journal) {}

    void postCursorUpdate(std::function<void()> task) override;
    void reportError(const BenchmarkException& error) override;
    void finishInitialization(std::int64_t bytesToDownload) override;
    void finishSynchronization() override;
    void showProgressMessage(const std::string& key) override;
    void showProgress(float fraction, std::int64_t bytesTotal, std::int64_t bytesDone) override;
    void loggedIn(const std::string& userName) override;
    void loggedOut() override;
    void signedUp() override;
    void showServerMessage(const std::string& message) override;
    void finishTests() override;
    void finishSession() override;
    void startTest(const TestItem& item, const tfw::Graphics& graphics, const tfw::Descriptor& descriptor) override;
    void testLoaded() override;
    void setDictionary(std::shared_ptr<Dictionary> dictionary) override;

    // Runs the posted cursor updates, as the user-interface thread does; answers how many ran.
    std::size_t drain();
    std::size_t pendingUpdates();
    std::vector<std::tuple<float, std::int64_t, std::int64_t>> progress();
    std::shared_ptr<Dictionary> dictionary();
    // Called from the reporting thread with each progress report.
    std::function<void()> onProgress;

private:
    Journal& journal_;
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::tuple<float, std::int64_t, std::int64_t>> progress_;
    std::shared_ptr<Dictionary> dictionary_;
};

// A scripted device whose restrictions come from the server's answer, as the collectors' do.
class RecordingSystemInfo : public ScriptedSystemInfoGateway {
public:
    explicit RecordingSystemInfo(Journal& journal) : journal_(journal) {}

    void collect() override;
    sysinf::PropertyMap getProperties() override;
    sysinf::SystemInfo getSystemInfo() override;
    void updateFromProperties(const sysinf::PropertyMap& updated) override;
    std::vector<SystemInfoItem> getSystemInfoItems(const std::string& imagePrefix) override;
    std::vector<Configuration> getConfigurations() override;
    std::map<std::string, std::string> getRestrictions(const sysinf::PropertyMap& merged) override;

private:
    Journal& journal_;
};

class RecordingDatabase : public CommunityDataGateway {
public:
    explicit RecordingDatabase(Journal& journal) : journal_(journal) {}

    void open(const std::string& folder) override;
    bool storeServerMessage(const std::string& timestamp, const std::string& message) override;
    std::vector<std::pair<std::string, bool>> loadTestSelections() override;
    std::string loadResource(const std::string& name) override;
    void attachCompareDatabase(const std::string& path) override;

private:
    Journal& journal_;
};

class RecordingNetwork : public NetworkGateway {
public:
    RecordingNetwork(NetworkGateway& inner, Journal& journal) : inner_(inner), journal_(journal) {}

    std::string getStoredUserName() override;
    void cancelSynchronization() override;
    void getSynchronizationProgress(float& fraction, std::int64_t& total, std::int64_t& transferred) override;
    void initialize(sysinf::PropertyMap& deviceProperties, const std::vector<std::string>& fileProperties,
                    std::string& message, std::string& messageTimestamp, std::int64_t& bytesToDownload) override;
    void synchronize() override;
    void login(const std::string& userName, const std::string& password) override;
    void logout() override;
    void registerUser(const std::string& email, const std::string& userName, const std::string& password) override;

    std::vector<std::string> fileProperties;

private:
    NetworkGateway& inner_;
    Journal& journal_;
};

// The steady clock, counting the timers made on it that still exist. Once none is left, nothing
// that one of them paced can come later.
class TimerCountingClock : public ServiceClock {
public:
    TimePoint now() override { return system_->now(); }
    std::unique_ptr<ServiceTimer> makeTimer() override;

    int timersMade() const { return made_.load(); }
    int timersLeft() const { return left_.load(); }

private:
    class Timer;

    std::shared_ptr<ServiceClock> system_ = systemServiceClock();
    std::atomic<int> made_{0};
    std::atomic<int> left_{0};
};

// One run of the application: fresh objects over the same folders and service.
struct Application {
    Application(Journal& journal, const ServiceConfig& config, const std::string& powerSupplyRoot);

    RecordingCallback callback;
    RecordingSystemInfo systemInfo;
    RecordingDatabase database;
    CommunityNetworkGateway gateway;
    RecordingNetwork network;
    tfw::LinuxRuntimeInfo runtime;
    TestRunner runner;
    // Paces the download's progress reports.
    std::shared_ptr<TimerCountingClock> progressClock = std::make_shared<TimerCountingClock>();
    BackgroundTasks tasks;
};

Configuration makeConfiguration(const std::string& name, tfw::ApiDefinition::Type type, int major, int minor);

class BackgroundTest : public netgw_test::GatewayTest {
public:
    static constexpr const char* kQuickHashing = kFastHashing;

protected:
    BackgroundTest();

    // The test data of the mirror: a scene file, a compare database and an English text.
    void layMirror();
    // Starts the service with these configuration members and builds the first application.
    void startApplication(const std::string& configMembers = kFastHashing);
    // A later run of the application against the same service and folders.
    std::unique_ptr<Application> restart();
    // Writes a sysfs battery with these files into the power-supply fixture tree.
    void layBattery(const std::vector<std::pair<std::string, std::string>>& files);
    // The size of every file of the mirror source.
    std::int64_t mirrorBytes() const;

    template <typename Row, typename Query>
    std::shared_ptr<ListCursor<Row>> query(Query&& run) {
        auto cursor = std::make_shared<ListCursor<Row>>();
        run(cursor);
        return cursor;
    }

    Journal journal_;
    linkmoor::testing::TemporaryFolder power_{"vantrel-background-power"};
    // A stub of every shipped library, so that the catalogue offers every test.
    linkmoor::testing::TemporaryFolder plugins_{"vantrel-background-plugins"};
    std::unique_ptr<Application> app_;
};

} // namespace background_test
