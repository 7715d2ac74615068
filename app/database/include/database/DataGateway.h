#pragma once
// The application's access to its local results database: sessions, result groups, test
// selections, server messages and metadata, the attached compare database of top results, and the
// compiled-in files. Every statement is prepared for one call with bound parameters.
//
// Threads: the command thread makes every call; the connection is opened in serialized mode so
// that a query from the user-interface thread on the same connection is safe.
// Errors: every failing SQLite call raises DatabaseException.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/CompareResult.h"
#include "records/ResultItem.h"
#include "records/Session.h"
#include "testfw/descriptor.h"
#include "testfw/result.h"

struct sqlite3;

class DataGateway {
public:
    // Schema version that migrate() brings a database to.
    static constexpr std::int32_t kSchemaVersion = 4;

    DataGateway();
    virtual ~DataGateway();

    DataGateway(const DataGateway&) = delete;
    DataGateway& operator=(const DataGateway&) = delete;

    // Opens (creating when missing) "<folder>/results.sqlite" and upgrades its schema.
    virtual void open(const std::string& folder);
    // Where the last open moved a damaged results file; empty when it moved none. This gateway
    // never moves one.
    virtual std::string damagedFileMovedTo() const;

    virtual void setMetadata(const std::string& key, std::int32_t number);
    // The stored number, or `fallback` when the key is absent or cannot be read.
    virtual std::int32_t getMetadata(const std::string& key, std::int32_t fallback);

    // Removes every session and result; selections, messages and metadata stay.
    virtual void clearResults();
    // One Results row per result of the group, each holding the whole group's JSON text; all of
    // them or none. The session must be stored.
    virtual void storeResult(const Session& session, const tfw::ResultGroup& group);
    virtual void storeSession(const Session& session);
    virtual void storeTestSelection(const std::string& testId, bool selected);
    // Stores (or replaces) the message; true when one with this timestamp was stored before.
    virtual bool storeServerMessage(const std::string& timestamp, const std::string& message);

    virtual std::vector<std::pair<std::string, bool>> loadTestSelections();
    // Newest first.
    virtual std::vector<Session> loadSessions();
    // One group per Results row of the session, its id set to the row id.
    virtual std::vector<tfw::ResultGroup> loadResults(std::int64_t sessionId);
    // Per result id the group of its highest score, among groups run in that configuration.
    virtual std::vector<tfw::ResultGroup> loadBestResultsForConfiguration(const std::string& configuration);
    // Per result id, ascending, the group of its highest score.
    virtual std::vector<tfw::ResultGroup> loadBestResults();
    // The group of one Results row; an empty group when there is no such row.
    virtual tfw::ResultGroup loadResult(std::int64_t rowId);

    // Attaches the compare database of top results as "CompareDatabase".
    virtual void attachCompareDatabase(const std::string& path);
    // The other devices' results of the row's test, highest score first; maxScore is the test's
    // best score over all devices (hidden desktop devices excepted).
    virtual std::vector<CompareResult> loadCompareResults(const ResultItem& row, const std::string& deviceNameFilter,
                                                          bool hideDesktopDevices);
    virtual std::vector<CompareResult> loadDuelResults(const std::string& api, const std::string& deviceName);

    // The bytes of a compiled-in file; raises DatabaseException (code 0) when it is missing.
    virtual std::string loadResource(const std::string& name);
    // The compiled-in description "config/<testId>.json"; raises DatabaseException (code 0) when
    // it is missing.
    virtual tfw::Descriptor loadTestDescriptor(const std::string& testId);

    // Opens the file (read-write, created when missing), replacing the current connection.
    virtual void openConnection(const std::string& path);
    // Lets go of the connection; nothing can be read until the next open.
    void closeConnection();
    // Creates and upgrades the schema to kSchemaVersion; a newer stored version is left alone.
    virtual void migrate();

    // The connection, for callers that group their own calls in a Savepoint; owned by the gateway.
    sqlite3* database() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
