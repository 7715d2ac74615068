#pragma once
// One prepared statement for one call: prepared on construction, finalized on destruction.
// Every SQLite result goes through checkResult.

#include <cstdint>
#include <memory>
#include <string>

#include "SqlCipher.h"

class Statement {
public:
    Statement(sqlite3* connection, const char* sql);

    Statement& bindText(int index, const std::string& text);
    Statement& bindInt(int index, std::int32_t number);
    Statement& bindInt64(int index, std::int64_t number);
    Statement& bindDouble(int index, double number);
    Statement& bindNull(int index);

    // Steps once; raises for any result other than a row or done. Returns SQLITE_ROW or SQLITE_DONE.
    int step();
    // The reading loop: true for a row, false at the end; raises for any other result.
    bool nextRow();
    void reset();

    std::int32_t columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // A NULL column reads as the empty text; embedded zero bytes are kept.
    std::string columnText(int column) const;

    sqlite3_stmt* handle() const { return m_statement.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
};

// Prepares and steps one statement that yields no rows of interest.
void execute(sqlite3* connection, const char* sql);
