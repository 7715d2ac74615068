/*
 * Builds in-memory cursors whose columns are fixed at compile time and whose cells each test
 * supplies. A column struct gives the names, FixtureRow pairs them by position with a vector of
 * cells, and makeFixtureCursor puts the rows into a shared ListCursor. The small value functions
 * below make the cells, so a row reads as a braced list in the order of its column struct.
 */
#pragma once
// Cursors over fixture rows for user-interface tests: a row type per column list, held by a
// ListCursor, so that tests choose every cell's type (nulls and bytes included).
//
//   struct Columns { static constexpr std::array<const char*, 2> names{"_id", "title"}; };
//   auto cursor = makeFixtureCursor<Columns>({{integer(1), text("gl_5_high")}});

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <records/CursorValue.h>
#include <cursors/ListCursor.h>

namespace ui_testing {

// Stays an aggregate, so that a row can be written as nested braces: the outer pair is the row,
// the inner one its cells. A constructor would change how those lists are read.
template <typename Columns>
struct FixtureRow {
    // Taken from the name list and not from the cells, so a row with too few cells still reports
    // the full width.
    static constexpr std::int32_t kColumnCount = static_cast<std::int32_t>(Columns::names.size());
    static const char* columnName(std::int32_t column) {
        // An index outside the list, negative ones included, gives an empty name instead of
        // reading past the array.
        return column >= 0 && column < kColumnCount ? Columns::names[static_cast<std::size_t>(column)] : "";
    }
    // Checks against the cells present, not kColumnCount: a chart row given three cells reads as
    // null in columns 3 and 4.
    CursorValue getValue(std::int32_t column) const {
        return column >= 0 && static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                                                : CursorValue::null();
    }

    // Matched to the names by position alone; nothing checks the count or the value types.
    std::vector<CursorValue> cells;
};

template <typename Columns>
using FixtureCursor = ListCursor<FixtureRow<Columns>>;

// A cursor holding `rows`; the caller hands out `cursor.get()` after takeSelfReference.
template <typename Columns>
std::shared_ptr<FixtureCursor<Columns>> makeFixtureCursor(std::vector<FixtureRow<Columns>> rows) {
    auto cursor = std::make_shared<FixtureCursor<Columns>>();
    cursor->setRows(rows);
    return cursor;
}

inline CursorValue integer(std::int64_t value) { return CursorValue::fromInteger(value); }
inline CursorValue real(double value) { return CursorValue::fromReal(value); }
inline CursorValue text(std::string value) { return CursorValue::fromText(std::move(value)); }
// Takes a std::string because it carries its own length, so zero bytes inside packed doubles are
// kept. A bare literal would end at its first zero byte.
inline CursorValue bytes(std::string value) { return CursorValue::fromBlob(std::move(value)); }
// Needed for a null before other cells; trailing ones may simply be left out of the row.
inline CursorValue null() { return CursorValue::null(); }

// The column lists of the service's row types that the shell reads.
struct TestColumns {
    // The array size must change together with the names: too many names do not compile, while too
    // few leave null pointers at the end that columnName would return.
    static constexpr std::array<const char*, 12> names{"_id", "title", "icon", "description", "incompatibilityText",
                                                       "isEnabled", "isChecked", "group", "variantOf", "variantName",
                                                       "isRunalone", "api"};
};
struct ConfigurationColumns {
    static constexpr std::array<const char*, 8> names{"_id", "title", "icon", "type", "error", "isEnabled",
                                                      "isChecked", "api"};
};
struct SessionColumns {
    static constexpr std::array<const char*, 4> names{"_id", "title", "configuration", "description"};
};
// Positions differ between the lists, so cells cannot be carried over: primaryScore is column 11
// here and column 6 in CompareColumns.
struct ResultColumns {
    static constexpr std::array<const char*, 16> names{
        "_id",         "title",     "description", "major",        "minor",          "icon",
        "testId",      "group",     "variantOf",   "variantName",  "status",         "primaryScore",
        "primaryUnit", "secondaryScore", "secondaryUnit", "deviceName"};
};
struct SystemInfoColumns {
    static constexpr std::array<const char*, 8> names{"_id",   "title",    "icon", "major", "minor", "isEnabled",
                                                      "attributesJson", "compactAttributesJson"};
};
struct DetailColumns {
    static constexpr std::array<const char*, 4> names{"_id", "title", "major", "minor"};
};
// chartDomainRow and chartSeriesRow fill these five by position, so a reordering here must be made
// there too.
struct ChartColumns {
    static constexpr std::array<const char*, 5> names{"_id", "title", "data", "metric", "unit"};
};
struct CompareColumns {
    static constexpr std::array<const char*, 10> names{"_id",   "title",        "icon",         "api",
                                                       "testId", "maxScore",    "primaryScore", "primaryUnit",
                                                       "secondaryScore", "secondaryUnit"};
};
struct DuelColumns {
    static constexpr std::array<const char*, 8> names{"_id",    "title",  "icon", "unit",
                                                      "scoreA", "scoreB", "fpsA", "fpsB"};
};
struct AttributeColumns {
    static constexpr std::array<const char*, 3> names{"_id", "title", "value"};
};
// Has no _id, so title is column 0 here and not column 1 as in the other lists.
struct LanguageColumns {
    static constexpr std::array<const char*, 1> names{"title"};
};

} // namespace ui_testing
