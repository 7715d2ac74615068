/*
 * Gives each list cursor a function that computes its rows and hands the cursor to the cache of
 * its row type, which runs that function at once or, while deferred, at the next refresh. Result
 * details and charts bypass the caches: they are loaded during the call and posted once, so a
 * later refresh does not renew them. Changes go to the catalogue or database first and refresh
 * afterwards, so a change that throws posts no rows. resetCaches has to supply a poster before
 * rows, details or charts can be delivered.
 */
#include "catalogue/CatalogueQueries.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "cursors/CursorUpdateCallback.h"
#include "database/DataGateway.h"
#include "hexrt/log.h"

namespace {

// Rows the result cursor shows before its chart rows: one per flag, one per result and two more.
std::int64_t chartIndexOf(const tfw::ResultGroup& group, std::int32_t rowIndex) {
    // With 2 flags and 3 results, row 7 gives 7 - 2 - 3 - 2 = 0, the first chart, and row 4 gives
    // -3. The sizes are cast to signed first; in unsigned arithmetic a row before the charts would
    // wrap to a huge index instead of going negative.
    return static_cast<std::int64_t>(rowIndex) - static_cast<std::int64_t>(group.flags.size()) -
           static_cast<std::int64_t>(group.results.size()) - 2;
}

} // namespace

CatalogueQueries::CatalogueQueries(TestCatalogue& catalogue, DataGateway& database,
                                   std::vector<SystemInfoItem>& deviceItems)
    : m_catalogue(catalogue), m_database(database), m_deviceItems(deviceItems) {}

void CatalogueQueries::resetCaches(CursorUpdateCallback* poster) {
    // Kept here as well as in the caches, because getResultDetails and getChart post without a
    // cache.
    m_poster = poster;
    auto reset = [poster](auto& cache) {
        cache.reset();
        cache.setPoster(poster);
    };
    reset(tests);
    reset(configurations);
    reset(sessions);
    reset(results);
    reset(compareResults);
    reset(duelResults);
    reset(deviceItems);
    reset(deviceAttributes);
}

// Unlike resetCaches this keeps the attached cursors, so the next refresh serves them along with
// those added meanwhile.
void CatalogueQueries::suspendCaches() {
    tests.suspend();
    configurations.suspend();
    sessions.suspend();
    results.suspend();
    compareResults.suspend();
    duelResults.suspend();
    deviceItems.suspend();
    deviceAttributes.suspend();
}

// Each refresh also ends the deferral of its cache. A row source that throws ends the whole
// sequence: if sessions fails, tests and configurations have posted, while results and the caches
// after it are not refreshed.
void CatalogueQueries::refreshAllCaches() {
    tests.refresh();
    configurations.refresh();
    sessions.refresh();
    results.refresh();
    compareResults.refresh();
    duelResults.refresh();
    deviceItems.refresh();
    deviceAttributes.refresh();
}

void CatalogueQueries::getTests(const std::shared_ptr<ListCursor<TestItem>>& cursor) {
    // The source is set before attaching, because a cache that is not deferred computes the rows
    // inside attach. It reads the catalogue anew at every refresh and holds `this`, so the queries
    // must outlive those refreshes.
    cursor->setRowSource([this] { return m_catalogue.getItems(); });
    tests.attach(cursor);
}

void CatalogueQueries::getConfigurations(const std::shared_ptr<ListCursor<Configuration>>& cursor) {
    cursor->setRowSource([this] { return m_catalogue.getConfigurations(); });
    configurations.attach(cursor);
}

void CatalogueQueries::getSessions(const std::shared_ptr<ListCursor<Session>>& cursor) {
    cursor->setRowSource([this] { return m_catalogue.getSessions(); });
    sessions.attach(cursor);
}

void CatalogueQueries::getBestResults(const std::shared_ptr<ListCursor<ResultItem>>& cursor) {
    cursor->setRowSource([this] { return m_catalogue.getBestResults(); });
    results.attach(cursor);
}

void CatalogueQueries::getResultForSession(const std::shared_ptr<ListCursor<ResultItem>>& cursor,
                                           std::int64_t sessionId) {
    cursor->setRowSource([this, sessionId] { return m_catalogue.getSessionResults(sessionId); });
    // Shares the cache with getBestResults, as the row type is the same; each cursor still
    // computes its rows from its own source.
    results.attach(cursor);
}

void CatalogueQueries::getCompareResults(const std::shared_ptr<ListCursor<CompareResult>>& cursor,
                                         const std::string& title, const std::string& filter) {
    cursor->setRowSource([this, title, filter] {
        // Read inside the source, not when the cursor is created, so a refresh after
        // setHideDesktopDevices applies the new setting to existing cursors.
        const bool hide = m_database.getMetadata("hideDesktop", 0) != 0;
        return m_catalogue.getCompareResults(title, filter, hide);
    });
    compareResults.attach(cursor);
}

