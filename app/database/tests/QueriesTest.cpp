// Sessions, selections, server messages, result loads and compiled-in files.

#include <gtest/gtest.h>

#include <algorithm>

#include "DatabaseFixture.h"
#include "database/DataGateway.h"
#include "database/DatabaseException.h"
#include "embedded/embedded_resources.h"

namespace {

// Opens the gateway on a new folder before each test, so no test sees rows of another. The gateway
// is declared after the folder and therefore destroyed before it.
class QueriesTest : public ::testing::Test {
protected:
    void SetUp() override { gateway.open(folder.path()); }

    // Stores the session before its group, since the foreign key rejects results of an unknown
    // session. Session and group get the same configuration name.
    void store(std::int64_t sessionId, const tfw::ResultGroup& group) {
        gateway.storeSession(makeSession(sessionId, group.configuration));
        gateway.storeResult(makeSession(sessionId, group.configuration), group);
    }

    TemporaryFolder folder;
    DataGateway gateway;
};

// The ids arrive as 2, 1, 3, so neither the order of insertion nor its reverse (3, 1, 2) passes;
// only sorting by id does.
TEST_F(QueriesTest, SessionsComeNewestFirst) {
    EXPECT_TRUE(gateway.loadSessions().empty());
    gateway.storeSession(makeSession(2, "Second", false));
    gateway.storeSession(makeSession(1, "First", true));
    gateway.storeSession(makeSession(3, "Third", true));
    const std::vector<Session> sessions = gateway.loadSessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].getId(), 3);
    EXPECT_EQ(sessions[1].getId(), 2);
    EXPECT_EQ(sessions[2].getId(), 1);
    EXPECT_EQ(sessions[1].getConfiguration(), "Second");
    EXPECT_FALSE(sessions[1].isFinished());
    EXPECT_TRUE(sessions[2].isFinished());
}

TEST_F(QueriesTest, SessionWithoutConfigurationNameIsStoredWithTheEmptyText) {
    gateway.storeSession(makeSession(1, ""));
    RawDatabase db(folder.file("results.sqlite"));
    // quote() tells the two cases apart: an empty text gives two quote characters, a NULL would
    // give the word NULL.
    EXPECT_EQ(db.scalar("SELECT quote(configuration_name) FROM Sessions"), "''");
    ASSERT_EQ(gateway.loadSessions().size(), 1u);
    EXPECT_EQ(gateway.loadSessions()[0].getConfiguration(), "");
}

TEST_F(QueriesTest, ServerMessageIsKnownTheSecondTimeAndReplaced) {
    // The return value tells whether the timestamp was already stored, not whether the write
    // succeeded.
    EXPECT_FALSE(gateway.storeServerMessage("1700000000", "first"));
    EXPECT_TRUE(gateway.storeServerMessage("1700000000", "second"));
    EXPECT_FALSE(gateway.storeServerMessage("1700000001", "other"));
    RawDatabase db(folder.file("results.sqlite"));
    EXPECT_EQ(db.scalar("SELECT message FROM ServerMessages WHERE message_timestamp = '1700000000'"), "second");
}

TEST_F(QueriesTest, TestSelectionKeepsOneRowWithTheLastFlag) {
    gateway.storeTestSelection("gl_alpha", true);
    gateway.storeTestSelection("gl_beta", true);
    gateway.storeTestSelection("gl_alpha", false);
    auto selections = gateway.loadTestSelections();
    // Sorting by test id keeps the comparison independent of the order in which the rows are
    // loaded.
    std::sort(selections.begin(), selections.end());
    EXPECT_EQ(selections, (std::vector<std::pair<std::string, bool>>{{"gl_alpha", false}, {"gl_beta", true}}));
}

// A group of two results takes two rows, and each row carries the text of the whole group. Loading
// the session therefore gives the same group twice, told apart only by the row id, which toJSON
// leaves out.
TEST_F(QueriesTest, ResultsOfASessionAreOneGroupPerRow) {
    store(1, makeGroup({{"gl_a", 1.0}, {"gl_b", 2.0}}));
    store(2, makeGroup({{"gl_c", 3.0}}));
    const std::vector<tfw::ResultGroup> groups = gateway.loadResults(1);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_NE(groups[0].id, groups[1].id);
    EXPECT_EQ(groups[0].toJSON(), groups[1].toJSON());
    ASSERT_EQ(groups[0].results.size(), 2u);
    EXPECT_EQ(groups[0].results[1].result_id, "gl_b");
    EXPECT_TRUE(gateway.loadResults(3).empty());
}

