#pragma once
// The details of one stored result group: one row per result, the benchmark version and
// renderer rows, one row per flag and one per chart. Reads never throw: a position outside the
// rows reads as null. Life cycle and threads as for ListCursor.

#include <cstdint>
#include <memory>
#include <string>

#include "cursors/CellCursor.h"
#include "testfw/result.h"

class ResultCursor : public CellCursor<ResultCursor>, public std::enable_shared_from_this<ResultCursor> {
public:
    Cursor* takeSelfReference();
    void release() override;

    std::int32_t getColumnCount() override { return 4; }
    const char* getColumnName(std::int32_t column) override;
    // results + flags + charts + 2
    std::int32_t getCount() override;
    std::int32_t getPosition() override { return m_position; }
    bool moveToPosition(std::int32_t position) override;
    void setCallback(CursorCallback* callback) override { m_callback = callback; }

    // Copies the group, between beginReset and endReset when a callback is set.
    void setResultGroup(const tfw::ResultGroup& group);

private:
    friend class CellCursor<ResultCursor>;
    CursorValue cellValue(std::int32_t column);
    std::string& textBuffer() { return m_text; }

    std::shared_ptr<ResultCursor> m_self;
    tfw::ResultGroup m_group;
    CursorCallback* m_callback = nullptr;
    std::int32_t m_position = 0;
    std::string m_text;
};
