#pragma once
// The service behind the user interface: every operation becomes a named command on the command
// queue, every report of the background tasks a task on the callback queue followed by a request
// to process events. A small state guards the account commands, the acceptance of a download and
// the test controls; a one-shot timer keeps a test's loading screen up for at least 2 seconds and
// a 5000 ms timer refreshes the battery item while no test runs.
//
// Threads: the BenchmarkService operations, the callback tasks, the state and the timers' control
// run on the user-interface thread; the BackgroundTaskCallback operations on the command thread
// (they only copy, post and request processing); the timer callbacks on the clock's threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <catalogue/CursorCache.h>
#include <catalogue/SystemInfoGateway.h>
#include <cursors/Language.h>
#include <database/DataGateway.h>
#include <network/NetworkGateway.h>
#include <service/BackgroundTaskCallback.h>
#include <service/BenchmarkService.h>
#include <service/Executor.h>
#include <service/ServiceClock.h>
#include <service/ServiceConfig.h>
#include <service/TestRunner.h>

class BackgroundTasks;
class BenchmarkServiceCallback;
class Dictionary;

namespace tfw {
class RuntimeInfo;
} // namespace tfw

// The parts the service owns and hands to its background tasks. An empty part is made as the
// application makes it; the system-information gateway has no such default and must be given.
struct BenchmarkServiceParts {
    std::unique_ptr<DataGateway> dataGateway;
    // Called with the service's configuration, which the gateway reads.
    std::function<std::unique_ptr<NetworkGateway>(const ServiceConfig*)> makeNetworkGateway;
    std::unique_ptr<SystemInfoGateway> systemInfoGateway;
    std::unique_ptr<TestRunner> testRunner;
    // The time and timers of the loading screen's minimum and the battery check.
    std::shared_ptr<ServiceClock> clock;
};

class BenchmarkServiceImpl : public BenchmarkService, public BackgroundTaskCallback {
public:
    enum State : std::int32_t {
        STATE_STOPPED = 0,
        STATE_ASK_SYNC = 2,
        STATE_SYNCHRONIZING = 3,
        STATE_IDLE = 4,
        STATE_ACCOUNT = 5,
        STATE_TEST_STARTING = 6,
        STATE_TEST_LOADED = 7,
    };

    // Neither pointer is owned; both must outlive the service.
    BenchmarkServiceImpl(BenchmarkServiceCallback* callback, tfw::RuntimeInfo* runtime, BenchmarkServiceParts parts);
    BenchmarkServiceImpl(const BenchmarkServiceImpl&) = delete;
    BenchmarkServiceImpl& operator=(const BenchmarkServiceImpl&) = delete;
    // Stops the service, and in every state a command thread that is still running.
    ~BenchmarkServiceImpl() override;

    // BenchmarkService
    void destroy() override;
    std::string getChartJson(std::int64_t resultId, std::int64_t detailRow) override;
    void setConfig(int key, const char* value) override;
    void processEvents() override;
    void start(int apiMask, int computeApiMask) override;
    void stop() override;
    void setGroupSelection(const char* group, bool selected) override;
    void setTestSelection(const char* testId, bool selected) override;
    void setAllTestsSelection() override;
    void selectConfiguration(int index) override;
    void setCustomResolution(int width, int height) override;
    void setCustomBrightness(double brightness) override;
    void setEndlessTestRun(bool endless) override;
    void runAllTests() override;
    void runSelectedTests() override;
    void loadTest(GraphicsContext* context, int width, int height) override;
    void runTest() override;
    void stopTests() override;
    void skipTest() override;
    void acceptSynchronization() override;
    void clearResults() override;
    void login(const char* userName, const char* password) override;
    void logout() override;
    void signUp(const char* email, const char* userName, const char* password) override;
    void setLogoutOnClose(bool logout) override;
    void setHideDesktopDevices(bool hide) override;
    Cursor* getTests() override;
    Cursor* getConfigurations() override;
    Cursor* getSessions() override;
    Cursor* getBestResults() override;
    Cursor* getResultForSession(std::int64_t sessionId) override;
    Cursor* getResultDetails(std::int64_t resultId) override;
    Cursor* getChart(std::int64_t resultId, std::int64_t detailRow) override;
    char* getChartJsonText(std::int64_t resultId, std::int64_t detailRow) override;
    Cursor* getCompareResults(const char* title, const char* deviceFilter) override;
    Cursor* getDuelResults(const char* firstApi, const char* firstDevice, const char* secondApi,
                           const char* secondDevice) override;
    Cursor* getSystemInfoItems() override;
    Cursor* getSystemInfoAttributes(std::uint64_t itemIndex) override;
    Cursor* getLanguages() override;
    const char* translate(const char* key) override;
    const char* getConfig(int key) override;

    // BackgroundTaskCallback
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

    // Any thread: logs "Dispatching %s" unless the name is empty and queues the work as a command,
    // which logs "Executing %s" and runs it inside the command error handling.
    void dispatch(const std::string& name, std::function<void()> work);
    // Timer threads.
    void onLoadingTimer();
    void onBatteryTimer();

    // User-interface thread.
    std::int32_t getState() const { return state_; }

private:
    // Queues the task for the user-interface thread and asks for event processing.
    void postToInterface(Executor::Task task);
    // Admits states 6 and 7 only.
    bool testControlsAllowed() const;
    // Cancels the test that loads or runs; false (after the warning) when no test does.
    bool cancelForTestControl(const char* operation);
    // The account guard: state 4 becomes 5; false in every other state.
    bool enterAccountState();
    void restartBatteryTimer();
    void applyLoadingRule();
    template <typename CursorType, typename Work>
    Cursor* query(const char* name, Work work);

    BenchmarkServiceCallback* callback_;
    Executor commandQueue_;
    Executor callbackQueue_;
    bool logoutOnClose_ = false;
    std::int32_t state_ = STATE_STOPPED;
    std::shared_ptr<ServiceClock> clock_;
    std::unique_ptr<ServiceTimer> loadingTimer_;
    std::unique_ptr<ServiceTimer> batteryTimer_;
    ServiceClock::TimePoint loadRequestTime_;
    ServiceConfig config_;
    tfw::RuntimeInfo* runtimeInfo_;
    std::unique_ptr<DataGateway> dataGateway_;
    std::unique_ptr<NetworkGateway> networkGateway_;
    std::unique_ptr<SystemInfoGateway> systemInfoGateway_;
    std::unique_ptr<TestRunner> testRunner_;
    std::unique_ptr<BackgroundTasks> backgroundTasks_;
    std::shared_ptr<Dictionary> dictionary_;
    CursorCache<Language> languageCursors_;
};
