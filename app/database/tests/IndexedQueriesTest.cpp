// The history and best-result queries over the Results indexes: the same rows as the plain
// statements that scan the table, on files with and without the indexes.

#include <gtest/gtest.h>

#include <filesystem>

#include "DatabaseFixture.h"
#include "ResultStatements.h"
#include "database/CommunityDataGateway.h"
#include "database/DataGateway.h"

namespace {

namespace fs = std::filesystem;

// The statements whose results the indexed queries must reproduce row for row, run on a
// connection without the indexes. They select raw as the queries do: without it the scan could
// take a covering index and yield the rows in another order.
const char* const kReferenceSessionResults = "SELECT ROWID, raw FROM Results WHERE session_id = %s";
// With a single MAX() SQLite takes the bare ROWID and raw from a row that holds the maximum. Among
// tied rows the scan decides which one, so only the row id shows the choice.
const char* const kReferenceBestResults = "SELECT ROWID, raw, MAX(score) FROM Results GROUP BY result_id";
// The condition applies before the grouping, so this gives the best rows of the configuration, not
// the overall best rows filtered afterwards. The closing quote in the needle keeps a name from
// matching a longer one that starts with it.
const char* const kReferenceBestOfConfiguration =
    "SELECT ROWID, raw, MAX(score) FROM Results WHERE instr(raw, '\"configuration\": \"%s\"') > 0"
    " GROUP BY result_id";

// storeHistory picks from this array with next(3) and from kResultIds with next(5), so a changed
// length needs the same change there.
const char* const kConfigurations[] = {"Default", "Windowed", "Low quality"};
const char* const kResultIds[] = {"gl_b", "gl_a", "gl_c_off", "gl_d", "gl_e"};

// Inserts the value as it is, without quoting, in place of the first %s: with 17 the session
// statement ends in session_id = 17. A pattern without %s makes replace throw std::out_of_range.
std::string format(const char* pattern, const std::string& value) {
    std::string text = pattern;
    return text.replace(text.find("%s"), 2, value);
}

std::vector<std::string> ids(const std::vector<tfw::ResultGroup>& groups) {
    std::vector<std::string> rowIds;
    for (const tfw::ResultGroup& group : groups) {
        rowIds.push_back(std::to_string(group.id));
    }
    return rowIds;
}

// Sessions stored newest first, scores from a small set so that many rows tie on the best
// score, and some groups stored again (which gives their rows new row ids).
void storeHistory(DataGateway& gateway) {
    unsigned seed = 7;
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper half is used.
        // From seed 7 the first step gives 3429651764, shifted 52332, and 52332 % 3 = 0: session
        // 40 gets Default.
        return (seed >> 16) % range;
    };
    for (std::int64_t session = 40; session >= 1; --session) {
        const std::string configuration = kConfigurations[next(3)];
        // The session row goes first because the results refer to it through a foreign key.
        gateway.storeSession(makeSession(session, configuration));
        for (int g = 0; g < 3; ++g) {
            std::vector<std::pair<std::string, double>> results;
            const unsigned count = 1 + next(2);
            for (unsigned r = 0; r < count; ++r) {
                results.emplace_back(kResultIds[next(5)], static_cast<double>(1 + next(3)));
            }
            const tfw::ResultGroup group = makeGroup(results, kConfigurations[next(3)]);
            gateway.storeResult(makeSession(session), group);
            if (next(4) == 0) {
                gateway.storeResult(makeSession(session), group);
            }
        }
    }
}

// A copy of the file without the indexes beyond the primary keys, for the reference statements.
void copyWithoutIndexes(const std::string& from, const std::string& to, const std::string& key = "") {
    // Copying the file keeps the row ids. Inserting the rows into a new table could number them
    // differently, and comparing by row id would mean nothing.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    RawDatabase copy(to, key);
    // SQLite refuses to drop the automatic index of a primary key, so indexNames has to leave
    // those out.
    for (const std::string& index : indexNames(copy)) {
        copy.exec("DROP INDEX " + index);
    }
}

