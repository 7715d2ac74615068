#pragma once
// Shared helpers of the database tests: a private temporary folder, raw SQL on a file, and
// sessions and result groups to store.

#include <gtest/gtest.h>

#include <linkmoor/testing/community_process.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SqlCipher.h"
#include "records/Session.h"
#include "testfw/result.h"

using linkmoor::testing::TemporaryFolder;

// A plain (or keyed) connection of the test's own, closed on destruction.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path, const std::string& key = "");
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Runs the statements; fails the test on an error.
    void exec(const std::string& sql);
    // Runs the statements and returns SQLite's result code.
    int tryExec(const std::string& sql);
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql);
    std::string scalar(const std::string& sql);
    sqlite3* handle() const { return m_connection; }

private:
    sqlite3* m_connection = nullptr;
};

// The names of the file's indexes beyond those of the primary keys, in name order.
std::vector<std::string> indexNames(RawDatabase& db);

Session makeSession(std::int64_t id, const std::string& configuration = "Default", bool finished = true);

// A group of results given as (result id, score).
tfw::ResultGroup makeGroup(const std::vector<std::pair<std::string, double>>& results,
                           const std::string& configuration = "Default");

struct ShellOutput {
    std::string text;
    int status = -1;
};

// Runs the command-line shell on the file with the given input lines (printf escapes).
ShellOutput runShell(const std::string& path, const std::string& input);

std::string readHeader(const std::string& path, std::size_t length);
void writeFile(const std::string& path, const std::string& bytes);
