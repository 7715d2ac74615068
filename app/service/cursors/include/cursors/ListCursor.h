#pragma once
// A cursor over a vector of rows of one row type. A row type T supplies
//   static constexpr std::int32_t kColumnCount;
//   static const char* columnName(std::int32_t column);   // static text, "" outside the list
//   CursorValue getValue(std::int32_t column) const;      // null outside the list
//
// Life cycle: create it with std::make_shared, set its row source, and hand it out with
// `takeSelfReference`; the receiver calls `release` once. Tasks that install rows hold their own
// strong references, so a cursor released early lives until the last of them ends.
// Threads: every operation but `loadRows` runs on the user-interface thread; `loadRows` touches
// only the row source and runs where the rows are computed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cursors/CellCursor.h"
#include "records/ColumnNames.h"

template <typename T>
class ListCursor : public CellCursor<ListCursor<T>>, public std::enable_shared_from_this<ListCursor<T>> {
public:
    using Rows = std::vector<T>;
    using RowSource = std::function<Rows()>;

    // Sets the self reference and returns the pointer for the receiver, who owns that reference.
    Cursor* takeSelfReference() {
        m_self = this->shared_from_this();
        return this;
    }

    void release() override {
        // The cursor may die with this local, after the last member access.
        std::shared_ptr<ListCursor> self = std::move(m_self);
    }

    std::int32_t getColumnCount() override { return T::kColumnCount; }
    const char* getColumnName(std::int32_t column) override { return T::columnName(column); }
    std::int32_t getCount() override { return static_cast<std::int32_t>(m_rows.size()); }

    std::int32_t getPosition() override { return m_position; }
    bool moveToPosition(std::int32_t position) override {
        m_position = position;
        return position >= 0 && position < getCount();
    }
    void setCallback(CursorCallback* callback) override { m_callback = callback; }

    void setRowSource(RowSource source) { m_rowSource = std::move(source); }
    // Computes the complete row list; throws std::bad_function_call without a row source.
    Rows loadRows() const { return m_rowSource(); }

    // Exchanges the cursor's rows with `rows`, which then holds the previous ones. With a
    // callback, an equal row count is bracketed by dataAboutToChange/dataChanged (0, n - 1) and
    // a changed one by beginReset/endReset. The position is kept.
    void setRows(Rows& rows) {
        if (!m_callback) {
            exchange(rows);
        } else if (rows.size() == m_rows.size()) {
            m_callback->dataAboutToChange(0, getCount() - 1);
            exchange(rows);
            m_callback->dataChanged(0, getCount() - 1);
        } else {
            m_callback->beginReset();
            exchange(rows);
            m_callback->endReset();
        }
    }

    const Rows& rows() const { return m_rows; }

private:
    friend class CellCursor<ListCursor<T>>;

    CursorValue cellValue(std::int32_t column) {
        return m_rows.at(static_cast<std::size_t>(static_cast<std::int64_t>(m_position))).getValue(column);
    }
    std::string& textBuffer() { return m_text; }

    void exchange(Rows& rows) {
        if (&rows != &m_rows) {
            m_rows.swap(rows);
        }
    }

    // Destroyed in reverse: text, row source, rows, self reference.
    std::shared_ptr<ListCursor> m_self;
    Rows m_rows;
    CursorCallback* m_callback = nullptr;
    RowSource m_rowSource;
    std::int32_t m_position = 0;
    std::string m_text;
};