// Every indexed query against its reference on a file without the indexes.
void expectReferenceResults(DataGateway& gateway, RawDatabase& reference) {
    // With an index in the reference file both sides could take the same path and agree on a wrong
    // row. A failure here leaves only this helper, not the calling test.
    ASSERT_TRUE(indexNames(reference).empty());
    // storeHistory fills sessions 1 to 40, so 41 covers the session without results, as Absent
    // below covers the configuration without any.
    for (std::int64_t session : {1, 17, 40, 41}) {
        SCOPED_TRACE(session);
        // The vectors are compared in order too: the plain scan walks the table by row id, and the
        // query through the index has to give the same sequence.
        EXPECT_EQ(ids(gateway.loadResults(session)),
                  reference.column(format(kReferenceSessionResults, std::to_string(session))));
    }
    EXPECT_EQ(ids(gateway.loadBestResults()), reference.column(kReferenceBestResults));
    for (const std::string configuration : {"Default", "Windowed", "Low quality", "Absent"}) {
        SCOPED_TRACE(configuration);
        EXPECT_EQ(ids(gateway.loadBestResultsForConfiguration(configuration)),
                  reference.column(format(kReferenceBestOfConfiguration, configuration)));
    }
}

// Leaves the gateway closed, so that a test can first write an older file into the folder. The
// gateway is declared after the folder and therefore destroyed before it.
class IndexedQueriesTest : public ::testing::Test {
protected:
    std::string path() const { return folder.file("results.sqlite"); }

    TemporaryFolder folder;
    DataGateway gateway;
};

TEST_F(IndexedQueriesTest, HistoryAndBestResultsMatchTheTableScans) {
    gateway.open(folder.path());
    EXPECT_TRUE(gateway.loadBestResults().empty());
    EXPECT_TRUE(gateway.loadBestResultsForConfiguration("Default").empty());
    storeHistory(gateway);
    copyWithoutIndexes(path(), folder.file("reference.sqlite"));
    RawDatabase reference(folder.file("reference.sqlite"));
    ASSERT_GT(std::stoi(reference.scalar("SELECT count(*) FROM Results")), 100);
    // Ties on the best score are common in this history: the row chosen among them matters.
    ASSERT_NE(reference.scalar("SELECT count(*) FROM Results AS a JOIN Results AS b ON a.result_id = b.result_id"
                               " AND a.score = b.score AND a.ROWID < b.ROWID AND a.session_id > b.session_id"),
              "0");
    expectReferenceResults(gateway, reference);
}

