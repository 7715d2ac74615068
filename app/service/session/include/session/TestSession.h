#pragma once
// One benchmark run on the command thread: the run list, its session row, the description of the
// test announced last, and one stored result group per test. Each operation is one step; the user
// interface builds the surface and context between the announcement and the load, and shows the
// surface between the load and the run.
//
// Threads: every operation on the command thread, one at a time, except cancel (any thread).

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <cursors/Configuration.h>
#include <cursors/SystemInfoItem.h>
#include <cursors/TestItem.h>
#include <records/Session.h>
#include <runtime/RuntimeInfo.h>
#include <testfw/descriptor.h>
#include <testfw/result.h>

class BackgroundTaskCallback;
class DataGateway;
class GraphicsContext;
class TestRunner;
struct ServiceConfig;

// What a run takes from the test catalogue and the device description.
class SessionSource {
public:
    virtual ~SessionSource() = default;
    // In run order.
    virtual std::vector<TestItem> getAllRunnableTests() = 0;
    virtual std::vector<TestItem> getSelectedTests() = 0;
    // Raises std::runtime_error "No configuration selected." when none is.
    virtual Configuration getSelectedConfiguration() = 0;
    virtual std::vector<SystemInfoItem> getSystemInfoItems() = 0;
    virtual tfw::BatteryState getBatteryState() = 0;
    // The session, result and duel views after a session has ended.
    virtual void refreshHistory() = 0;
};

class TestSession {
public:
    TestSession(const ServiceConfig& config, BackgroundTaskCallback& callback, DataGateway& data,
                TestRunner& runner, SessionSource& source);

    void setCustomResolution(std::int32_t width, std::int32_t height);
    void setCustomBrightness(double brightness);
    void setEndlessTestRun(bool endless);

    // Starts a session with every runnable test (all) or the selected ones.
    void runTests(bool all);
    // Announces the next test of the run list, or ends the session when it is empty.
    void prepareNextTest();
    void loadTest(GraphicsContext* context, std::int32_t width, std::int32_t height);
    void runTest();
    // Stops the session; the tests still in the run list are not run.
    void endSession();
    // Any thread: the current step ends early and the next step continues the run.
    void cancel();

    const tfw::Descriptor& preparedDescriptor() const { return prepared_; }

private:
    bool batteryRefuses(const std::vector<TestItem>& tests);
    void completeDescriptor(tfw::Descriptor& descriptor, const Configuration& configuration);
    void store(tfw::ResultGroup group);

    const ServiceConfig& config_;
    BackgroundTaskCallback& callback_;
    DataGateway& data_;
    TestRunner& runner_;
    SessionSource& source_;

    std::deque<TestItem> runList_;
    Session session_;
    tfw::Descriptor prepared_;
    // A test is announced and its load or run has not ended the session yet; load and run
    // commands arriving without one are left over from an ended session.
    bool testPending_ = false;
    std::atomic<std::int32_t> cancelled_{0};
    std::int32_t customWidth_ = 0;
    std::int32_t customHeight_ = 0;
    double customBrightness_ = -1.0;
    bool endless_ = false;
};

// "%Y.%m.%d. %H:%M:%S" in UTC.
std::string formatUtcTimestamp(std::int64_t microsecondsSinceEpoch);
