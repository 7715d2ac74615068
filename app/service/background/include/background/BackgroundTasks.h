#pragma once
// The work of the service's commands on the command thread: initialisation, synchronisation, the
// battery item, the account commands, the test session run, and the cursor caches with the
// queries that fill them. Owns the test catalogue and the state of a run; borrows everything it
// is constructed with and reports through the callback.
//
// Threads: every operation runs on the command thread, except cancel and getChartJsonText, which
// may run on any thread.
// Errors: nothing is caught except where an operation says so; the command loop reports them.

#include <cstdint>
#include <memory>
#include <string>

#include <service/ServiceClock.h>

class BackgroundTaskCallback;
class ChartCursor;
class CompareResult;
class Configuration;
class DataGateway;
class DuelItem;
class GraphicsContext;
class NetworkGateway;
class ResultCursor;
class ResultItem;
class Session;
class SystemInfoGateway;
class TestItem;
class TestRunner;
struct ServiceConfig;
struct SystemInfoAttribute;
struct SystemInfoItem;

template <typename T>
class ListCursor;

namespace tfw {
class RuntimeInfo;
} // namespace tfw

class BackgroundTasks {
public:
    // None of the pointers is owned; all must outlive the background tasks. The download's
    // progress reports are paced on `progressClock`.
    BackgroundTasks(const ServiceConfig* configuration, BackgroundTaskCallback* callback, DataGateway* database,
                    NetworkGateway* network, tfw::RuntimeInfo* runtime, SystemInfoGateway* systemInfo,
                    TestRunner* runner, std::shared_ptr<ServiceClock> progressClock = systemServiceClock());
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // From start-up to a filled catalogue; the first call also opens the database and meets the
    // online service. Ends with finishInitialization and the number of bytes to download.
    void initialize(std::int32_t apiMask, std::int32_t computeApiMask);
    // Downloads the test data, reporting progress every 100 ms, then reloads the dictionary,
    // attaches the compare database, refreshes every cache and finishes. After cancel it ends
    // quietly without finishing.
    void synchronize();
    // Rewrites the battery item from the run-time information and refreshes the device items.
    void refreshBattery();
    void login(const std::string& userName, const std::string& password);
    void logout();
    void signUp(const std::string& email, const std::string& userName, const std::string& password);
    // Removes the stored sessions and results and refreshes the history caches.
    void clearResults();
    // Cursors attached from now on get no rows until their cache is refreshed.
    void suspendCaches();

    // The test session run.
    void setCustomResolution(std::int32_t width, std::int32_t height);
    void setCustomBrightness(double brightness);
    void setEndlessTestRun(bool endless);
    void runTests(bool all);
    void prepareNextTest();
    void loadTest(GraphicsContext* context, std::int32_t width, std::int32_t height);
    void runTest();
    void endSession();
    // Any thread: cancels the running test and the download. The cancel of a download holds
    // for good: a synchronize that it ended, or that starts later, ends without finishing.
    void cancel();

    // Selections and caches.
    void setGroupSelection(const std::string& group, bool selected);
    void setTestSelection(const std::string& testId, bool selected);
    void setAllTestsSelection();
    // Selects the configuration and refreshes the tests and configurations; a refused index
    // refreshes nothing. The command then calls refreshAllCaches.
    void selectConfiguration(std::int32_t index);
    void refreshAllCaches();
    void setHideDesktopDevices(bool hide);

    // Queries: each gives the cursor its row source and attaches it to the cache of its rows.
    void getTests(const std::shared_ptr<ListCursor<TestItem>>& cursor);
    void getConfigurations(const std::shared_ptr<ListCursor<Configuration>>& cursor);
    void getSessions(const std::shared_ptr<ListCursor<Session>>& cursor);
    void getBestResults(const std::shared_ptr<ListCursor<ResultItem>>& cursor);
    void getResultForSession(const std::shared_ptr<ListCursor<ResultItem>>& cursor, std::int64_t sessionId);
    void getResultDetails(const std::shared_ptr<ResultCursor>& cursor, std::int64_t rowId);
    void getChart(const std::shared_ptr<ChartCursor>& cursor, std::int64_t rowId, std::int32_t rowIndex);
    void getCompareResults(const std::shared_ptr<ListCursor<CompareResult>>& cursor, const std::string& title,
                           const std::string& filter);
    void getDuelResults(const std::shared_ptr<ListCursor<DuelItem>>& cursor, const std::string& apiA,
                        const std::string& deviceA, const std::string& apiB, const std::string& deviceB);
    void getSystemInfoItems(const std::shared_ptr<ListCursor<SystemInfoItem>>& cursor);
    void getSystemInfoAttributes(const std::shared_ptr<ListCursor<SystemInfoAttribute>>& cursor,
                                 std::uint64_t itemIndex);
    // The chart as JSON text in a new array that the caller frees with delete[]; the caller's thread.
    char* getChartJsonText(std::int64_t rowId, std::int32_t rowIndex);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
