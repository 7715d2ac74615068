// Report ids name one report of a sender and kind: a retry is stored once, a clash is refused,
// and other senders and kinds keep their own ids; stores from before keep their reports and ids.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "community_store.h"
#include "linkmoor/testing/community_process.h"
#include "raw_http.h"

namespace {

using linkmoor::testing::CommunityProcess;
using linkmoor::testing::StoredReports;
using linkmoor::testing::TemporaryFolder;
using namespace linkmoor::tests;

std::string sessionOf(const CommunityProcess& service, const std::string& user) {
    const Answer answer = post(service, "/v1/register",
                               R"({"user": ")" + user + R"(", "email": ")" + user + R"(@example.org", "password": ")" +
                                   user + R"(-password"})");
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json["session"].stringD("");
}

// Only the name of the text member differs between the kinds: end reports use "result", begin
// reports "description". `report("result", "bob R", "R")` gives {"result": "bob R", "report_id":
// "R"}. Nothing is escaped, so texts with quotes or backslashes would break the JSON.
std::string report(const char* key, const std::string& text, const std::string& id) {
    return std::string(R"({")") + key + R"(": ")" + text + R"(", "report_id": ")" + id + R"("})";
}

// All steps run against one service, so the outcome of a step depends on the reports that earlier
// steps left behind. Moving or removing a step can change the status that later ones must get.
TEST(ReportIds, AreUniquePerSenderAndKind) {
    CommunityProcess service({"", R"({"password_iterations": 1000})"});
    const std::string alice = sessionOf(service, "alice");
    const std::string bob = sessionOf(service, "bob");
    // With an empty session `post` leaves the Authorization header out, which makes the sender
    // anonymous.
    const std::string anonymous;
    // Id R is used by alice, bob and an anonymous sender, and by alice for both kinds, and each
    // use is accepted. A clash needs the same sender, kind and id with another text, and gets 409
    // with code 2048. The retry repeats the first step exactly and gets the same 200 and code 0 as
    // a new report, so only the stored reports below tell the two apart.
    const struct {
        const char* name;
        const char* path;
        std::string body;
        std::string session;
        int status;
        int code;
    } steps[] = {
        {"alice's end report", "/v1/tests/end", report("result", "alice R", "R"), alice, 200, 0},
        {"bob uses alice's id", "/v1/tests/end", report("result", "bob R", "R"), bob, 200, 0},
        {"alice's begin report with the id of her end report", "/v1/tests/begin",
         report("description", "alice begin R", "R"), alice, 200, 0},
        {"alice retries her end report", "/v1/tests/end", report("result", "alice R", "R"), alice, 200, 0},
        {"alice sends another end report with the id", "/v1/tests/end", report("result", "alice other", "R"), alice,
         409, 2048},
        {"an anonymous end report with the id", "/v1/tests/end", report("result", "anonymous R", "R"), anonymous, 200,
         0},
        {"an anonymous begin report with id Y", "/v1/tests/begin", report("description", "anonymous begin Y", "Y"),
         anonymous, 200, 0},
        {"an anonymous end report with id Y", "/v1/tests/end", report("result", "anonymous end Y", "Y"), anonymous, 200,
         0},
        {"another anonymous end report with id Y", "/v1/tests/end", report("result", "anonymous other Y", "Y"),
         anonymous, 409, 2048},
    };
    for (const auto& step : steps) {
        const Answer answer = post(service, step.path, step.body, step.session);
        EXPECT_EQ(answer.status, step.status) << step.name << "\n" << answer.body;
        // The fallback -1 is not among the expected codes, so an answer without a code cannot pass
        // for code 0.
        EXPECT_EQ(answer.json["code"].numberD(-1), step.code) << step.name << "\n" << answer.body;
    }
    // Nine steps leave six reports: the retry adds no second "alice R", and the refused texts
    // "alice other" and "anonymous other Y" must be absent.
    const StoredReports expected = {{"end", "alice R"},
                                    {"end", "bob R"},
                                    {"begin", "alice begin R"},
                                    {"end", "anonymous R"},
                                    {"begin", "anonymous begin Y"},
                                    {"end", "anonymous end Y"}};
    EXPECT_EQ(service.storedReports(), expected);
}

// The schema of stores written before report ids were kept per sender.
const char* const kOldSchema = R"(
CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE, salt TEXT NOT NULL, hash TEXT NOT NULL,
    iterations INTEGER NOT NULL, created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE sessions(token_digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
    created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE reports(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, user_id INTEGER REFERENCES users(id),
    body TEXT NOT NULL, received TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE report_ids(report_id TEXT PRIMARY KEY, report INTEGER NOT NULL REFERENCES reports(id));
CREATE TABLE devices(id INTEGER PRIMARY KEY, body TEXT NOT NULL, received TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
PRAGMA journal_mode=WAL;
INSERT INTO users(id, name, email, salt, hash, iterations) VALUES(1, 'ann', 'ann@example.org', 's', 'h', 1000);
INSERT INTO reports(id, kind, user_id, body) VALUES(1, 'end', 1, 'ann old');
INSERT INTO reports(id, kind, user_id, body) VALUES(2, 'begin', NULL, 'anonymous old');
INSERT INTO reports(id, kind, user_id, body) VALUES(3, 'end', NULL, 'without an id');
INSERT INTO report_ids(report_id, report) VALUES('old-1', 1);
INSERT INTO report_ids(report_id, report) VALUES('old-2', 2);
INSERT INTO devices(body) VALUES('{"name": "old"}');
)";

// Returns the first row of SQLite's integrity check, which is "ok" for a sound database and
// otherwise describes a problem. "cannot open" also stays as the result when the query cannot be
// prepared or gives no row. Opening read-only keeps SQLite from creating a missing file, which
// would then pass as an empty, sound database.
std::string integrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &query, nullptr);
        if (query && sqlite3_step(query) == SQLITE_ROW) {
            // The text belongs to the statement, so it is copied into `answer` before the
            // statement is finalized.
            answer = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        }
        sqlite3_finalize(query);
    }
    // SQLite can hand out a handle even when opening fails, so the close stands outside the
    // branch; closing a null handle does nothing.
    sqlite3_close(db);
    return answer;
}