void CatalogueQueries::getDuelResults(const std::shared_ptr<ListCursor<DuelItem>>& cursor, const std::string& apiA,
                                      const std::string& deviceA, const std::string& apiB,
                                      const std::string& deviceB) {
    cursor->setRowSource(
        [this, apiA, deviceA, apiB, deviceB] { return m_catalogue.getDuelResults(apiA, deviceA, apiB, deviceB); });
    duelResults.attach(cursor);
}

void CatalogueQueries::getSystemInfoItems(const std::shared_ptr<ListCursor<SystemInfoItem>>& cursor) {
    cursor->setRowSource([this] { return m_deviceItems; });
    deviceItems.attach(cursor);
}

void CatalogueQueries::getSystemInfoAttributes(const std::shared_ptr<ListCursor<SystemInfoAttribute>>& cursor,
                                               std::uint64_t itemIndex) {
    if (itemIndex >= m_deviceItems.size()) {
        throw std::out_of_range("invalid vector subscript");
    }
    cursor->setRowSource([attributes = m_deviceItems[itemIndex].attributes] { return attributes; });
    deviceAttributes.attach(cursor);
}

void CatalogueQueries::getResultDetails(const std::shared_ptr<ResultCursor>& cursor, std::int64_t rowId) {
    // Loaded before posting, so a database error reaches the caller. The task holds the cursor
    // strongly and keeps it alive until it has run.
    auto group = std::make_shared<tfw::ResultGroup>(m_database.loadResult(rowId));
    if (m_poster) {
        m_poster->postCursorUpdate([cursor, group] { cursor->setResultGroup(*group); });
    }
}

void CatalogueQueries::getChart(const std::shared_ptr<ChartCursor>& cursor, std::int64_t rowId,
                                std::int32_t rowIndex) {
    auto group = std::make_shared<tfw::ResultGroup>(m_database.loadResult(rowId));
    const std::int64_t chartIndex = chartIndexOf(*group, rowIndex);
    if (!m_poster) {
        return;
    }
    m_poster->postCursorUpdate([cursor, group, chartIndex] {
        // A flag or result row gives a negative index, and a row past the last chart one that is
        // too large.
        if (chartIndex < 0 || chartIndex >= static_cast<std::int64_t>(group->charts.size())) {
            return;
        }
        // Caught here because the task runs after getChart has returned, when no caller is left to
        // receive the exception.
        try {
            cursor->setChart(group->charts[static_cast<std::size_t>(chartIndex)]);
        } catch (const std::exception& e) {
            hexrt::log::Logger::log(hexrt::log::Warning, std::string("Chart not shown: ") + e.what());
        }
    });
}

char* CatalogueQueries::getChartJsonText(std::int64_t rowId, std::int32_t rowIndex) {
    const tfw::ResultGroup group = m_database.loadResult(rowId);
    // Must come before the clamp: without charts `last` would be -1, and std::clamp is undefined
    // when the upper bound lies below the lower one.
    if (group.charts.empty()) {
        throw std::out_of_range("invalid vector subscript");
    }
    const std::int64_t last = static_cast<std::int64_t>(group.charts.size()) - 1;
    // With 2 charts, an index of -3 becomes 0 and an index of 5 becomes 1.
    const std::int64_t chartIndex = std::clamp<std::int64_t>(chartIndexOf(group, rowIndex), 0, last);
    const std::string text = group.charts[static_cast<std::size_t>(chartIndex)].toJSONString(false);
    // One extra byte for the terminating zero, which the copy from c_str() includes.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void CatalogueQueries::selectConfiguration(std::int32_t index) {
    if (!m_catalogue.selectConfiguration(index)) {
        return;
    }
    tests.refresh();
    configurations.refresh();
}

void CatalogueQueries::setGroupSelection(const std::string& groupName, bool selected) {
    // If this throws, the refresh is skipped; the catalogue has restored its check marks, so the
    // rows already shown still match.
    m_catalogue.setGroupSelected(groupName, selected);
    tests.refresh();
}

void CatalogueQueries::setTestSelection(const std::string& testId, bool selected) {
    m_catalogue.setTestSelected(testId, selected);
    tests.refresh();
}

void CatalogueQueries::setAllTestsSelection() {
    m_catalogue.setAllTestsSelected();
    tests.refresh();
}

void CatalogueQueries::setHideDesktopDevices(bool hide) {
    // Stored before the refresh, because the row source of the compare results reads this value
    // back.
    m_database.setMetadata("hideDesktop", hide ? 1 : 0);
    compareResults.refresh();
}
