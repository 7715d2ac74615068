// Connection, schema, migrations, metadata, savepoints and the Results writer.

#include <gtest/gtest.h>

#include "DatabaseFixture.h"
#include "database/DataGateway.h"
#include "database/DatabaseException.h"
#include "database/Savepoint.h"

namespace {

// Holds neither TestSelections nor ServerMessages and no version row. Each test inserts the
// version it needs, so the same three tables can stand for a file at version 1, 3, 4 or 5. The
// statements lack IF NOT EXISTS and fail on a file that already has the tables.
const char* const kVersion1Schema =
    "CREATE TABLE 'Metadata' ('key' TEXT PRIMARY KEY NOT NULL, 'number' INTEGER, 'text' TEXT);"
    "CREATE TABLE 'Sessions' ('session_id' INTEGER PRIMARY KEY NOT NULL, 'is_finished' BOOLEAN NOT NULL,"
    " 'configuration_name' TEXT NOT NULL);"
    "CREATE TABLE 'Results' ('result_id' TEXT NOT NULL, 'session_id' INTEGER NOT NULL, 'score' DOUBLE NOT NULL,"
    " 'raw' TEXT NOT NULL, PRIMARY KEY(result_id, session_id),"
    " FOREIGN KEY(session_id) REFERENCES Sessions(session_id));";

// A single-result row as versions up to 2 stored them.
const char* const kSingleResultRows =
    "INSERT INTO Sessions VALUES (7, 1, 'Default');"
    "INSERT INTO Results VALUES ('gl_alpha', 7, 12.5,"
    " '{\"version\": 1, \"test_id\": \"gl_alpha\", \"result_id\": \"gl_alpha\", \"status\": \"OK\","
    " \"error_string\": \"\", \"score\": 12.5}');"
    "INSERT INTO Results VALUES ('gl_broken', 7, 3, 'not json');"
    "INSERT INTO Results VALUES ('gl_partial', 7, 4, '{\"score\": 4}');";

std::vector<std::string> tableNames(RawDatabase& db) {
    return db.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
}

// In alphabetical order, as the comparisons with indexNames are sensitive to order.
const std::vector<std::string> kResultsIndexes = {"ResultsByScore", "ResultsBySession"};

// Does not open the gateway, because the upgrade tests must first write an old file through a
// RawDatabase and close it.
class SchemaTest : public ::testing::Test {
protected:
    std::string path() const { return folder.file("results.sqlite"); }

    TemporaryFolder folder;
    DataGateway gateway;
};

TEST_F(SchemaTest, NewDatabaseGetsEveryTableAndVersionFour) {
    gateway.open(folder.path());
    RawDatabase db(path());
    EXPECT_EQ(tableNames(db),
              (std::vector<std::string>{"Metadata", "Results", "ServerMessages", "Sessions", "TestSelections"}));
    EXPECT_EQ(db.scalar("SELECT number FROM Metadata WHERE key = 'version'"), "4");
    EXPECT_EQ(db.scalar("SELECT text FROM Metadata WHERE key = 'version'"), "NULL");
    // The second argument comes back when the key is missing; -1 cannot be mistaken for a stored
    // version.
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);
}

TEST_F(SchemaTest, ConnectionEnforcesForeignKeysAndIsSerialized) {
    gateway.open(folder.path());
    // sqlite3_db_mutex gives null for a connection that is not serialized, and sqlite3_threadsafe
    // gives 0 for a library built without mutexes. The two sides agree only if the connection is
    // serialized whenever the library allows it.
    EXPECT_EQ(sqlite3_db_mutex(gateway.database()) != nullptr, sqlite3_threadsafe() != 0);
    try {
        // Session 99 was never stored. SQLite normally leaves foreign keys unchecked until a
        // connection turns them on, so the error shows that the gateway did.
        gateway.storeResult(makeSession(99), makeGroup({{"gl_alpha", 1.0}}));
        FAIL() << "stored a result of an unknown session";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        EXPECT_STREQ(e.what(), "constraint failed");
    }
}

