#pragma once
// The only way in which the user interface reaches the application's engine. The order of the
// operations is fixed.
//
// Threads: every operation is called on the user-interface thread, the one that calls
// processEvents; the service is not safe for concurrent callers. Most operations queue a named
// command and return at once; queries return a cursor at once and fill it later. Texts passed in
// are copied before the call returns.
//
// Ownership: create returns a service that the caller keeps in a shared pointer whose deleter
// calls destroy. A returned Cursor keeps itself alive until Cursor::release.

#include <cstdint>
#include <string>

class BenchmarkServiceCallback;
class Cursor;
class GraphicsContext;

namespace tfw {
class RuntimeInfo;
} // namespace tfw

class BenchmarkService {
public:
    // Neither argument is owned; both must outlive the service.
    static BenchmarkService* create(BenchmarkServiceCallback* callback, tfw::RuntimeInfo* runtime);

    // Deletes the service through its virtual destructor.
    virtual void destroy() = 0;
    // The chart of getChartJsonText as a text value.
    virtual std::string getChartJson(std::int64_t resultId, std::int64_t detailRow) = 0;
    virtual void setConfig(int key, const char* value) = 0;
    // Runs every task of the callback queue.
    virtual void processEvents() = 0;
    // Starts the engine; raises a standard error when the command thread already runs.
    virtual void start(int apiMask, int computeApiMask) = 0;
    // Stops the engine; blocks until the running command has ended.
    virtual void stop() = 0;
    virtual void setGroupSelection(const char* group, bool selected) = 0;
    virtual void setTestSelection(const char* testId, bool selected) = 0;
    virtual void setAllTestsSelection() = 0;
    virtual void selectConfiguration(int index) = 0;
    virtual void setCustomResolution(int width, int height) = 0;
    virtual void setCustomBrightness(double brightness) = 0;
    virtual void setEndlessTestRun(bool endless) = 0;
    virtual void runAllTests() = 0;
    virtual void runSelectedTests() = 0;
    // The context is lent to the test; the caller keeps owning it. Size in device pixels.
    virtual void loadTest(GraphicsContext* context, int width, int height) = 0;
    virtual void runTest() = 0;
    virtual void stopTests() = 0;
    virtual void skipTest() = 0;
    virtual void acceptSynchronization() = 0;
    virtual void clearResults() = 0;
    virtual void login(const char* userName, const char* password) = 0;
    virtual void logout() = 0;
    virtual void signUp(const char* email, const char* userName, const char* password) = 0;
    virtual void setLogoutOnClose(bool logout) = 0;
    virtual void setHideDesktopDevices(bool hide) = 0;
    virtual ~BenchmarkService() = default;
    virtual Cursor* getTests() = 0;
    virtual Cursor* getConfigurations() = 0;
    virtual Cursor* getSessions() = 0;
    virtual Cursor* getBestResults() = 0;
    virtual Cursor* getResultForSession(std::int64_t sessionId) = 0;
    virtual Cursor* getResultDetails(std::int64_t resultId) = 0;
    virtual Cursor* getChart(std::int64_t resultId, std::int64_t detailRow) = 0;
    // A newly allocated character array (new[]) that the caller frees with delete[].
    virtual char* getChartJsonText(std::int64_t resultId, std::int64_t detailRow) = 0;
    virtual Cursor* getCompareResults(const char* title, const char* deviceFilter) = 0;
    virtual Cursor* getDuelResults(const char* firstApi, const char* firstDevice, const char* secondApi,
                                   const char* secondDevice) = 0;
    virtual Cursor* getSystemInfoItems() = 0;
    virtual Cursor* getSystemInfoAttributes(std::uint64_t itemIndex) = 0;
    virtual Cursor* getLanguages() = 0;
    // Valid until the dictionary is replaced.
    virtual const char* translate(const char* key) = 0;
    // Valid until the key is set again.
    virtual const char* getConfig(int key) = 0;
};
