// Sessions, test selections, server messages and the loads of stored result groups.

#include "DataGatewayPrivate.h"
#include "ResultStatements.h"
#include "Statement.h"
#include "database/DatabaseException.h"
#include "database/Savepoint.h"
#include "hexrt/json.h"

namespace {

// Rows of two leading columns, the Results row id and raw, become groups. A text that does not
// parse gives a group with its row id and whatever was read before the failure.
std::vector<tfw::ResultGroup> readGroups(Statement& query) {
    std::vector<tfw::ResultGroup> groups;
    while (query.nextRow()) {
        tfw::ResultGroup group;
        group.id = query.columnInt64(0);
        group.fromJSONString(query.columnText(1));
        groups.push_back(std::move(group));
    }
    return groups;
}

// The member that names the configuration, written by the same encoder as the stored text.
std::string configurationNeedle(const std::string& configuration) {
    return "\"configuration\": " + hexrt::JsonValue(configuration).toString(false);
}

} // namespace

void DataGateway::storeSession(const Session& session) {
    Statement insert(database(), "INSERT OR REPLACE INTO Sessions VALUES (?, ?, ?)");
    // An empty configuration name (a session started with no configuration selected) is stored as
    // the empty text: the column is NOT NULL, and a NULL would raise the constraint error at the
    // session's start, which the command loop takes for a fatal internal error.
    insert.bindInt64(1, session.getId()).bindInt(2, session.isFinished() ? 1 : 0).bindText(3, session.getConfiguration());
    insert.step();
}

void DataGateway::storeTestSelection(const std::string& testId, bool selected) {
    Statement(database(), "INSERT OR REPLACE INTO TestSelections VALUES(?, ?)")
        .bindText(1, testId)
        .bindInt(2, selected ? 1 : 0)
        .step();
}

bool DataGateway::storeServerMessage(const std::string& timestamp, const std::string& message) {
    Savepoint savepoint(database());
    Statement known(database(), "SELECT * FROM ServerMessages WHERE message_timestamp = ?");
    const bool wasKnown = known.bindText(1, timestamp).step() == SQLITE_ROW;
    Statement(database(), "INSERT OR REPLACE INTO ServerMessages VALUES(?, ?)")
        .bindText(1, timestamp)
        .bindText(2, message)
        .step();
    savepoint.release();
    return wasKnown;
}

std::vector<std::pair<std::string, bool>> DataGateway::loadTestSelections() {
    std::vector<std::pair<std::string, bool>> selections;
    Statement query(database(), "SELECT test_id, is_selected FROM TestSelections");
    while (query.nextRow()) {
        selections.emplace_back(query.columnText(0), query.columnInt(1) != 0);
    }
    return selections;
}

std::vector<Session> DataGateway::loadSessions() {
    std::vector<Session> sessions;
    Statement query(database(), "SELECT * FROM Sessions ORDER BY session_id DESC");
    while (query.nextRow()) {
        Session session;
        session.setId(query.columnInt64(0));
        session.setFinished(query.columnInt(1) != 0);
        session.setConfiguration(query.columnText(2));
        sessions.push_back(std::move(session));
    }
    return sessions;
}

std::vector<tfw::ResultGroup> DataGateway::loadResults(std::int64_t sessionId) {
    Statement query(database(), kSessionResultsQuery);
    query.bindInt64(1, sessionId);
    return readGroups(query);
}

std::vector<tfw::ResultGroup> DataGateway::loadBestResultsForConfiguration(const std::string& configuration) {
    Statement query(database(), kBestResultsWithNeedleQuery);
    query.bindText(1, configurationNeedle(configuration));
    return readGroups(query);
}

std::vector<tfw::ResultGroup> DataGateway::loadBestResults() {
    Statement query(database(), kBestResultsQuery);
    return readGroups(query);
}

tfw::ResultGroup DataGateway::loadResult(std::int64_t rowId) {
    Statement query(database(), "SELECT ROWID, raw FROM Results WHERE ROWID = ?");
    query.bindInt64(1, rowId);
    tfw::ResultGroup result;
    for (tfw::ResultGroup& group : readGroups(query)) {
        result = std::move(group);
    }
    return result;
}