// A file without a Metadata table counts as version 0. The three old rows must survive the
// upgrade, including the one whose text is not JSON.
TEST_F(SchemaTest, VersionZeroCreatesTablesAndRewritesSingleResults) {
    {
        RawDatabase db(path());
        db.exec("CREATE TABLE 'Sessions' ('session_id' INTEGER PRIMARY KEY NOT NULL, 'is_finished' BOOLEAN NOT NULL,"
                " 'configuration_name' TEXT NOT NULL);"
                "CREATE TABLE 'Results' ('result_id' TEXT NOT NULL, 'session_id' INTEGER NOT NULL,"
                " 'score' DOUBLE NOT NULL, 'raw' TEXT NOT NULL, PRIMARY KEY(result_id, session_id));");
        db.exec(kSingleResultRows);
    }
    gateway.open(folder.path());
    RawDatabase db(path());
    EXPECT_EQ(tableNames(db).size(), 5u);
    EXPECT_EQ(db.scalar("SELECT number FROM Metadata WHERE key = 'version'"), "4");
    const std::vector<tfw::ResultGroup> groups = gateway.loadResults(7);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(db.scalar("SELECT raw FROM Results WHERE result_id = 'gl_broken'"), "not json");
    EXPECT_EQ(indexNames(db), kResultsIndexes);
}

TEST_F(SchemaTest, VersionOneGetsNewTablesAndGroupForm) {
    {
        RawDatabase db(path());
        db.exec(kVersion1Schema);
        db.exec("INSERT INTO Metadata VALUES ('version', 1, NULL);");
        db.exec(kSingleResultRows);
    }
    gateway.open(folder.path());
    RawDatabase db(path());
    EXPECT_EQ(tableNames(db).size(), 5u);
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);

    tfw::ResultGroup converted;
    // The old text had the result's fields at the top level; after the upgrade it must parse as a
    // group that holds this one result. The old form knew no configuration, so that stays empty.
    ASSERT_TRUE(converted.fromJSONString(db.scalar("SELECT raw FROM Results WHERE result_id = 'gl_alpha'")));
    ASSERT_EQ(converted.results.size(), 1u);
    EXPECT_EQ(converted.results[0].result_id, "gl_alpha");
    EXPECT_EQ(converted.results[0].status, tfw::Result::OK);
    EXPECT_DOUBLE_EQ(converted.results[0].score, 12.5);
    EXPECT_TRUE(converted.configuration.empty());
    // Rows that do not parse, or give no result id, are kept as they were instead of being
    // stored again as defaults.
    EXPECT_EQ(db.scalar("SELECT raw FROM Results WHERE result_id = 'gl_broken'"), "not json");
    EXPECT_EQ(db.scalar("SELECT raw FROM Results WHERE result_id = 'gl_partial'"), "{\"score\": 4}");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Results"), "3");
}

TEST_F(SchemaTest, VersionThreeOnlyAddsServerMessages) {
    const std::string groupText = makeGroup({{"gl_alpha", 5.0}}).toJSON().toString(false);
    {
        RawDatabase db(path());
        db.exec(kVersion1Schema);
        db.exec("CREATE TABLE 'TestSelections' ('test_id' TEXT PRIMARY KEY NOT NULL, 'is_selected' INTEGER);"
                "INSERT INTO Metadata VALUES ('version', 3, NULL);"
                "INSERT INTO Sessions VALUES (7, 1, 'Default');");
        // The JSON is pasted into a quoted SQL literal, which works as long as the group contains
        // no apostrophe.
        db.exec("INSERT INTO Results VALUES ('gl_alpha', 7, 5, '" + groupText + "');");
    }
    gateway.open(folder.path());
    RawDatabase db(path());
    EXPECT_EQ(tableNames(db).size(), 5u);
    // Rows at version 3 are already in group form, so the rewrite must not touch them: the text
    // has to be identical, not just equal in meaning.
    EXPECT_EQ(db.scalar("SELECT raw FROM Results"), groupText);
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);
}

TEST_F(SchemaTest, VersionFourAndNewerRunNoTableStatement) {
    struct Case {
        int storedVersion;
        int versionAfter;
    };
    // Version 4 is current and 5 is newer; the stored number must come back unchanged, so a newer
    // file is not marked down to 4.
    for (const Case& c : {Case{4, 4}, Case{5, 5}}) {
        SCOPED_TRACE(c.storedVersion);
        TemporaryFolder caseFolder;
        {
            RawDatabase db(caseFolder.file("results.sqlite"));
            db.exec(kVersion1Schema);
            db.exec("INSERT INTO Metadata VALUES ('version', " + std::to_string(c.storedVersion) + ", NULL);");
        }
        DataGateway caseGateway;
        caseGateway.open(caseFolder.path());
        RawDatabase db(caseFolder.file("results.sqlite"));
        // The missing tables stay missing: no creation statement ran.
        EXPECT_EQ(tableNames(db), (std::vector<std::string>{"Metadata", "Results", "Sessions"}));
        EXPECT_EQ(caseGateway.getMetadata("version", -1), c.versionAfter);
    }
}

