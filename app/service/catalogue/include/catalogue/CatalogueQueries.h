#pragma once
// The queries of the service's cursors and the commands that change what they show. Each query
// gives its new cursor a row source and attaches it to the cache of its row type; a change
// refreshes the caches behind it, which post the new rows to the user-interface thread.
//
// Threads: every operation runs on the command thread, except getChartJsonText, which runs on the
// caller's thread. The caches and the device items have no lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CursorCache.h"
#include "catalogue/TestCatalogue.h"
#include "cursors/ChartCursor.h"
#include "cursors/ResultCursor.h"
#include "cursors/SystemInfoItem.h"

class CursorUpdateCallback;

class CatalogueQueries {
public:
    // All three must outlive the queries.
    CatalogueQueries(TestCatalogue& catalogue, DataGateway& database, std::vector<SystemInfoItem>& deviceItems);

    // Forgets every cursor, defers every cache and sets their poster.
    void resetCaches(CursorUpdateCallback* poster);
    // Defers every cache: cursors attached from now on get no rows until the next refresh.
    void suspendCaches();
    void refreshAllCaches();

    void getTests(const std::shared_ptr<ListCursor<TestItem>>& cursor);
    void getConfigurations(const std::shared_ptr<ListCursor<Configuration>>& cursor);
    void getSessions(const std::shared_ptr<ListCursor<Session>>& cursor);
    void getBestResults(const std::shared_ptr<ListCursor<ResultItem>>& cursor);
    void getResultForSession(const std::shared_ptr<ListCursor<ResultItem>>& cursor, std::int64_t sessionId);
    void getCompareResults(const std::shared_ptr<ListCursor<CompareResult>>& cursor, const std::string& title,
                           const std::string& filter);
    void getDuelResults(const std::shared_ptr<ListCursor<DuelItem>>& cursor, const std::string& apiA,
                        const std::string& deviceA, const std::string& apiB, const std::string& deviceB);
    void getSystemInfoItems(const std::shared_ptr<ListCursor<SystemInfoItem>>& cursor);
    // Keeps the attribute list the item has now. An index beyond the items logs a warning and
    // leaves the cursor empty.
    void getSystemInfoAttributes(const std::shared_ptr<ListCursor<SystemInfoAttribute>>& cursor,
                                 std::uint64_t itemIndex);

    void getResultDetails(const std::shared_ptr<ResultCursor>& cursor, std::int64_t rowId);
    // `rowIndex` is a row of the result cursor; a row that is not a chart row delivers nothing.
    void getChart(const std::shared_ptr<ChartCursor>& cursor, std::int64_t rowId, std::int32_t rowIndex);
    // The chart of the result cursor's row as JSON text, the index clamped to the charts; the
    // caller frees it with delete[]. Throws std::out_of_range for a result without charts.
    char* getChartJsonText(std::int64_t rowId, std::int32_t rowIndex);

    // Selects the configuration and refreshes the tests and configurations; a refused index
    // refreshes nothing. The service's command refreshes every cache afterwards.
    void selectConfiguration(std::int32_t index);
    void setGroupSelection(const std::string& groupName, bool selected);
    void setTestSelection(const std::string& testId, bool selected);
    void setAllTestsSelection();
    void setHideDesktopDevices(bool hide);

    // The caches, in refresh order, for the operations that change the data behind them.
    CursorCache<TestItem> tests;
    CursorCache<Configuration> configurations;
    CursorCache<Session> sessions;
    CursorCache<ResultItem> results;
    CursorCache<CompareResult> compareResults;
    CursorCache<DuelItem> duelResults;
    CursorCache<SystemInfoItem> deviceItems;
    CursorCache<SystemInfoAttribute> deviceAttributes;

private:
    TestCatalogue& m_catalogue;
    DataGateway& m_database;
    std::vector<SystemInfoItem>& m_deviceItems;
    CursorUpdateCallback* m_poster = nullptr;
};
