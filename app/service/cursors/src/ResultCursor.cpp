/*
 * Flattens a result group into one table in which the position alone decides the kind of a row.
 * setResultGroup copies the group and leaves the position as it was, so the same position may then
 * name another kind of row or none. The inherited typed reads all end in cellValue, which works
 * out the section borders afresh from the current sizes; their total must agree with getCount.
 */
#include "cursors/ResultCursor.h"

#include <cstddef>

#include "cursors/ListCursor.h"

Cursor* ResultCursor::takeSelfReference() {
    m_self = shared_from_this();
    return this;
}

void ResultCursor::release() {
    // The cursor may die with this local, after the last member access.
    std::shared_ptr<ResultCursor> self = std::move(m_self);
}

const char* ResultCursor::getColumnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "major", "minor"};
    return columnNameIn(names, column);
}

std::int32_t ResultCursor::getCount() {
    return static_cast<std::int32_t>(m_group.results.size() + m_group.flags.size() + m_group.charts.size() + 2);
}

bool ResultCursor::moveToPosition(std::int32_t position) {
    m_position = position;
    return position >= 0 && position < getCount();
}

void ResultCursor::setResultGroup(const tfw::ResultGroup& group) {
    if (m_callback) {
        m_callback->beginReset();
    }
    m_group = group;
    if (m_callback) {
        m_callback->endReset();
    }
}

CursorValue ResultCursor::cellValue(std::int32_t column) {
    // Rejecting bad rows and columns here lets the code below index without checks and treat
    // column 3 as the default case.
    if (m_position < 0 || m_position >= getCount() || column < 0 || column > 3) {
        return CursorValue::null();
    }
    const std::size_t row = static_cast<std::size_t>(m_position);
    const std::size_t resultCount = m_group.results.size();
    // With 3 results, 2 flags and 1 chart, rows 0 to 2 are results, 3 the version, 4 the renderer,
    // 5 and 6 the flags and 7 the chart; flagStart is 5, chartStart 7 and getCount 8.
    const std::size_t flagStart = resultCount + 2;
    const std::size_t chartStart = flagStart + m_group.flags.size();
    if (column == 0) {
        return CursorValue::fromInteger(m_position);
    }

    if (row < resultCount) {
        const tfw::Result& result = m_group.results[row];
        switch (column) {
        case 1: return CursorValue::fromText(result.result_id);
        case 2: return CursorValue::fromReal(result.score);
        default: return CursorValue::fromText(result.unit);
        }
    }
    if (row < flagStart) {
        const bool isVersionRow = row == resultCount;
        switch (column) {
        case 1: return CursorValue::fromText(isVersionRow ? "Benchmark version" : "Renderer");
        case 2: {
            // The version and renderer rows exist even without results, and front() is undefined
            // on an empty vector, so they show an empty text then.
            if (resultCount == 0) {
                return CursorValue::fromText("");
            }
            const tfw::Result& first = m_group.results.front();
            return CursorValue::fromText(isVersionRow ? first.benchmark_version : first.gfx_result.renderer);
        }
        default: return CursorValue::null();
        }
    }
    if (row < chartStart) {
        switch (column) {
        case 1: return CursorValue::fromText("*");
        case 2: return CursorValue::fromText(m_group.flags[row - flagStart]);
        default: return CursorValue::null();
        }
    }
    return column == 1 ? CursorValue::fromText(m_group.charts[row - chartStart].chart_id) : CursorValue::null();
}
