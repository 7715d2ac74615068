/*
 * Turns SQLite result codes into exceptions: checkResult hands OK, ROW and DONE back to the caller
 * and throws any other code with SQLite's text for it.
 */
#include "database/DatabaseException.h"

#include "SqlCipher.h"

DatabaseException::DatabaseException(const std::string& message, std::int32_t code)
    : std::runtime_error(message), m_code(code) {}

DatabaseException::~DatabaseException() = default;

const char* DatabaseException::what() const noexcept {
    return std::runtime_error::what();
}

int checkResult(int code) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) {
        return code;
    }
    throw DatabaseException(sqlite3_errstr(code), code);
}
