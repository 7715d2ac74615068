#pragma once
// The error of every results-database operation: SQLite's text for a failing call and its code.

#include <cstdint>
#include <stdexcept>
#include <string>

class DatabaseException : public std::runtime_error {
public:
    DatabaseException(const std::string& message, std::int32_t code);
    ~DatabaseException() override;
    const char* what() const noexcept override;

    // The SQLite result code; 0 for a resource that is not compiled in.
    std::int32_t code() const { return m_code; }

private:
    std::int32_t m_code;
};

// Returns `code` when it is SQLITE_OK, SQLITE_ROW or SQLITE_DONE; raises DatabaseException with
// SQLite's English text for any other code.
int checkResult(int code);
