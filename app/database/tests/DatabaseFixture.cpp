/*
 * Lets the database tests prepare and inspect files without the gateways: through a raw SQLite
 * connection, the sqlcipher shell, or plain byte reads and writes. It also builds the sessions and
 * result groups that the tests hand to a gateway. In RawDatabase, column() does the reading, and
 * scalar() and indexNames() rest on it. SQL errors in exec() are non-fatal test failures, while
 * tryExec() leaves the judgement to its caller.
 */
#include "DatabaseFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

RawDatabase::RawDatabase(const std::string& path, const std::string& key) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    if (!key.empty()) {
        // The key has to be set before the first statement reads the file. With an empty key this
        // is skipped and the connection stays plain.
        EXPECT_EQ(sqlite3_key(m_connection, key.data(), static_cast<int>(key.size())), SQLITE_OK);
    }
}

RawDatabase::~RawDatabase() {
    sqlite3_close_v2(m_connection);
}

void RawDatabase::exec(const std::string& sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(m_connection, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(code, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
}

int RawDatabase::tryExec(const std::string& sql) {
    return sqlite3_exec(m_connection, sql.c_str(), nullptr, nullptr, nullptr);
}

std::vector<std::string> RawDatabase::column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // A failed prepare leaves the statement null: the loop is skipped, and finalizing null does
    // nothing.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        values.emplace_back(text ? text : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
}

std::string RawDatabase::scalar(const std::string& sql) {
    const std::vector<std::string> values = column(sql);
    return values.empty() ? std::string("<no row>") : values.front();
}

std::vector<std::string> indexNames(RawDatabase& db) {
    // Indexes that SQLite makes by itself for a constraint have no SQL text, which is how they are
    // left out.
    return db.column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
}

Session makeSession(std::int64_t id, const std::string& configuration, bool finished) {
    Session session;
    session.setId(id);
    session.setConfiguration(configuration);
    session.setFinished(finished);
    return session;
}

tfw::ResultGroup makeGroup(const std::vector<std::pair<std::string, double>>& results,
                           const std::string& configuration) {
    tfw::ResultGroup group;
    group.configuration = configuration;
    for (const auto& [resultId, score] : results) {
        tfw::Result result;
        result.result_id = resultId;
        result.test_id = resultId;
        result.status = tfw::Result::OK;
        result.score = score;
        group.results.push_back(result);
    }
    // The group takes the id of its first result: gl_b for {gl_b, gl_c}. An empty list leaves the
    // group's id as constructed.
    if (!results.empty()) {
        group.test_id = results.front().first;
    }
    return group;
}

std::string readHeader(const std::string& path, std::size_t length) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(length, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    // Cut to what was read: a three-byte file asked for six bytes gives three, and a file that
    // cannot be opened gives none.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

ShellOutput runShell(const std::string& path, const std::string& input) {
    // The input stands in double quotes, so it may hold single quotes, and printf turns its \n
    // into line ends. Error output is merged into the captured text.
    const std::string command = "printf \"" + input + "\" | sqlcipher '" + path + "' 2>&1";
    ShellOutput output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // Without a pipe the status stays at -1.
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output.text += buffer;
    }
    output.status = pclose(pipe);
    return output;
}
