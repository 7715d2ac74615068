/*
 * Checks the two cursors that build their rows from a single object: ResultCursor from a result
 * group and ChartCursor from a chart. The builders groupWith and chartWithTwoSeries produce the
 * input, the cursor is moved to a row, and the cells are read through the Cursor interface. The
 * two differ outside their rows, where ResultCursor reads null and ChartCursor throws. Both
 * announce a replacement as a reset, which ResetCounter counts. The last test covers ownership
 * through takeSelfReference and release.
 */
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cursors/ChartCursor.h"
#include "cursors/ResultCursor.h"

namespace {

// Counts the two halves of a reset separately, so a begin without its end shows up. A range
// notification fails the running test at once, because these cursors are expected to report
// replacements only as resets.
struct ResetCounter : CursorCallback {
    int begins = 0;
    int ends = 0;
    void dataAboutToChange(std::int32_t, std::int32_t) override { ADD_FAILURE() << "no range notifications"; }
    void dataChanged(std::int32_t, std::int32_t) override { ADD_FAILURE() << "no range notifications"; }
    void beginReset() override { ++begins; }
    void endReset() override { ++ends; }
};

// Copies the cell by its reported length rather than up to a terminator, so that blobs with zero
// bytes inside arrive whole. A null cell comes back as an empty string, which is why the tests ask
// isNull or getType where the difference matters.
std::string text(Cursor& cursor, std::int32_t column) {
    const char* data = nullptr;
    std::size_t length = 0;
    cursor.getString(column, &data, &length);
    return std::string(data, length);
}

// Builds a group with the given number of results, flags and charts. Version and renderer carry
// the index of their result, so a test can tell which result an information row was taken from.
tfw::ResultGroup groupWith(int results, int flags, int charts) {
    tfw::ResultGroup group;
    for (int i = 0; i < results; ++i) {
        tfw::Result result;
        result.result_id = "result" + std::to_string(i);
        result.score = 1234.56789 + i;
        result.unit = "frames";
        result.benchmark_version = "5.0." + std::to_string(i);
        result.gfx_result.renderer = "llvmpipe" + std::to_string(i);
        group.results.push_back(result);
    }
    for (int i = 0; i < flags; ++i) {
        group.flags.push_back("flag" + std::to_string(i));
    }
    for (int i = 0; i < charts; ++i) {
        tfw::Chart chart;
        chart.chart_id = "chart" + std::to_string(i);
        group.charts.push_back(chart);
    }
    return group;
}

// The version and renderer rows exist even without a result. Their value is then an empty text and
// not null, while the minor column is null.
TEST(ResultCursor, EmptyCursorHasTheTwoInformationRows) {
    auto cursor = std::make_shared<ResultCursor>();
    EXPECT_EQ(cursor->getCount(), 2);
    EXPECT_EQ(cursor->getColumnCount(), 4);
    ASSERT_TRUE(cursor->moveToPosition(0));
    EXPECT_EQ(text(*cursor, 1), "Benchmark version");
    EXPECT_EQ(cursor->getType(2), CursorValue::TYPE_TEXT);
    EXPECT_EQ(text(*cursor, 2), "");
    EXPECT_TRUE(cursor->isNull(3));
    ASSERT_TRUE(cursor->moveToPosition(1));
    EXPECT_EQ(text(*cursor, 1), "Renderer");
    EXPECT_EQ(text(*cursor, 2), "");
    EXPECT_TRUE(cursor->isNull(3));
    // The id of a row is its position, here 1.
    EXPECT_EQ(cursor->getLong(0), 1);
}

TEST(ResultCursor, RowsOfResultsInformationFlagsAndCharts) {
    auto cursor = std::make_shared<ResultCursor>();
    cursor->setResultGroup(groupWith(2, 1, 3));
    // The count is 2 results + 2 information rows + 1 flag + 3 charts = 8, and the rows follow in
    // that order.
    EXPECT_EQ(cursor->getCount(), 8);
    struct Row { const char* title; const char* major; bool minorIsNull; };
    // The information rows show 5.0.0 and llvmpipe0, the values of the first result, although the
    // second one has its own. The score 1234.56789 is rounded to 1234.5679 when read as text.
    const Row rows[] = {
        {"result0", "1234.5679", false}, {"result1", "1235.5679", false},
        {"Benchmark version", "5.0.0", true}, {"Renderer", "llvmpipe0", true},
        {"*", "flag0", true},
        {"chart0", "", true}, {"chart1", "", true}, {"chart2", "", true},
    };
    for (std::int32_t position = 0; position < 8; ++position) {
        ASSERT_TRUE(cursor->moveToPosition(position));
        EXPECT_EQ(cursor->getLong(0), position);
        EXPECT_EQ(text(*cursor, 1), rows[position].title) << position;
        EXPECT_EQ(text(*cursor, 2), rows[position].major) << position;
        EXPECT_EQ(cursor->isNull(3), rows[position].minorIsNull) << position;
    }
    cursor->moveToPosition(0);
    EXPECT_EQ(cursor->getType(2), CursorValue::TYPE_REAL);
    // Read as a number, the score keeps the digits that the text form drops.
    EXPECT_DOUBLE_EQ(cursor->getDouble(2), 1234.56789);
    EXPECT_EQ(text(*cursor, 3), "frames");
    cursor->moveToPosition(5);
    // The loop above saw an empty string for this chart row; this shows that the cell is really
    // null.
    EXPECT_TRUE(cursor->isNull(2));
}

TEST(ResultCursor, PositionsOutsideTheRowsReadNull) {
    auto cursor = std::make_shared<ResultCursor>();
    cursor->setResultGroup(groupWith(2, 1, 3));
    // With 8 rows, 8 is the first position past the end. Column 4 is also tried, one past the last
    // of the four columns.
    for (std::int32_t position : {8, -1, 1000}) {
        EXPECT_FALSE(cursor->moveToPosition(position));
        for (std::int32_t column = 0; column < 5; ++column) {
            EXPECT_TRUE(cursor->isNull(column)) << position << "/" << column;
            EXPECT_EQ(cursor->getLong(column), 0);
        }
    }
}

TEST(ResultCursor, ReplacementAlwaysResets) {
    auto cursor = std::make_shared<ResultCursor>();
    ResetCounter callback;
    cursor->setCallback(&callback);
    cursor->moveToPosition(1);
    // An empty group over an empty group leaves the count at 2, yet it still has to reset.
    cursor->setResultGroup(tfw::ResultGroup());
    cursor->setResultGroup(groupWith(1, 0, 0));
    EXPECT_EQ(callback.begins, 2);
    EXPECT_EQ(callback.ends, 2);
    // Replacing the group leaves the position where the caller put it.
    EXPECT_EQ(cursor->getPosition(), 1);
    cursor->setCallback(nullptr);
    cursor->setResultGroup(tfw::ResultGroup());
    // The count stays at 2 because the detached callback no longer hears of the third replacement.
    EXPECT_EQ(callback.begins, 2);
}

tfw::Samples series(const std::string& name, std::vector<double> values) {
    tfw::Samples samples;
    samples.name = name;
    samples.values = std::move(values);
    return samples;
}

// The two series differ in length, 3 values and 1, so the blob sizes show that a row carries its
// own series and not the length of the domain.
tfw::Chart chartWithTwoSeries() {
    tfw::Chart chart;
    chart.chart_id = "frametimes";
    chart.sample_axis = "ms";
    chart.domain = series("time", {0.0, 1.0, 2.0});
    chart.values = {series("frame time", {16.5, -1.0, 1e300}), series("fps", {60.0})};
    return chart;
}

// The domain takes row 0 even when it has no values; its blob is then empty but still typed as a
// blob.
TEST(ChartCursor, EmptyChartHasTheDomainRow) {
    auto cursor = std::make_shared<ChartCursor>();
    EXPECT_EQ(cursor->getCount(), 1);
    EXPECT_EQ(cursor->getColumnCount(), 5);
    ASSERT_TRUE(cursor->moveToPosition(0));
    EXPECT_EQ(cursor->getType(2), CursorValue::TYPE_BLOB);
    EXPECT_EQ(text(*cursor, 2), "");
    EXPECT_FALSE(cursor->moveToPosition(1));
    EXPECT_THROW(cursor->getType(0), std::out_of_range);
}

TEST(ChartCursor, RowsCarryTheSeriesAsRawDoubles) {
    auto cursor = std::make_shared<ChartCursor>();
    cursor->setChart(chartWithTwoSeries());
    // One domain row plus two series rows.
    EXPECT_EQ(cursor->getCount(), 3);

    ASSERT_TRUE(cursor->moveToPosition(0));
    EXPECT_EQ(text(*cursor, 1), "time");
    // For the domain, column 3 repeats its own name; the series rows show the sample axis there
    // instead.
    EXPECT_EQ(text(*cursor, 3), "time");
    EXPECT_TRUE(cursor->isNull(4));

    ASSERT_TRUE(cursor->moveToPosition(1));
    EXPECT_EQ(text(*cursor, 1), "frame time");
    EXPECT_EQ(text(*cursor, 3), "ms");
    EXPECT_TRUE(cursor->isNull(4));
    const std::string blob = text(*cursor, 2);
    // Three doubles of 8 bytes make 24. The assertion has to stop the test on a mismatch, since
    // the copy below reads that many bytes.
    ASSERT_EQ(blob.size(), 3 * 8u);
    // The bytes are in little-endian order: 16.5 is 1.03125 * 2^4, which gives the bit pattern
    // 0x4030800000000000.
    const unsigned char expectedFirst[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x30, 0x40}; // 16.5
    EXPECT_EQ(std::memcmp(blob.data(), expectedFirst, 8), 0);
    double values[3];
    std::memcpy(values, blob.data(), sizeof values);
    EXPECT_EQ(values[1], -1.0);
    EXPECT_EQ(values[2], 1e300);

    ASSERT_TRUE(cursor->moveToPosition(2));
    EXPECT_EQ(text(*cursor, 2).size(), 8u);
}

TEST(ChartCursor, PositionsPastTheSeriesThrow) {
    auto cursor = std::make_shared<ChartCursor>();
    cursor->setChart(chartWithTwoSeries());
    // The failed move still stores the position, so the reads that follow throw. Column 4 throws
    // as well, although it is null in valid rows: the row is checked before the cell.
    for (std::int32_t position : {3, -1}) {
        EXPECT_FALSE(cursor->moveToPosition(position));
        EXPECT_THROW(cursor->getType(0), std::out_of_range) << position;
        EXPECT_THROW(cursor->isNull(4), std::out_of_range) << position;
        EXPECT_THROW(text(*cursor, 2), std::out_of_range) << position;
        EXPECT_EQ(cursor->getPosition(), position);
    }
}

TEST(ChartCursor, IdsAreStableWhileTheChartIsUnchanged) {
    auto cursor = std::make_shared<ChartCursor>();
    cursor->setChart(chartWithTwoSeries());
    cursor->moveToPosition(0);
    const std::int64_t domainId = cursor->getLong(0);
    EXPECT_EQ(cursor->getLong(0), domainId);
    cursor->moveToPosition(1);
    const std::int64_t seriesId = cursor->getLong(0);
    // The id values themselves are not fixed; the test only asks that they differ between rows and
    // come back the same after moving away and returning.
    EXPECT_NE(seriesId, domainId);
    cursor->moveToPosition(0);
    EXPECT_EQ(cursor->getLong(0), domainId);
    EXPECT_TRUE(cursor->isNull(5));
    EXPECT_STREQ(cursor->getColumnName(4), "unit");
    EXPECT_STREQ(cursor->getColumnName(5), "");
}

TEST(ChartCursor, ReplacementAlwaysResets) {
    auto cursor = std::make_shared<ChartCursor>();
    ResetCounter callback;
    cursor->setCallback(&callback);
    cursor->setChart(chartWithTwoSeries());
    // Setting an equal chart still resets, as the cursor does not compare the contents or the row
    // count.
    cursor->setChart(chartWithTwoSeries());
    EXPECT_EQ(callback.begins, 2);
    EXPECT_EQ(callback.ends, 2);
}

// Follows the lifetime with weak pointers, which do not keep the cursor alive. The self reference
// outlives the local shared pointer, and release gives it up. An update that captured the cursor
// is a second owner and delays the destruction until the update itself is destroyed.
TEST(DetailCursors, ReleaseFreesTheCursorUnlessAnUpdateHoldsIt) {
    std::weak_ptr<ChartCursor> chartWatch;
    Cursor* chart = nullptr;
    {
        auto cursor = std::make_shared<ChartCursor>();
        chartWatch = cursor;
        chart = cursor->takeSelfReference();
    }
    // This drops the last owner, so the chart pointer must not be used afterwards.
    chart->release();
    EXPECT_TRUE(chartWatch.expired());

    std::weak_ptr<ResultCursor> resultWatch;
    std::function<void()> pendingUpdate;
    Cursor* result = nullptr;
    {
        auto cursor = std::make_shared<ResultCursor>();
        resultWatch = cursor;
        result = cursor->takeSelfReference();
        pendingUpdate = [cursor, group = groupWith(1, 0, 0)] { cursor->setResultGroup(group); };
    }
    result->release();
    EXPECT_FALSE(resultWatch.expired());
    pendingUpdate();
    // Running the update does not end its ownership; clearing the function destroys the captured
    // pointer and with it the cursor.
    pendingUpdate = nullptr;
    EXPECT_TRUE(resultWatch.expired());
}

} // namespace