// The indexes do not depend on a version step: a file already at version 4 still gets them when it
// is opened.
TEST_F(SchemaTest, ResultsIndexesComeWithEveryUpgradeOfAFileThatHasResults) {
    struct Case {
        const char* name;
        const char* schema;
        int storedVersion;
        std::vector<std::string> indexes;
    };
    const Case cases[] = {
        {"current version", kVersion1Schema, 4, kResultsIndexes},
        // Written by a newer application: left as it is.
        {"newer version", kVersion1Schema, 5, {}},
        // A damaged file without its Results table still opens, as it did before the indexes.
        {"no Results table", "CREATE TABLE 'Metadata' ('key' TEXT PRIMARY KEY NOT NULL, 'number' INTEGER, 'text' TEXT);",
         4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder caseFolder;
        {
            RawDatabase db(caseFolder.file("results.sqlite"));
            db.exec(c.schema);
            db.exec("INSERT INTO Metadata VALUES ('version', " + std::to_string(c.storedVersion) + ", NULL);");
        }
        DataGateway caseGateway;
        EXPECT_NO_THROW(caseGateway.open(caseFolder.path()));
        RawDatabase db(caseFolder.file("results.sqlite"));
        EXPECT_EQ(indexNames(db), c.indexes);
    }
}

// Fails the group rewrite of an upgrade.
class FailingRewriteGateway : public DataGateway {
public:
    // The upgrade stores the converted rows through this virtual method, so throwing here stops it
    // in the middle of its work.
    void storeResult(const Session&, const tfw::ResultGroup&) override { throw DatabaseException("injected", 1); }
};

TEST_F(SchemaTest, FailedUpgradeLeavesSchemaDataAndVersion) {
    {
        RawDatabase db(path());
        db.exec(kVersion1Schema);
        db.exec("INSERT INTO Metadata VALUES ('version', 1, NULL);");
        db.exec(kSingleResultRows);
    }
    FailingRewriteGateway failing;
    // Table creation is part of a transaction in SQLite, so undoing the failed upgrade must also
    // remove TestSelections and ServerMessages, besides keeping the rows and the version.
    EXPECT_THROW(failing.open(folder.path()), DatabaseException);
    {
        RawDatabase db(path());
        EXPECT_EQ(tableNames(db), (std::vector<std::string>{"Metadata", "Results", "Sessions"}));
        EXPECT_EQ(db.scalar("SELECT number FROM Metadata WHERE key = 'version'"), "1");
        // The first 12 characters are the start of the gl_alpha text in kSingleResultRows.
        EXPECT_EQ(db.scalar("SELECT raw FROM Results WHERE result_id = 'gl_alpha'").substr(0, 12), "{\"version\": ");
        EXPECT_TRUE(indexNames(db).empty());
    }
    // The next open repeats the upgrade.
    gateway.open(folder.path());
    EXPECT_EQ(gateway.getMetadata("version", -1), 4);
}

TEST_F(SchemaTest, MetadataRoundTripsAndFallsBack) {
    gateway.open(folder.path());
    EXPECT_EQ(gateway.getMetadata("hideDesktop", 0), 0);
    gateway.setMetadata("hideDesktop", 1);
    EXPECT_EQ(gateway.getMetadata("hideDesktop", 0), 1);
    // This is the smallest 32-bit int. It is written as a subtraction because 2147483648 does not
    // fit an int, so the minus sign would apply to a wider type.
    gateway.setMetadata("hideDesktop", -2147483647 - 1);
    EXPECT_EQ(gateway.getMetadata("hideDesktop", 0), -2147483647 - 1);
}

// Each result becomes a row with its own id and score, while raw repeats the text of the whole
// group. Storing the group again replaces its rows: the score of gl_a goes from 1.0 to 10.0 and
// the count stays 3.
TEST_F(SchemaTest, StoreResultWritesOneRowPerResultSharingOneText) {
    gateway.open(folder.path());
    gateway.storeSession(makeSession(1));
    tfw::ResultGroup group = makeGroup({{"gl_a", 1.0}, {"gl_b", 2.0}, {"gl_c", 3.0}});
    gateway.storeResult(makeSession(1), group);
    RawDatabase db(path());
    EXPECT_EQ(db.column("SELECT result_id || ':' || score FROM Results ORDER BY result_id"),
              (std::vector<std::string>{"gl_a:1.0", "gl_b:2.0", "gl_c:3.0"}));
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT raw) FROM Results"), "1");
    EXPECT_EQ(db.scalar("SELECT raw FROM Results"), group.toJSON().toString(false));

    group.results[0].score = 10.0;
    gateway.storeResult(makeSession(1), group);
    EXPECT_EQ(db.column("SELECT score FROM Results ORDER BY result_id"),
              (std::vector<std::string>{"10.0", "2.0", "3.0"}));

    // A group without results writes no row and also removes none of the session's earlier rows.
    gateway.storeResult(makeSession(1), makeGroup({}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Results"), "3");
}

TEST_F(SchemaTest, StoreResultKeepsAllRowsOrNone) {
    gateway.open(folder.path());
    gateway.storeSession(makeSession(1));
    {
        // A trigger refuses the second row of the group.
        RawDatabase db(path());
        // The trigger is part of the file, so it also acts on the gateway's connection.
        // RAISE(ABORT) undoes only the failing insert; gl_a, already written, disappears only if
        // the whole group is rolled back.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Results WHEN NEW.result_id = 'gl_b'"
                " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    EXPECT_THROW(gateway.storeResult(makeSession(1), makeGroup({{"gl_a", 1.0}, {"gl_b", 2.0}})), DatabaseException);
    RawDatabase db(path());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Results"), "0");
}

TEST_F(SchemaTest, ClearResultsKeepsSelectionsMessagesAndMetadata) {
    gateway.open(folder.path());
    gateway.storeSession(makeSession(1));
    gateway.storeResult(makeSession(1), makeGroup({{"gl_a", 1.0}}));
    gateway.storeTestSelection("gl_a", true);
    gateway.storeServerMessage("2026-01-01", "hello");
    gateway.setMetadata("hideDesktop", 1);
    gateway.clearResults();
    EXPECT_TRUE(gateway.loadSessions().empty());
    EXPECT_TRUE(gateway.loadBestResults().empty());
    EXPECT_EQ(gateway.loadTestSelections().size(), 1u);
    // The return value true means that the timestamp was already known, which proves that
    // clearResults kept the message.
    EXPECT_TRUE(gateway.storeServerMessage("2026-01-01", "hello"));
    EXPECT_EQ(gateway.getMetadata("hideDesktop", 0), 1);
}

// A Savepoint undoes the writes made on its connection when it goes out of scope, unless release()
// was called first. An early return or an exception therefore leaves no half-done change.
TEST_F(SchemaTest, SavepointRollsBackUnlessReleased) {
    gateway.open(folder.path());
    {
        Savepoint savepoint(gateway.database());
        gateway.storeTestSelection("gl_kept", true);
        savepoint.release();
    }
    {
        Savepoint savepoint(gateway.database());
        gateway.storeTestSelection("gl_dropped", true);
    }
    const auto selections = gateway.loadTestSelections();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].first, "gl_kept");
    // Nothing is left open: a new transaction can begin and end.
    RawDatabase db(path());
    // This is a second connection: if the gateway still held a write transaction, the insert would
    // be refused because the database is locked.
    db.exec("BEGIN; INSERT INTO TestSelections VALUES ('gl_raw', 0); COMMIT;");
}

// SQLITE_ROW and SQLITE_DONE are normal answers of sqlite3_step, so checkResult hands them back
// and callers can test for them. Other codes become an exception with the code and SQLite's
// general text for it.
TEST(CheckResultTest, PassesOkRowAndDoneAndRaisesTheRest) {
    for (int code : {SQLITE_OK, SQLITE_ROW, SQLITE_DONE}) {
        EXPECT_EQ(checkResult(code), code);
    }
    for (int code : {SQLITE_ERROR, SQLITE_BUSY, SQLITE_CONSTRAINT, SQLITE_NOTADB}) {
        try {
            checkResult(code);
            FAIL() << code;
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), code);
            EXPECT_STREQ(e.what(), sqlite3_errstr(code));
        }
    }
}

} // namespace
