/*
 * Wraps SQLite's C statement calls in an object that raises on errors. A statement is prepared by
 * the constructor, bound by parameter index counted from 1, stepped, and read by column index
 * counted from 0. The bind methods return the object so that calls can be chained. Column reads
 * have a meaning while a row is current, that is after step() or nextRow() has reported one.
 */
#include "Statement.h"

#include "database/DatabaseException.h"

Statement::Statement(sqlite3* connection, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    m_statement.reset(statement);
    checkResult(code);
}

Statement& Statement::bindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may end before the
    // step.
    checkResult(sqlite3_bind_text(handle(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindInt(int index, std::int32_t number) {
    checkResult(sqlite3_bind_int(handle(), index, number));
    return *this;
}

Statement& Statement::bindInt64(int index, std::int64_t number) {
    checkResult(sqlite3_bind_int64(handle(), index, number));
    return *this;
}

Statement& Statement::bindDouble(int index, double number) {
    checkResult(sqlite3_bind_double(handle(), index, number));
    return *this;
}

Statement& Statement::bindNull(int index) {
    checkResult(sqlite3_bind_null(handle(), index));
    return *this;
}

int Statement::step() {
    return checkResult(sqlite3_step(handle()));
}

bool Statement::nextRow() {
    const int code = sqlite3_step(handle());
    if (code == SQLITE_ROW) {
        return true;
    }
    checkResult(code);
    return false;
}

void Statement::reset() {
    checkResult(sqlite3_reset(handle()));
}

std::int32_t Statement::columnInt(int column) const {
    return sqlite3_column_int(handle(), column);
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(handle(), column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(handle(), column);
}

std::string Statement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle(), column));
    if (text == nullptr) {
        return {};
    }
    // The byte count is asked for after the text, because sqlite3_column_text may convert the
    // value and the count must fit the converted form.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(handle(), column)));
}

void execute(sqlite3* connection, const char* sql) {
    // The temporary finalizes the statement at the end of this line.
    Statement(connection, sql).step();
}