// The plans are compared as text. SQLite does not promise to keep that wording, so another version
// of the library can fail this test although the queries still use the indexes.
TEST_F(IndexedQueriesTest, QueriesUseTheIndexes) {
    gateway.open(folder.path());
    struct Case {
        const char* name;
        const char* sql;
        std::vector<std::string> plan;
    };
    // The best-result plans step from one result id to the next through the primary key index
    // (result_id>?) instead of scanning the table. Per id, ResultsByScore finds the top score and
    // then a row that holds it, and the row id leads to the full row. For a configuration those
    // two lookups say INDEX instead of COVERING INDEX, because they also read a column that the
    // index does not hold.
    const Case cases[] = {
        {"session results", kSessionResultsQuery,
         {"SEARCH TABLE Results USING INDEX ResultsBySession (session_id=?)"}},
        {"best results", kBestResultsQuery,
         {"SEARCH TABLE Results USING COVERING INDEX sqlite_autoindex_Results_1",
          "SCAN TABLE ids",
          "EXECUTE CORRELATED SCALAR SUBQUERY 4",
          "SEARCH TABLE Results USING COVERING INDEX sqlite_autoindex_Results_1 (result_id>?)",
          "COMPOUND SUBQUERIES 0 AND 0 (UNION ALL)",
          "SCAN SUBQUERY 1",
          "SEARCH TABLE Results USING INTEGER PRIMARY KEY (rowid=?)",
          "EXECUTE CORRELATED SCALAR SUBQUERY 5",
          "SEARCH TABLE Results AS best USING COVERING INDEX ResultsByScore (result_id=? AND score=?)",
          "EXECUTE CORRELATED SCALAR SUBQUERY 6",
          "SEARCH TABLE Results AS top USING COVERING INDEX ResultsByScore (result_id=?)",
          "USE TEMP B-TREE FOR ORDER BY"}},
        {"best results of a configuration", kBestResultsWithNeedleQuery,
         {"SEARCH TABLE Results USING COVERING INDEX sqlite_autoindex_Results_1",
          "SCAN TABLE ids",
          "EXECUTE CORRELATED SCALAR SUBQUERY 4",
          "SEARCH TABLE Results USING COVERING INDEX sqlite_autoindex_Results_1 (result_id>?)",
          "COMPOUND SUBQUERIES 0 AND 0 (UNION ALL)",
          "SCAN SUBQUERY 1",
          "SEARCH TABLE Results USING INTEGER PRIMARY KEY (rowid=?)",
          "EXECUTE CORRELATED SCALAR SUBQUERY 5",
          "SEARCH TABLE Results AS best USING INDEX ResultsByScore (result_id=? AND score=?)",
          "EXECUTE CORRELATED SCALAR SUBQUERY 6",
          "SEARCH TABLE Results AS candidate USING INDEX ResultsByScore (result_id=?)",
          "USE TEMP B-TREE FOR ORDER BY"}},
    };
    RawDatabase db(path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3_stmt* explain = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(), (std::string("EXPLAIN QUERY PLAN ") + c.sql).c_str(), -1, &explain,
                                     nullptr),
                  SQLITE_OK);
        std::vector<std::string> plan;
        while (sqlite3_step(explain) == SQLITE_ROW) {
            // Column 3 holds the readable step. Its pointer is valid only until the next
            // sqlite3_step, so the text is copied into a string.
            plan.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(explain, 3)));
        }
        sqlite3_finalize(explain);
        EXPECT_EQ(plan, c.plan);
    }
}

// The five tables alone, at the current version, as earlier builds wrote the file.
const char* const kTablesOnlySchema =
    "CREATE TABLE IF NOT EXISTS 'Metadata' (     'key' TEXT PRIMARY KEY NOT NULL,     'number' INTEGER,     "
    "'text' TEXT );"
    "CREATE TABLE IF NOT EXISTS 'Sessions' (     'session_id' INTEGER PRIMARY KEY NOT NULL,     'is_finished' "
    "BOOLEAN NOT NULL,     'configuration_name' TEXT NOT NULL );"
    "CREATE TABLE IF NOT EXISTS 'Results' (     'result_id' TEXT NOT NULL,     'session_id' INTEGER NOT NULL,     "
    "'score' DOUBLE NOT NULL,     'raw' TEXT NOT NULL,     PRIMARY KEY(result_id, session_id),     FOREIGN "
    "KEY(session_id) REFERENCES Sessions(session_id) );"
    "CREATE TABLE IF NOT EXISTS 'TestSelections' (     'test_id' TEXT PRIMARY KEY NOT NULL,     'is_selected' "
    "INTEGER );"
    "CREATE TABLE IF NOT EXISTS 'ServerMessages' (     'message_timestamp' TEXT PRIMARY KEY NOT NULL,     "
    "'message' TEXT );"
    "INSERT INTO Metadata VALUES ('version', 4, NULL);";

// Writes the history through a gateway whose upgrade creates no index, as earlier builds did.
class UnindexedGateway : public DataGateway {
public:
    // With nothing done here open() creates no table either, so the file must already hold
    // kTablesOnlySchema.
    void migrate() override {}
};

