/*
 * Checks ListCursor with a small row type of its own, from reading cells and replacing rows to the
 * end of the cursor's life. Rows reach the cursor through setRows, either directly or in a task
 * that postRows puts into a CursorTaskQueue. The queue runs only when a test calls runAll, so a
 * test can release the cursor between posting and installing. RecordingCursorCallback keeps the
 * notifications in order for comparison.
 */
#include "cursors/ListCursor.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cursors/CursorUpdateCallback.h"
#include "cursors/testing/CursorRecorders.h"

namespace {

// Supplies what the cursor asks of a row type here: the column count, the column names and a cell
// by index. An index outside the two columns gives an empty name and a null cell.
struct Row {
    std::int64_t id = 0;
    std::string name;

    static constexpr std::int32_t kColumnCount = 2;
    static const char* columnName(std::int32_t column) {
        static const char* const names[] = {"_id", "title"};
        return columnNameIn(names, column);
    }
    CursorValue getValue(std::int32_t column) const {
        switch (column) {
        case 0: return CursorValue::fromInteger(id);
        case 1: return CursorValue::fromText(name);
        default: return CursorValue::null();
        }
    }
};

// Ids count up from 0, so with these rows the id equals the position.
std::vector<Row> makeRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({i, "row" + std::to_string(i)});
    }
    return rows;
}

// What a cursor cache does: compute the rows and post a task that installs them.
void postRows(const std::shared_ptr<ListCursor<Row>>& cursor, CursorUpdateCallback& poster) {
    // The rows are computed now, on the calling side, and only their installation waits for the
    // queue. They sit behind a shared pointer because setRows needs a vector it can modify, while
    // values captured by the lambda are const.
    auto rows = std::make_shared<std::vector<Row>>(cursor->loadRows());
    // The captured cursor pointer makes the task an owner, so the cursor outlives a release that
    // comes before the task runs.
    poster.postCursorUpdate([cursor, rows] { cursor->setRows(*rows); });
}

TEST(ListCursor, NewCursorAnswersColumnsButNoCells) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    EXPECT_EQ(cursor->getCount(), 0);
    // The position is already 0 although there is no row 0, so cell reads throw until rows are
    // installed.
    EXPECT_EQ(cursor->getPosition(), 0);
    EXPECT_EQ(cursor->getColumnCount(), 2);
    EXPECT_STREQ(cursor->getColumnName(0), "_id");
    EXPECT_STREQ(cursor->getColumnName(1), "title");
    EXPECT_STREQ(cursor->getColumnName(2), "");
    EXPECT_STREQ(cursor->getColumnName(-1), "");
    EXPECT_THROW(cursor->getType(0), std::out_of_range);
    EXPECT_THROW(cursor->isNull(0), std::out_of_range);
    const char* text = nullptr;
    std::size_t length = 0;
    EXPECT_THROW(cursor->getString(0, &text, &length), std::out_of_range);
}

TEST(ListCursor, PositionOutsideTheRowsIsStoredAndCellReadsThrow) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    std::vector<Row> rows = makeRows(3);
    cursor->setRows(rows);
    // The move reports failure but still stores the position; the error appears only when a cell
    // is read.
    EXPECT_FALSE(cursor->moveToPosition(-1));
    EXPECT_EQ(cursor->getPosition(), -1);
    EXPECT_THROW(cursor->getLong(0), std::out_of_range);
    EXPECT_FALSE(cursor->moveToPosition(3));
    EXPECT_EQ(cursor->getPosition(), 3);
    EXPECT_THROW(cursor->getBool(0), std::out_of_range);
    EXPECT_TRUE(cursor->moveToPosition(2));
    EXPECT_EQ(cursor->getLong(0), 2);
}

TEST(ListCursor, CellReadsOfTheCurrentRow) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    std::vector<Row> rows = {{70000, "no"}, {-3, "No"}};
    cursor->setRows(rows);
    ASSERT_TRUE(cursor->moveToPosition(0));
    EXPECT_EQ(cursor->getType(0), CursorValue::TYPE_INTEGER);
    // The value is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(cursor->getShort(0), 4464);
    // The text "no" reads as false while "No" in the next row reads as true, so the comparison
    // respects case.
    EXPECT_FALSE(cursor->getBool(1));
    const char* text = nullptr;
    std::size_t length = 99;
    cursor->getString(1, &text, &length);
    EXPECT_STREQ(text, "no");
    EXPECT_EQ(length, 2u);

    // A column outside the list reads as null without an error.
    EXPECT_EQ(cursor->getType(7), CursorValue::TYPE_NULL);
    EXPECT_TRUE(cursor->isNull(7));
    EXPECT_FALSE(cursor->getBool(7));
    EXPECT_EQ(cursor->getInt(7), 0);
    EXPECT_EQ(cursor->getDouble(7), 0.0);
    cursor->getString(7, &text, &length);
    // A null cell still yields a valid pointer to an empty, terminated string, so callers need no
    // null check.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text[0], '\0');

    ASSERT_TRUE(cursor->moveToPosition(1));
    EXPECT_TRUE(cursor->getBool(1));
    EXPECT_EQ(cursor->getFloat(0), -3.0f);
}

