#pragma once
// The service's model of what can be run: the configurations tests may run on, the tests of the
// chosen test list and one item per test variant with its availability and check mark, plus the
// views of the stored results through the catalogue's tests. A test whose library is not in the
// plug-in folder is not available ("Missing_library") and not checked. Check marks are stored in the
// results database at once, each change inside one savepoint.
//
// Threads: the command thread only; the catalogue has no lock. Cursors get copies.

#include <cstdint>
#include <string>
#include <vector>

#include "records/CompareResult.h"
#include "cursors/Configuration.h"
#include "cursors/DuelItem.h"
#include "records/ResultItem.h"
#include "records/Session.h"
#include "cursors/TestItem.h"
#include "testlists/TestList.h"

class DataGateway;
struct ServiceConfig;

class TestCatalogue : public TestList {
public:
    // Both must outlive the catalogue. It reads the synchronised folder (device images) and the
    // test image folder of the configuration.
    TestCatalogue(const ServiceConfig& config, DataGateway& database);

    // Reads the test list (as TestList::load) and rebuilds the items.
    void load(const std::string& text, std::int32_t apiMask, std::int32_t computeApiMask);

    // Adds a copy unless it asks for CL, CUDA or METAL that no catalogue test uses; the first
    // enabled configuration added is selected.
    void addConfiguration(const Configuration& configuration);
    // Empties the configurations and selects none; the items stay until the next rebuild.
    void clearConfigurations();
    // -1 selects none. An index beyond the list is refused with a warning and changes nothing;
    // returns whether the selection was made.
    bool selectConfiguration(std::int32_t index);
    void selectConfigurationByName(const std::string& name);
    // Throws std::runtime_error "No configuration selected." when none is.
    Configuration getSelectedConfiguration() const;
    std::int32_t getSelectedConfigurationIndex() const { return m_selected; }

    // Throws std::runtime_error `Test "<id>" not found.` for an id that no item has.
    const TestItem& findItem(const std::string& testId) const;
    void addRestriction(const std::string& testId, const std::string& reason);

    // Each change runs in one savepoint. An error (unknown test id, database failure) rolls the
    // stored values back and restores the check marks in memory, so both agree.
    void setTestSelected(const std::string& testId, bool selected);
    void setGroupSelected(const std::string& groupName, bool selected);
    void setAllTestsSelected();

    // Available checked items, stably sorted by run order.
    std::vector<TestItem> getSelectedTests() const;
    // Available items that may run with others, stably sorted by run order.
    std::vector<TestItem> getAllRunnableTests() const;

    const std::vector<Configuration>& getConfigurations() const { return m_configurations; }
    const std::vector<TestItem>& getItems() const { return m_items; }

    // Result views; database errors pass through.
    // The pseudo-session -1 (best results) first, then the stored sessions, newest first.
    std::vector<Session> getSessions() const;
    // The best stored result of every catalogue test, result and variant on the selected
    // configuration, with rows for what has none.
    std::vector<ResultItem> getBestResults() const;
    // -1 gives the best results; any other id the rows of that session that found a result.
    std::vector<ResultItem> getSessionResults(std::int64_t sessionId) const;
    // Throws std::runtime_error `Best result "<title>" not found.` for an unknown title.
    std::vector<CompareResult> getCompareResults(const std::string& title, const std::string& filter,
                                                 bool hideDesktopDevices) const;
    // A device name "own" stands for the user's own best results.
    std::vector<DuelItem> getDuelResults(const std::string& apiA, const std::string& deviceA, const std::string& apiB,
                                         const std::string& deviceB) const;

private:
    void rebuildItems();
    void updateAvailability(TestItem& item, const Configuration& configuration) const;
    // False when the description of the test names a library that the plug-in folder lacks; a
    // test without a description is left to fail when it loads.
    bool librariesInstalled(const std::string& testId) const;
    bool anyTestUsesApi(std::int32_t apiBit, bool includeGraphicsApis) const;
    // Runs `change` in a savepoint; on an error restores the check marks and rethrows.
    template <typename Change>
    void changeSelection(Change&& change);
    void setTestSelectedInSavepoint(const std::string& testId, bool selected);
    void setChecked(TestItem& item, bool checked);
    TestItem& itemFor(const std::string& testId);
    std::vector<TestItem> sortedForRun(std::vector<TestItem> items) const;
    std::vector<ResultItem> buildResultRows(const std::vector<tfw::ResultGroup>& groups,
                                            const std::vector<TestInfo>& tests, bool keepRowsWithoutResult) const;

    const ServiceConfig& m_config;
    std::vector<Configuration> m_configurations;
    std::vector<TestItem> m_items;
    std::int32_t m_selected = -1;
    DataGateway& m_database;
};