TEST_F(QueriesTest, LoadResultReadsOneRowOrGivesAnEmptyGroup) {
    store(1, makeGroup({{"gl_a", 1.0}}, "Config A"));
    const std::int64_t rowId = gateway.loadResults(1).at(0).id;
    const tfw::ResultGroup group = gateway.loadResult(rowId);
    EXPECT_EQ(group.id, rowId);
    EXPECT_EQ(group.configuration, "Config A");
    ASSERT_EQ(group.results.size(), 1u);

    // The table holds a single row, so an id 100 higher cannot exist. The answer is a default
    // group, not an exception.
    const tfw::ResultGroup missing = gateway.loadResult(rowId + 100);
    EXPECT_TRUE(missing.results.empty());
    EXPECT_TRUE(missing.configuration.empty());
    EXPECT_TRUE(missing.test_id.empty());
}

TEST_F(QueriesTest, MalformedStoredTextStillGivesAGroupWithItsRowId) {
    store(1, makeGroup({{"gl_a", 1.0}}));
    RawDatabase db(folder.file("results.sqlite"));
    // The text lacks its closing brace and has a number where the list of results belongs. Loading
    // must neither throw nor drop the row, so a caller can still refer to it by id.
    db.exec("UPDATE Results SET raw = '{\"configuration\": \"Kept\", \"results\": 5'");
    const std::vector<tfw::ResultGroup> groups = gateway.loadResults(1);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_GT(groups[0].id, 0);
    EXPECT_TRUE(groups[0].results.empty());
}

// Result gl_b scores 10 in session 1 and 20 in session 2, so the row of session 2 must win with
// its own configuration and id. The groups come back by result id: gl_a is first although it was
// stored last.
TEST_F(QueriesTest, BestResultsTakeTheHighestScorePerResultId) {
    store(1, makeGroup({{"gl_b", 10.0}}, "Low"));
    store(2, makeGroup({{"gl_b", 20.0}}, "High"));
    store(3, makeGroup({{"gl_a", 5.0}}, "Low"));
    const std::vector<tfw::ResultGroup> best = gateway.loadBestResults();
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].results.at(0).result_id, "gl_a");
    EXPECT_EQ(best[1].results.at(0).result_id, "gl_b");
    EXPECT_EQ(best[1].configuration, "High");
    EXPECT_EQ(best[1].id, gateway.loadResults(2).at(0).id);
}

TEST_F(QueriesTest, BestResultsOfAConfigurationMatchItsNameLiterally) {
    // Each name is a trap for a careless match: the apostrophe ends an SQL literal, % is a
    // wildcard of LIKE, backslash and double quote are escaped in JSON, and Plai is the start of
    // Plain.
    const std::vector<std::string> names = {"Plain", "Quote's", "100%", "Back\\slash", "Say \"hi\"", "Plai", ""};
    std::int64_t session = 1;
    for (const std::string& name : names) {
        // Each name gets its own result id, gl_1 to gl_7. Under a shared id the grouping would
        // merge a false match into one row and the size check would miss it.
        store(session, makeGroup({{"gl_" + std::to_string(session), static_cast<double>(session)}}, name));
        ++session;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::vector<tfw::ResultGroup> best = gateway.loadBestResultsForConfiguration(names[i]);
        ASSERT_EQ(best.size(), 1u);
        EXPECT_EQ(best[0].configuration, names[i]);
    }
    EXPECT_TRUE(gateway.loadBestResultsForConfiguration("%").empty());
    EXPECT_TRUE(gateway.loadBestResultsForConfiguration("Pla").empty());
}

TEST_F(QueriesTest, ResourceComesBackWholeOrRaisesWithItsName) {
    std::int32_t size = -1;
    const char* bytes = EmbeddedResources::find("testlist_5.0.json", &size);
    ASSERT_NE(bytes, nullptr);
    // Building the string with the size keeps zero bytes inside the resource; without it the text
    // would end at the first one.
    EXPECT_EQ(gateway.loadResource("testlist_5.0.json"), std::string(bytes, static_cast<std::size_t>(size)));

    // The lookup is exact: a leading slash, another case or an empty name is not found.
    for (const char* name : {"testlist_corporate.json", "/testlist_5.0.json", "TESTLIST_5.0.json", ""}) {
        try {
            gateway.loadResource(name);
            FAIL() << name;
        } catch (const DatabaseException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Cannot load resource: ") + name);
            EXPECT_EQ(e.code(), 0);
        }
    }
}

TEST_F(QueriesTest, TestDescriptorIsReadFromItsConfigFileOrRaisesWithTheId) {
    const tfw::Descriptor descriptor = gateway.loadTestDescriptor("gl_velmora31");
    EXPECT_EQ(descriptor.test_id, "gl_velmora31");
    try {
        gateway.loadTestDescriptor("gl_unknown");
        FAIL();
    } catch (const DatabaseException& e) {
        // The message names the requested test id, not a file name.
        EXPECT_STREQ(e.what(), "Cannot load resource: gl_unknown");
        EXPECT_EQ(e.code(), 0);
    }
}

} // namespace