// An equal row count is reported as a change of the range from 0 to count - 1, and a different
// count as a reset. Five rows over five give 0 to 4. Zero over zero also counts as equal and gives
// the empty range 0 to -1.
TEST(ListCursor, ReplacementNotifiesByRowCount) {
    struct Case { const char* name; int before; int after; std::vector<std::string> calls; };
    const Case cases[] = {
        {"same count", 5, 5, {"aboutToChange 0 4", "changed 0 4"}},
        {"fewer rows", 5, 4, {"beginReset", "endReset"}},
        {"more rows", 0, 2, {"beginReset", "endReset"}},
        {"empty over empty", 0, 0, {"aboutToChange 0 -1", "changed 0 -1"}},
    };
    for (const Case& c : cases) {
        auto cursor = std::make_shared<ListCursor<Row>>();
        std::vector<Row> initial = makeRows(c.before);
        cursor->setRows(initial);
        RecordingCursorCallback callback;
        // The callback is attached after the first rows are in, so that only the replacement is
        // recorded.
        cursor->setCallback(&callback);
        std::vector<Row> next = makeRows(c.after);
        cursor->setRows(next);
        EXPECT_EQ(callback.calls, c.calls) << c.name;
        EXPECT_EQ(cursor->getCount(), c.after) << c.name;
        // The rows are exchanged, so the passed vector now holds as many as the cursor had before.
        EXPECT_EQ(next.size(), static_cast<std::size_t>(c.before)) << c.name << ": previous rows come back";
    }
}

TEST(ListCursor, ReplacementSwapsWithoutTouchingThePosition) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    std::vector<Row> first = {{1, "a"}, {2, "b"}};
    cursor->setRows(first);
    cursor->moveToPosition(1);
    std::vector<Row> second = {{7, "x"}, {8, "y"}, {9, "z"}};
    // A swap hands over the vector's storage, so this address must turn up inside the cursor.
    const Row* installed = second.data();
    cursor->setRows(second);
    EXPECT_EQ(cursor->rows().data(), installed) << "rows are exchanged, not copied";
    EXPECT_EQ(cursor->getPosition(), 1);
    // The position stays at 1 and now points to the second of the new rows, with the id 8.
    EXPECT_EQ(cursor->getLong(0), 8);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].id, 1);
}

TEST(ListCursor, InstallingItsOwnRowsKeepsThem) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    std::vector<Row> rows = makeRows(2);
    cursor->setRows(rows);
    // rows() returns a const reference, hence the cast. The vector is exchanged with itself here
    // and must not end up empty.
    cursor->setRows(const_cast<std::vector<Row>&>(cursor->rows()));
    EXPECT_EQ(cursor->getCount(), 2);
}

TEST(ListCursor, DetachedCallbackHearsNothing) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    RecordingCursorCallback callback;
    cursor->setCallback(&callback);
    cursor->setCallback(nullptr);
    std::vector<Row> rows = makeRows(3);
    cursor->setRows(rows);
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(cursor->getCount(), 3);
}

TEST(ListCursor, LoadRowsUsesTheRowSourceOnly) {
    auto cursor = std::make_shared<ListCursor<Row>>();
    // With no row source set, the call reaches an empty std::function, which throws.
    EXPECT_THROW(cursor->loadRows(), std::bad_function_call);
    cursor->setRowSource([] { return makeRows(4); });
    EXPECT_EQ(cursor->loadRows().size(), 4u);
    // Loading only returns the rows; the cursor stays empty until they are passed to setRows.
    EXPECT_EQ(cursor->getCount(), 0);
}

// The self reference taken in the block is the only owner left after it, so release destroys the
// cursor and handedOut must not be used again.
TEST(ListCursor, ReleaseWithoutOtherOwnersDestroysTheCursor) {
    std::weak_ptr<ListCursor<Row>> watch;
    Cursor* handedOut = nullptr;
    {
        auto cursor = std::make_shared<ListCursor<Row>>();
        watch = cursor;
        handedOut = cursor->takeSelfReference();
    }
    EXPECT_FALSE(watch.expired()) << "the self reference keeps the cursor alive";
    handedOut->release();
    EXPECT_TRUE(watch.expired());
}

TEST(ListCursor, CursorReleasedBeforeItsRowsArriveLivesUntilTheUpdateEnds) {
    CursorTaskQueue queue;
    std::weak_ptr<ListCursor<Row>> watch;
    Cursor* handedOut = nullptr;
    {
        auto cursor = std::make_shared<ListCursor<Row>>();
        cursor->setRowSource([] { return makeRows(2); });
        watch = cursor;
        handedOut = cursor->takeSelfReference();
        postRows(cursor, queue);
    }
    // The self reference is gone, but the pointer captured by the queued task remains.
    handedOut->release();
    EXPECT_FALSE(watch.expired()) << "the queued update still holds the cursor";
    // runAll moves the task out of the queue and destroys it after the call, so the cursor ends
    // inside runAll and not during setRows.
    queue.runAll();
    EXPECT_TRUE(watch.expired()) << "the cursor dies with the update task";
}

// Here the local shared pointer stays throughout, so releasing the self reference does not end the
// cursor. The update raises the count from 0 to 3 and is therefore heard as a reset through the
// pointer that was handed out.
TEST(ListCursor, UpdateAfterReleaseOfAnotherReferenceStillInstallsRows) {
    CursorTaskQueue queue;
    auto cursor = std::make_shared<ListCursor<Row>>();
    cursor->setRowSource([] { return makeRows(3); });
    Cursor* handedOut = cursor->takeSelfReference();
    RecordingCursorCallback callback;
    handedOut->setCallback(&callback);
    postRows(cursor, queue);
    queue.runAll();
    EXPECT_EQ(handedOut->getCount(), 3);
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"beginReset", "endReset"}));
    // The callback is a local declared after the cursor and is destroyed first, so it is detached
    // while both still exist.
    handedOut->setCallback(nullptr);
    handedOut->release();
}

} // namespace
