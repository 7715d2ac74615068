/*
 * Presents one chart as a table whose rows are its series, with the numbers of a series handed out
 * as one blob. setChart copies the chart in, moveToPosition selects a series, and the inherited
 * typed reads all reach cellValue, which looks the series up again on each call. takeSelfReference
 * makes the cursor own itself, which needs an existing shared_ptr owner, and release drops that
 * ownership.
 */
#include "cursors/ChartCursor.h"

#include <bit>
#include <cstddef>
#include <stdexcept>

#include "cursors/ListCursor.h"

static_assert(std::endian::native == std::endian::little, "chart blobs carry little-endian doubles");

namespace {

// A raw copy of the doubles in host byte order, which the assertion above fixes as little-endian;
// 3 values give 24 bytes.
std::string valueBytes(const tfw::Samples& series) {
    return std::string(reinterpret_cast<const char*>(series.values.data()), series.values.size() * sizeof(double));
}

} // namespace

Cursor* ChartCursor::takeSelfReference() {
    m_self = shared_from_this();
    return this;
}

void ChartCursor::release() {
    // The cursor may die with this local, after the last member access.
    std::shared_ptr<ChartCursor> self = std::move(m_self);
}

const char* ChartCursor::getColumnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "data", "metric", "unit"};
    return columnNameIn(names, column);
}

std::int32_t ChartCursor::getCount() {
    return static_cast<std::int32_t>(m_chart.values.size() + 1);
}

bool ChartCursor::moveToPosition(std::int32_t position) {
    m_position = position;
    return position >= 0 && position < getCount();
}

void ChartCursor::setChart(const tfw::Chart& chart) {
    if (m_callback) {
        m_callback->beginReset();
    }
    m_chart = chart;
    if (m_callback) {
        m_callback->endReset();
    }
}

CursorValue ChartCursor::cellValue(std::int32_t column) {
    const bool isDomain = m_position == 0;
    // The row is resolved before the column is looked at, so a bad row throws even for an unknown
    // column. Position 1 reads values[0]; position -1 turns into a huge index, which at() rejects.
    const tfw::Samples& series =
        isDomain ? m_chart.domain : m_chart.values.at(static_cast<std::size_t>(static_cast<std::int64_t>(m_position) - 1));
    switch (column) {
    case 0: return CursorValue::fromInteger(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&series)));
    case 1: return CursorValue::fromText(series.name);
    case 2: return CursorValue::fromBlob(valueBytes(series));
    case 3: return CursorValue::fromText(isDomain ? series.name : m_chart.sample_axis);
    default: return CursorValue::null();
    }
}