// Builds a store in the old layout with plain SQLite, then opens it through CommunityStore three
// times: twice to check that the old reports and ids hold, and once to add new reports beside
// them.
TEST(ReportIds, AStoreFromBeforeOpensWithItsReportsAndIds) {
    TemporaryFolder folder("community-old-store");
    const std::string path = folder.file("community.sqlite");
    {
        // This connection is closed before the first CommunityStore opens the file, so the store
        // finds a finished database that nobody else holds.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, kOldSchema, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_close(db);
    }
    using community::ReportStorage;
    // The first pass opens the file in the old layout, the second opens what the first left
    // behind. The store is destroyed at the end of each pass, so the second pass reads from the
    // file and not from memory.
    for (int opening = 0; opening < 2; ++opening) {
        community::CommunityStore store(path);
        // "without an id" has no row in the old report_ids table, so this also shows that a report
        // is not lost for lack of an id.
        EXPECT_EQ(store.reportBodies("end"), (std::vector<std::string>{"ann old", "without an id"})) << opening;
        EXPECT_EQ(store.reportBodies("begin"), (std::vector<std::string>{"anonymous old"})) << opening;
        // The sender, kind, text and id are those of an old report, so it counts as a retry. If it
        // were stored again, the second pass would find three end reports instead of two.
        EXPECT_EQ(store.addReport("end", 1, "ann old", "old-1"), ReportStorage::Repeated) << opening;
        EXPECT_EQ(store.addReport("begin", std::nullopt, "anonymous old", "old-2"), ReportStorage::Repeated) << opening;
        EXPECT_EQ(store.addReport("end", 1, "ann changed", "old-1"), ReportStorage::IdTaken) << opening;
        EXPECT_TRUE(store.findUser("ann")) << opening;
    }
    // The new reports are added only after the loop, because they would change the lists of bodies
    // that both passes expect.
    community::CommunityStore store(path);
    EXPECT_EQ(store.addReport("end", std::nullopt, "anonymous new", "old-1"), ReportStorage::Stored)
        << "the id is ann's only";
    EXPECT_EQ(store.addReport("begin", 1, "ann begin", "old-1"), ReportStorage::Stored) << "and of end reports only";
    // Runs over a second connection while `store` is still open, after the old rows and the new
    // ones share the file.
    EXPECT_EQ(integrityOf(path), "ok");
}

} // namespace
