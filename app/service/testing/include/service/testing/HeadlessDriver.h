#pragma once
// A user interface without widgets, for driving the service in tests: its own event-loop thread
// plays the user-interface thread. requestProcessEvents queues a call of
// BenchmarkService::processEvents on that thread, as the main window does; every report is
// recorded as an event line and may trigger a scripted reaction, which runs on the loop thread.
//
// Threads: requestProcessEvents from any thread; everything else from the test's thread. The
// service must be detached (or the driver stopped) before the service goes away.

#include <service/BenchmarkServiceCallback.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BenchmarkService;

class HeadlessDriver : public BenchmarkServiceCallback {
public:
    using Reaction = std::function<void(BenchmarkService&)>;

    HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;
    ~HeadlessDriver() override;

    // The service whose processEvents the loop calls; null detaches it.
    void attach(BenchmarkService* service);
    // Runs the work on the loop thread and waits for it to end.
    void call(const std::function<void()>& work);
    // After the event of that name ("testStarting", "testLoaded", ...) is recorded, runs the
    // reaction on the loop thread.
    void onEvent(const std::string& name, Reaction reaction);
    // Waits until `count` events of that name were recorded; false after the timeout.
    bool waitFor(const std::string& name, std::chrono::milliseconds timeout, std::size_t count = 1);
    // Every recorded line: the event's name, then its arguments separated by blanks.
    std::vector<std::string> events() const;
    std::size_t count(const std::string& name) const;
    // Ends the loop thread after the tasks queued so far.
    void stop();

    void languageChanged() override;
    void showMessage(const char* id, const char* message, bool closeAfter) override;
    void showServerMessage(const char* message) override;
    void showSplashMessage(const char* key) override;
    void askSynchronization(std::int64_t bytes) override;
    void showSplashProgress(double fraction, std::int64_t bytesTotal, std::int64_t bytesDone) override;
    void initializationFinished() override;
    void loggedIn(const char* userName) override;
    void loggedOut() override;
    void signedUp() override;
    void testStarting(const char* testId, const char* picture, const tfw::Graphics* graphics,
                      const tfw::Descriptor* descriptor) override;
    void testLoaded() override;
    void testsFinished() override;
    void requestProcessEvents() override;

private:
    void post(std::function<void()> task);
    void record(const std::string& name, const std::string& arguments = std::string());
    void loop();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    BenchmarkService* service_ = nullptr;
    std::vector<std::string> events_;
    std::map<std::string, std::size_t> counts_;
    std::map<std::string, Reaction> reactions_;
    std::thread thread_;
};