TEST_F(IndexedQueriesTest, UpgradeIndexesAFileOfTheTablesAlone) {
    {
        RawDatabase(path()).exec(kTablesOnlySchema);
        UnindexedGateway writer;
        writer.open(folder.path());
        storeHistory(writer);
    }
    {
        RawDatabase before(path());
        ASSERT_TRUE(indexNames(before).empty());
    }
    copyWithoutIndexes(path(), folder.file("reference.sqlite"));

    gateway.open(folder.path());
    RawDatabase db(path());
    EXPECT_EQ(indexNames(db), (std::vector<std::string>{"ResultsByScore", "ResultsBySession"}));
    EXPECT_EQ(db.scalar("PRAGMA integrity_check"), "ok");
    // The indexes are added without raising the version: the file was at 4 before and stays there.
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);
    RawDatabase reference(folder.file("reference.sqlite"));
    expectReferenceResults(gateway, reference);
    // Opening again finds the indexes and changes nothing.
    DataGateway again;
    again.open(folder.path());
    EXPECT_EQ(indexNames(db).size(), 2u);
}

TEST_F(IndexedQueriesTest, EncryptedFileIsIndexedAndStillReadByTheShell) {
    {
        RawDatabase(path(), CommunityDataGateway::kDefaultKey).exec(kTablesOnlySchema);
    }
    {
        // The encrypted gateway keys the connection; the unindexed upgrade keeps the file as it was.
        class UnindexedEncrypted : public CommunityDataGateway {
        public:
            void migrate() override {}
        } writer;
        writer.open(folder.path());
        storeHistory(writer);
    }
    copyWithoutIndexes(path(), folder.file("reference.sqlite"), CommunityDataGateway::kDefaultKey);

    CommunityDataGateway encrypted;
    encrypted.open(folder.path());
    RawDatabase db(path(), CommunityDataGateway::kDefaultKey);
    EXPECT_EQ(indexNames(db), (std::vector<std::string>{"ResultsByScore", "ResultsBySession"}));
    RawDatabase reference(folder.file("reference.sqlite"), CommunityDataGateway::kDefaultKey);
    expectReferenceResults(encrypted, reference);

    // INDEXED BY makes SQLite reject the statement if it cannot use that index, so the count also
    // proves that the index is readable from another program. The key written here must equal
    // kDefaultKey.
    const ShellOutput shell =
        runShell(path(), "PRAGMA key = 'marbletov';\\nPRAGMA integrity_check;\\nSELECT count(*) FROM Results"
                         " INDEXED BY ResultsBySession WHERE session_id = 40;\\n");
    EXPECT_EQ(shell.status, 0) << shell.text;
    EXPECT_EQ(shell.text, "ok\n" + db.scalar("SELECT count(*) FROM Results WHERE session_id = 40") + "\n");
}

TEST_F(IndexedQueriesTest, ConnectionKeepsItsCacheAndTemporaryStoreSettings) {
    DataGateway plain;
    plain.open(folder.path());
    TemporaryFolder encryptedFolder;
    CommunityDataGateway encrypted;
    encrypted.open(encryptedFolder.path());
    // Both settings belong to a connection and not to the file, so they are read through the
    // gateway's own handle; a RawDatabase would show its own values.
    for (DataGateway* gateway : {static_cast<DataGateway*>(&plain), static_cast<DataGateway*>(&encrypted)}) {
        sqlite3_stmt* query = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(gateway->database(), "PRAGMA cache_size", -1, &query, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        // A negative cache_size counts KiB instead of pages: 32768 KiB are 32 MiB, whatever the
        // page size.
        EXPECT_EQ(sqlite3_column_int(query, 0), -32768);
        sqlite3_finalize(query);
        ASSERT_EQ(sqlite3_prepare_v2(gateway->database(), "PRAGMA temp_store", -1, &query, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        // The value 2 stands for MEMORY: temporary tables and sort trees are kept out of files.
        EXPECT_EQ(sqlite3_column_int(query, 0), 2);
        sqlite3_finalize(query);
    }
}

} // namespace
