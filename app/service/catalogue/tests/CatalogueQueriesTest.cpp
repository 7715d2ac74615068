// Cursor caches and the queries that fill them.

#include <memory>
#include <stdexcept>

#include <cursors/testing/CursorRecorders.h>

#include "CatalogueFixture.h"
#include "catalogue/CatalogueQueries.h"

namespace {

template <typename T>
std::shared_ptr<ListCursor<T>> makeCursor() {
    return std::make_shared<ListCursor<T>>();
}

// Has a domain and a single sample series without values, so a cursor that received it counts two
// rows.
tfw::Chart makeChart(const std::string& id) {
    tfw::Chart chart;
    chart.chart_id = id;
    chart.domain.values = {0.0, 1.0};
    chart.values.resize(1);
    return chart;
}

SystemInfoAttribute attribute(const std::string& name, std::int64_t value) {
    return SystemInfoAttribute{name, CursorValue::fromInteger(value)};
}

class CatalogueQueriesTest : public CatalogueTest {
protected:
    void SetUp() override {
        // The list goes first; adding the enabled configuration then selects it and builds the
        // items against it.
        loadShippedList();
        catalogue.addConfiguration(desktopConfiguration());
        queries.resetCaches(&queue);
    }

    // Every call stores into session 1000. The id of the last loaded group is taken as that of the
    // new one, which relies on the newest group being loaded last.
    std::int64_t storeGroup(const tfw::ResultGroup& group) {
        const Session session = makeSession(1000, "Desktop");
        database.storeSession(session);
        database.storeResult(session, group);
        return database.loadResults(1000).back().id;
    }

