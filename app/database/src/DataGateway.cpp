#include "database/DataGateway.h"

#include "DataGatewayPrivate.h"
#include "ResultStatements.h"
#include "Statement.h"
#include "database/DatabaseException.h"
#include "database/Savepoint.h"
#include "hexrt/json.h"
#include "hexrt/log.h"

namespace {

const char* const kCreateMetadata =
    "CREATE TABLE IF NOT EXISTS 'Metadata' (     'key' TEXT PRIMARY KEY NOT NULL,     'number' INTEGER,     "
    "'text' TEXT )";
const char* const kCreateSessions =
    "CREATE TABLE IF NOT EXISTS 'Sessions' (     'session_id' INTEGER PRIMARY KEY NOT NULL,     'is_finished' "
    "BOOLEAN NOT NULL,     'configuration_name' TEXT NOT NULL )";
const char* const kCreateResults =
    "CREATE TABLE IF NOT EXISTS 'Results' (     'result_id' TEXT NOT NULL,     'session_id' INTEGER NOT NULL,     "
    "'score' DOUBLE NOT NULL,     'raw' TEXT NOT NULL,     PRIMARY KEY(result_id, session_id),     FOREIGN "
    "KEY(session_id) REFERENCES Sessions(session_id) )";
const char* const kCreateTestSelections =
    "CREATE TABLE IF NOT EXISTS 'TestSelections' (     'test_id' TEXT PRIMARY KEY NOT NULL,     'is_selected' "
    "INTEGER )";
const char* const kCreateServerMessages =
    "CREATE TABLE IF NOT EXISTS 'ServerMessages' (     'message_timestamp' TEXT PRIMARY KEY NOT NULL,     "
    "'message' TEXT )";

// A visit of the results page reads about 2 MiB of pages at 100,000 stored groups (the indexes
// of Results and the rows it shows), and each further session shown about 0.2 MiB. An encrypted
// page is decrypted each time it enters the cache, so the default of 2 MiB would drop and decrypt
// the same pages again on the next visit. A ceiling, not an allocation: the cache grows only with
// the pages read.
const char* const kCacheSize = "PRAGMA cache_size = -32768";
// Sorts and temporary tables stay in memory: no temporary file on disk holds rows read from the
// encrypted file.
const char* const kTempStore = "PRAGMA temp_store = MEMORY";

const char* const kWriteMetadata = "INSERT OR REPLACE INTO Metadata VALUES(?, ?, ?)";

// The stored schema version; 0 while the Metadata table does not exist.
std::int32_t readSchemaVersion(sqlite3* connection) {
    try {
        Statement query(connection, "SELECT number FROM Metadata WHERE key = 'version'");
        return query.step() == SQLITE_ROW ? query.columnInt(0) : 0;
    } catch (const DatabaseException&) {
        return 0;
    }
}

struct StoredGroup {
    Session session;
    tfw::ResultGroup group;
};

void logUnconverted(std::int64_t sessionId, const std::string& reason) {
    hexrt::log::Logger::log(hexrt::log::Warning, "Result of session %s left unconverted: %s", sessionId, reason);
}

bool hasResultsTable(sqlite3* connection) {
    Statement query(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Results'");
    return query.step() == SQLITE_ROW;
}

// Results rows of versions up to 2 hold one result each; each becomes a group of that result.
// Members missing from an old result keep their defaults. A row whose text is not a JSON object,
// or does not even give its result id, is left as it stands rather than stored as defaults.
std::vector<StoredGroup> readSingleResultRows(sqlite3* connection) {
    std::vector<StoredGroup> rows;
    Statement query(connection, "SELECT session_id, raw FROM Results");
    while (query.nextRow()) {
        StoredGroup row;
        row.session.setId(query.columnInt64(0));
        hexrt::JsonValue value;
        hexrt::Result parsed;
        if (!value.fromString(query.columnText(1), parsed) || !value.isObject()) {
            logUnconverted(row.session.getId(), parsed.ok() ? "not an object" : parsed.what());
            continue;
        }
        tfw::Result result;
        try {
            result.fromJSON(value);
        } catch (const std::exception& e) {
            if (result.result_id.empty()) {
                logUnconverted(row.session.getId(), e.what());
                continue;
            }
        }
        row.group.results.push_back(std::move(result));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

DataGateway::DataGateway() : d(std::make_unique<Private>()) {}

DataGateway::~DataGateway() = default;

sqlite3* DataGateway::database() const {
    return d->connection.get();
}

void DataGateway::open(const std::string& folder) {
    openConnection(folder + "/results.sqlite");
    migrate();
}

std::string DataGateway::damagedFileMovedTo() const {
    return {};
}

void DataGateway::closeConnection() {
    d->connection.reset();
}

void DataGateway::openConnection(const std::string& path) {
    sqlite3* handle = nullptr;
    // Serialized: the user-interface thread may query the connection the command thread uses.
    const int code = sqlite3_open_v2(path.c_str(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    std::shared_ptr<sqlite3> connection(handle, [](sqlite3* opened) { sqlite3_close_v2(opened); });
    checkResult(code);
    d->connection = std::move(connection);
    execute(database(), "PRAGMA foreign_keys = ON");
}

void DataGateway::setMetadata(const std::string& key, std::int32_t number) {
    Statement(database(), kWriteMetadata).bindText(1, key).bindInt(2, number).bindNull(3).step();
}

std::int32_t DataGateway::getMetadata(const std::string& key, std::int32_t fallback) {
    Statement query(database(), "SELECT number FROM Metadata WHERE key = ?");
    query.bindText(1, key);
    // A failing step, like a missing key, gives the fallback.
    return sqlite3_step(query.handle()) == SQLITE_ROW ? query.columnInt(0) : fallback;
}

void DataGateway::clearResults() {
    Savepoint savepoint(database());
    execute(database(), "DELETE FROM Results");
    execute(database(), "DELETE FROM Sessions");
    savepoint.release();
}

void DataGateway::storeResult(const Session& session, const tfw::ResultGroup& group) {
    Savepoint savepoint(database());
    Statement insert(database(), "INSERT OR REPLACE INTO Results VALUES (?, ?, ?, ?)");
    const std::string raw = group.toJSON().toString(false);
    for (const tfw::Result& result : group.results) {
        insert.reset();
        insert.bindText(1, result.result_id).bindInt64(2, session.getId()).bindDouble(3, result.score);
        insert.bindText(4, raw).step();
    }
    savepoint.release();
}

void DataGateway::migrate() {
    // Here rather than in openConnection: the cache size reads the schema, which an encrypted
    // file gives only once its key is set.
    execute(database(), kCacheSize);
    execute(database(), kTempStore);
    Savepoint upgrade(database());
    const std::int32_t version = readSchemaVersion(database());
    if (version > kSchemaVersion) {
        // Written by a newer application: neither upgraded nor marked as older.
        upgrade.release();
        return;
    }
    if (version <= 0) {
        execute(database(), kCreateMetadata);
        execute(database(), kCreateSessions);
        execute(database(), kCreateResults);
    }
    if (version <= 1) {
        execute(database(), kCreateTestSelections);
    }
    if (version <= 3) {
        execute(database(), kCreateServerMessages);
    }
    if (version <= 2) {
        for (const StoredGroup& row : readSingleResultRows(database())) {
            storeResult(row.session, row.group);
        }
    }
    // Also for files of this version written before the indexes existed. The guard keeps a file
    // that lacks its Results table opening as it did.
    if (hasResultsTable(database())) {
        execute(database(), kCreateResultsBySession);
        execute(database(), kCreateResultsByScore);
    }
    upgrade.release();

    Savepoint stamp(database());
    Statement(database(), kWriteMetadata).bindText(1, "version").bindInt(2, kSchemaVersion).bindNull(3).step();
    stamp.release();
}
