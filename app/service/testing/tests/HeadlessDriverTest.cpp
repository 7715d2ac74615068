/*
 * Checks the path of a report from a worker thread to the driver's log. The worker queues the
 * report in the service and asks for event processing; the driver's loop then calls
 * processEvents(), which drains the queue and so calls the driver back on the loop thread. A
 * reaction to one of the events calls the service again.
 */
#include "service/testing/HeadlessDriver.h"

#include <service/BenchmarkService.h>
#include <service/Executor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A service whose reports are tasks on a callback queue, emptied by processEvents.
class QueueService : public BenchmarkService {
public:
    explicit QueueService(BenchmarkServiceCallback& callback) : callback_(callback) {}

    // From any thread: queues the report and asks for event processing, as the service does.
    void report(std::function<void(BenchmarkServiceCallback&)> what) {
        // Queued before the request below: in the other order the loop could drain an empty queue
        // and leave this report lying until the next request.
        queue_.post([this, what] {
            processThread = std::this_thread::get_id();
            what(callback_);
        });
        callback_.requestProcessEvents();
    }

    void processEvents() override { queue_.drain(); }
    // The scripted reaction's target; the count shows that it ran exactly once.
    void runTest() override { ++runs; }

    // The test uses none of the overrides from here to getConfig(), so they do nothing or return
    // null, empty text or the key itself.
    void destroy() override {}
    std::string getChartJson(std::int64_t, std::int64_t) override { return {}; }
    void setConfig(int, const char*) override {}
    void start(int, int) override {}
    void stop() override {}
    void setGroupSelection(const char*, bool) override {}
    void setTestSelection(const char*, bool) override {}
    void setAllTestsSelection() override {}
    void selectConfiguration(int) override {}
    void setCustomResolution(int, int) override {}
    void setCustomBrightness(double) override {}
    void setEndlessTestRun(bool) override {}
    void runAllTests() override {}
    void runSelectedTests() override {}
    void loadTest(GraphicsContext*, int, int) override {}
    void stopTests() override {}
    void skipTest() override {}
    void acceptSynchronization() override {}
    void clearResults() override {}
    void login(const char*, const char*) override {}
    void logout() override {}
    void signUp(const char*, const char*, const char*) override {}
    void setLogoutOnClose(bool) override {}
    void setHideDesktopDevices(bool) override {}
    Cursor* getTests() override { return nullptr; }
    Cursor* getConfigurations() override { return nullptr; }
    Cursor* getSessions() override { return nullptr; }
    Cursor* getBestResults() override { return nullptr; }
    Cursor* getResultForSession(std::int64_t) override { return nullptr; }
    Cursor* getResultDetails(std::int64_t) override { return nullptr; }
    Cursor* getChart(std::int64_t, std::int64_t) override { return nullptr; }
    char* getChartJsonText(std::int64_t, std::int64_t) override { return nullptr; }
    Cursor* getCompareResults(const char*, const char*) override { return nullptr; }
    Cursor* getDuelResults(const char*, const char*, const char*, const char*) override { return nullptr; }
    Cursor* getSystemInfoItems() override { return nullptr; }
    Cursor* getSystemInfoAttributes(std::uint64_t) override { return nullptr; }
    Cursor* getLanguages() override { return nullptr; }
    const char* translate(const char* key) override { return key; }
    const char* getConfig(int) override { return ""; }

    std::atomic<int> runs{0};
    std::thread::id processThread;

private:
    BenchmarkServiceCallback& callback_;
    Executor queue_;
};

TEST(HeadlessDriver, ReportsArriveOnTheLoopThreadAndTriggerTheScript) {
    HeadlessDriver driver;
    QueueService service(driver);
    // Attached before the worker starts, so that its first request for event processing finds a
    // service.
    driver.attach(&service);
    std::thread::id loopThread;
    // call() returns only after the task has run, so loopThread is set and can be compared below.
    driver.call([&] { loopThread = std::this_thread::get_id(); });
    driver.onEvent("testLoaded", [](BenchmarkService& s) { s.runTest(); });

    // A third thread, so that equal ids below prove a hand-over to the loop rather than a call on
    // the reporting or the testing thread.
    std::thread worker([&] {
        service.report([](BenchmarkServiceCallback& c) { c.testStarting("gl_5_high", "", nullptr, nullptr); });
        service.report([](BenchmarkServiceCallback& c) { c.testLoaded(); });
        service.report([](BenchmarkServiceCallback& c) { c.showMessage("InternalError", "boom", true); });
    });
    worker.join();

    ASSERT_TRUE(driver.waitFor("showMessage", std::chrono::seconds(10)));
    // The reaction to "testLoaded" was posted before "showMessage" was recorded. This empty task
    // queues behind it, so once it returns runTest() has been called.
    driver.call([] {});
    EXPECT_EQ((std::vector<std::string>{"testStarting gl_5_high", "testLoaded", "showMessage InternalError boom close"}),
              driver.events());
    EXPECT_EQ(loopThread, service.processThread);
    EXPECT_EQ(1, service.runs.load());
    // No such event was reported, so the wait runs out and gives false.
    EXPECT_FALSE(driver.waitFor("testsFinished", std::chrono::milliseconds(1)));
    // The service is declared after the driver and is destroyed first; detaching it keeps tasks
    // still in the loop from reaching it.
    driver.attach(nullptr);
}

} // namespace