    // Declared before the queries, so the queue and the device items are destroyed after the
    // object that works with them.
    CursorTaskQueue queue;
    std::vector<SystemInfoItem> deviceItems;
    CatalogueQueries queries{catalogue, database, deviceItems};
};

TEST_F(CatalogueQueriesTest, DeferredCachesDeliverAtTheirFirstRefresh) {
    auto tests = makeCursor<TestItem>();
    queries.getTests(tests);
    // Before the first refresh a request only registers its cursor and queues no work.
    EXPECT_TRUE(queue.tasks.empty());

    queries.refreshAllCaches();
    queue.runAll();
    EXPECT_EQ(tests->rows().size(), 52u);

    // Once the caches have been refreshed, a new cursor is queued at once, without another
    // refresh.
    auto configurations = makeCursor<Configuration>();
    queries.getConfigurations(configurations);
    queue.runAll();
    ASSERT_EQ(configurations->rows().size(), 1u);
    EXPECT_TRUE(configurations->rows().front().isChecked());
}

TEST_F(CatalogueQueriesTest, ResetAndSuspendKeepNewCursorsEmpty) {
    auto forgotten = makeCursor<Session>();
    queries.getSessions(forgotten);
    // The reset forgets the waiting cursor, so the refresh after it has nobody to deliver to.
    queries.resetCaches(&queue);
    queries.refreshAllCaches();
    EXPECT_TRUE(queue.tasks.empty());

    queries.suspendCaches();
    auto afterStop = makeCursor<Session>();
    queries.getSessions(afterStop);
    EXPECT_TRUE(queue.tasks.empty());
    EXPECT_TRUE(afterStop->rows().empty());
}

TEST_F(CatalogueQueriesTest, ReleasedCursorsLeaveTheCache) {
    queries.refreshAllCaches();
    auto kept = makeCursor<Session>();
    queries.getSessions(kept);
    queue.runAll();
    {
        auto released = makeCursor<Session>();
        queries.getSessions(released);
        // Drops the pending delivery, which would otherwise keep the cursor alive beyond this
        // block.
        queue.tasks.clear();
    }
    // The refresh sorts out the released cursor: one entry remains, and one task is queued for it.
    queries.sessions.refresh();
    EXPECT_EQ(queries.sessions.size(), 1u);
    EXPECT_EQ(queue.tasks.size(), 1u);

    kept.reset();
    queue.tasks.clear();
    queries.sessions.refresh();
    EXPECT_EQ(queries.sessions.size(), 0u);
    EXPECT_TRUE(queue.tasks.empty());
}

// A queued delivery holds its own reference, so a cursor that its user has already given up still
// gets its rows and is freed only after that.
TEST_F(CatalogueQueriesTest, CursorReleasedEarlyGetsItsRowsAndIsFreedAfterwards) {
    queries.refreshAllCaches();
    auto cursor = makeCursor<TestItem>();
    Cursor* handedOut = cursor->takeSelfReference();
    const std::weak_ptr<ListCursor<TestItem>> watch = cursor;
    queries.getTests(cursor);
    cursor.reset();
    // Both outside references are now gone, and the weak pointer shows whether the queued task
    // still holds the cursor.
    handedOut->release();

    ASSERT_FALSE(watch.expired());
    queue.runAll();
    EXPECT_TRUE(watch.expired());
}

TEST_F(CatalogueQueriesTest, CachesFollowSelectionsStoresAndClears) {
    queries.refreshAllCaches();
    auto tests = makeCursor<TestItem>();
    auto sessions = makeCursor<Session>();
    auto best = makeCursor<ResultItem>();
    RecordingCursorCallback testsCallback;
    RecordingCursorCallback sessionsCallback;
    tests->setCallback(&testsCallback);
    sessions->setCallback(&sessionsCallback);
    queries.getTests(tests);
    queries.getSessions(sessions);
    queries.getBestResults(best);
    queue.runAll();
    // The first delivery has been recorded too; clearing leaves only the calls caused by the
    // changes below.
    testsCallback.calls.clear();
    sessionsCallback.calls.clear();

    queries.setTestSelection("gl_fangor_battery", true);
    queue.runAll();
    // The other tests were checked by default, so a single remaining mark shows that choosing this
    // test cleared them.
    EXPECT_EQ(checkedIds(tests->rows()), std::vector<std::string>{"gl_fangor_battery"});
    // The row count stays at 52, so the change is reported in place for rows 0 to 51 instead of as
    // a reset.
    EXPECT_EQ(testsCallback.calls, (std::vector<std::string>{"aboutToChange 0 51", "changed 0 51"}));

    queries.setAllTestsSelection();
    queue.runAll();
    // Three of the 52 rows are not part of "all" and stay unchecked.
    EXPECT_EQ(checkedIds(tests->rows()).size(), 49u);

    queries.setGroupSelection("group_high_level", false);
    queue.runAll();
    EXPECT_FALSE(catalogue.findItem("gl_5_high").isChecked());
    EXPECT_EQ(checkedIds(tests->rows()), checkedIds(catalogue.getItems()));

    // Stored straight into the database, past the queries, so the two caches have to be refreshed
    // by hand.
    storeGroup(makeGroup({{"gl_4", 5.0}}, "Desktop"));
    queries.sessions.refresh();
    queries.results.refresh();
    queue.runAll();
    EXPECT_EQ(sessions->rows().size(), 2u);
    // The list grew from one row to two, which is reported as a reset. A single pair of calls also
    // shows that the selection changes above did not touch the session cursor.
    EXPECT_EQ(sessionsCallback.calls, (std::vector<std::string>{"beginReset", "endReset"}));
    EXPECT_DOUBLE_EQ(best->rows().at(16).getPrimaryScore(), 5.0) << best->rows().at(16).getTitle();

    database.clearResults();
    queries.sessions.refresh();
    queue.runAll();
    // Only the leading row with id -1 is left once the stored results are cleared.
    EXPECT_EQ(sessions->rows().size(), 1u);
}

TEST_F(CatalogueQueriesTest, ConfigurationSelectionRefreshesUnlessRefused) {
    queries.refreshAllCaches();
    auto tests = makeCursor<TestItem>();
    queries.getTests(tests);
    queue.runAll();

    // Only index 0 exists, so 3 is refused: nothing is queued and the selection stays.
    queries.selectConfiguration(3);
    EXPECT_TRUE(queue.tasks.empty());
    EXPECT_EQ(catalogue.getSelectedConfigurationIndex(), 0);

    queries.selectConfiguration(-1);
    queue.runAll();
    // The catalogue adds this reason twice on the way, once in the rebuild and once after it, yet
    // it is expected a single time.
    EXPECT_EQ(tests->rows().front().getIncompatibilities(), std::vector<std::string>{"ApiNotSupported"});
}

TEST_F(CatalogueQueriesTest, DeviceAttributesKeepTheirListAndAnIndexBeyondTheItemsRaises) {
    deviceItems = {SystemInfoItem{0, "cpu", "", "", "", {attribute("cores", 8)}}};
    queries.refreshAllCaches();
    auto attributes = makeCursor<SystemInfoAttribute>();
    queries.getSystemInfoAttributes(attributes, 0);
    // The cursor got its attribute list at the request, so this addition must not show up even
    // after another refresh.
    deviceItems.front().attributes.push_back(attribute("threads", 16));
    queries.refreshAllCaches();
    queue.runAll();
    ASSERT_EQ(attributes->rows().size(), 1u);
    EXPECT_EQ(attributes->rows().front().name, "cores");

    auto stale = makeCursor<SystemInfoAttribute>();
    // With one device item only index 0 is valid. The error has to come before the cursor is
    // registered, so the cache still counts one entry.
    EXPECT_THROW(queries.getSystemInfoAttributes(stale, 1), std::out_of_range);
    EXPECT_EQ(queries.deviceAttributes.size(), 1u);
    queries.refreshAllCaches();
    queue.runAll();
    EXPECT_TRUE(stale->rows().empty());
}

TEST_F(CatalogueQueriesTest, ResultDetailsAndCharts) {
    // One result and one flag: the charts start at row 1 + 1 + 2 = 4.
    tfw::ResultGroup group = makeGroup({{"gl_4", 5.0}}, "Desktop");
    group.flags = {"flag"};
    group.charts = {makeChart("first"), makeChart("second")};
    const std::int64_t rowId = storeGroup(group);

    auto details = std::make_shared<ResultCursor>();
    queries.getResultDetails(details, rowId);
    queue.runAll();
    // One result, one flag, two further rows and two charts make 6, so the charts take rows 4 and
    // 5.
    EXPECT_EQ(details->getCount(), 6);

    struct Case {
        std::int32_t rowIndex;
        bool delivered;
    };
    // Checks both edges: rows 3 and 6 lie just outside the charts and leave the cursor empty.
    for (const Case& each : {Case{3, false}, Case{4, true}, Case{5, true}, Case{6, false}}) {
        auto chart = std::make_shared<ChartCursor>();
        queries.getChart(chart, rowId, each.rowIndex);
        queue.runAll();
        // An empty chart shows its domain row only; a delivered one also its sample series.
        EXPECT_EQ(chart->getCount(), each.delivered ? 2 : 1) << each.rowIndex;
    }

    struct TextCase {
        std::int32_t rowIndex;
        const char* chartId;
    };
    // Unlike the chart cursor, the text falls back to the nearest chart: row 0 gives the first and
    // row 40 the last.
    for (const TextCase& each : {TextCase{0, "first"}, TextCase{4, "first"}, TextCase{5, "second"},
                                 TextCase{40, "second"}}) {
        // The caller owns the returned array and must free it with delete[].
        std::unique_ptr<char[]> text(queries.getChartJsonText(rowId, each.rowIndex));
        EXPECT_NE(std::string(text.get()).find(std::string("\"") + each.chartId + "\""), std::string::npos)
            << each.rowIndex << ": " << text.get();
    }

    const std::int64_t withoutCharts = storeGroup(makeGroup({{"gl_5_high", 1.0}}, "Desktop"));
    try {
        // Without any chart there is nothing to fall back to, so an error is expected; the
        // delete[] frees the text if one comes back after all.
        delete[] queries.getChartJsonText(withoutCharts, 4);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
}

} // namespace
