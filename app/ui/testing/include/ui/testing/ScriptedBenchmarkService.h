#pragma once
// A BenchmarkService for user-interface tests: records every call with its arguments, answers
// each query with a new cursor over the fixture rows set for it, and answers getConfig and
// translate from tables. The last cursor handed out per query stays reachable, so that a test
// can replace its rows as the service would inside processEvents.
//
// Threads: the calls are recorded under a lock (requestProcessEvents tests call from other
// threads); the fixture members are set by the test before use.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <service/BenchmarkService.h>

#include "ui/testing/FixtureCursor.h"

namespace ui_testing {

class ScriptedBenchmarkService : public BenchmarkService {
public:
    // Each call as its name followed by its arguments, separated by blanks: "setTestSelection gl 1".
    std::vector<std::string> calls() const;
    // Calls whose recorded line starts with `name` followed by a blank or the end.
    std::size_t count(const std::string& name) const;
    void clearCalls();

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

    // Fixture rows of each query.
    std::vector<FixtureRow<TestColumns>> tests;
    std::vector<FixtureRow<ConfigurationColumns>> configurations;
    std::vector<FixtureRow<SessionColumns>> sessions;
    std::vector<FixtureRow<ResultColumns>> results;
    std::vector<FixtureRow<DetailColumns>> resultDetails;
    std::vector<FixtureRow<ChartColumns>> chart;
    std::vector<FixtureRow<CompareColumns>> compareResults;
    std::vector<FixtureRow<DuelColumns>> duelResults;
    std::vector<FixtureRow<SystemInfoColumns>> systemInfoItems;
    std::vector<FixtureRow<AttributeColumns>> systemInfoAttributes;
    std::vector<FixtureRow<LanguageColumns>> languages;
    // Answers of getConfig (setConfig writes here too) and translate (keys without an entry
    // come back unchanged).
    std::map<int, std::string> config;
    std::map<std::string, std::string> translations;

    // The context lent by the last loadTest.
    GraphicsContext* lastContext = nullptr;
    // The last cursor handed out by getTests and getConfigurations.
    std::shared_ptr<FixtureCursor<TestColumns>> lastTestsCursor;
    std::shared_ptr<FixtureCursor<ConfigurationColumns>> lastConfigurationsCursor;

private:
    void record(std::string line);
    template <typename Columns>
    Cursor* handOut(const std::vector<FixtureRow<Columns>>& rows,
                    std::shared_ptr<FixtureCursor<Columns>>* keep = nullptr);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace ui_testing
