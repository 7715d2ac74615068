#pragma once
// One chart of a stored result: row 0 is the domain series, rows 1 to S the sample series. The
// "data" column is a blob of the series' values as consecutive little-endian 8-byte doubles.
// A position past the last series (or a negative one) makes every cell read throw
// std::out_of_range. Life cycle and threads as for ListCursor.

#include <cstdint>
#include <memory>
#include <string>

#include "cursors/CellCursor.h"
#include "testfw/result.h"

class ChartCursor : public CellCursor<ChartCursor>, public std::enable_shared_from_this<ChartCursor> {
public:
    Cursor* takeSelfReference();
    void release() override;

    std::int32_t getColumnCount() override { return 5; }
    const char* getColumnName(std::int32_t column) override;
    // series + 1
    std::int32_t getCount() override;
    std::int32_t getPosition() override { return m_position; }
    bool moveToPosition(std::int32_t position) override;
    void setCallback(CursorCallback* callback) override { m_callback = callback; }

    // Copies the chart, between beginReset and endReset when a callback is set.
    void setChart(const tfw::Chart& chart);

private:
    friend class CellCursor<ChartCursor>;
    CursorValue cellValue(std::int32_t column);
    std::string& textBuffer() { return m_text; }

    std::shared_ptr<ChartCursor> m_self;
    tfw::Chart m_chart;
    CursorCallback* m_callback = nullptr;
    std::int32_t m_position = 0;
    std::string m_text;
};
