// Sessions, best and session results, comparison and duel rows over stored results.

#include <stdexcept>

#include "CatalogueFixture.h"

namespace {

// Gives back a pointer into the caller's vector, or nullptr when no row has the title. It holds
// only while that vector lives unchanged, so callers keep the rows in a named variable instead of
// passing a temporary. With duplicate titles the first row wins.
const ResultItem* findRow(const std::vector<ResultItem>& rows, const std::string& title) {
    for (const ResultItem& row : rows) {
        if (row.getTitle() == title) {
            return &row;
        }
    }
    return nullptr;
}

std::vector<std::string> titles(const std::vector<ResultItem>& rows) {
    std::vector<std::string> names;
    for (const ResultItem& row : rows) {
        names.push_back(row.getTitle());
    }
    return names;
}

// Top results of velmora31 on two devices; one icon lies in folders, one has no "/".
const char* const kCompareDatabase =
    "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
    "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
    " test_base TEXT, variant TEXT, sub_type TEXT);"
    "INSERT INTO device VALUES (1, 'Alpha Phone', 'folder/sub/alpha.png', 'phone');"
    "INSERT INTO device VALUES (2, 'Beta Tab', 'beta.png', 'tablet');"
    "INSERT INTO result VALUES (11, 1, 10, 5, 'gl', 'velmora31', 'on', '');"
    "INSERT INTO result VALUES (12, 2, 6, 3, 'gl', 'velmora31', 'on', '');"
    "INSERT INTO result VALUES (13, 1, 3, 1.5, 'gl', 'velmora31', 'off', '');";

class ResultViewsTest : public CatalogueTest {
protected:
    void SetUp() override {
        loadShippedList();
        catalogue.addConfiguration(desktopConfiguration());
    }

    // The session row goes in before the group that belongs to it. A second call with the same id
    // adds a further group to the same session: the state test stores twice under 3000 and still
    // expects one entry for it.
    void store(std::int64_t sessionId, const tfw::ResultGroup& group) {
        const Session session = makeSession(sessionId, group.configuration);
        database.storeSession(session);
        database.storeResult(session, group);
    }

    // The file must be filled before it is attached. Only the comparison and duel tests call this;
    // the others run without top results.
    void attachCompareDatabase() {
        execPlain(folder.file("top.sqlite"), kCompareDatabase);
        database.attachCompareDatabase(folder.file("top.sqlite"));
    }
};

TEST_F(ResultViewsTest, WithoutStoredResultsEveryRowIsYourDevice) {
    const std::vector<ResultItem> rows = catalogue.getBestResults();
    // 52 test ids; the two GL battery tests add one result each, the DX one two.
    ASSERT_EQ(rows.size(), 56u);
    for (const ResultItem& row : rows) {
        EXPECT_EQ(row.getDeviceName(), "Your Device") << row.getTitle();
        EXPECT_TRUE(row.getResultGroup().results.empty()) << row.getTitle();
    }
    // The first two titles pin the order of the rows: a test is followed by its "_off" variant.
    // The size assertion above makes begin() + 2 valid.
    const std::vector<std::string> all = titles(rows);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 2),
              (std::vector<std::string>{"gl_5_high", "gl_5_high_off"}));
    ASSERT_NE(findRow(rows, "gl_fangor_battery_performance"), nullptr);
    // Both pointers lead into the same vector, so this checks that the lifetime row directly
    // follows the performance row of the same battery test.
    EXPECT_EQ(findRow(rows, "gl_fangor_battery_performance") + 1, findRow(rows, "gl_fangor_battery_lifetime"));
    // A session that was never stored gives no rows, whereas -1, the id of the best results entry,
    // gives the same 56 rows as getBestResults.
    EXPECT_TRUE(catalogue.getSessionResults(1000).empty());
    EXPECT_EQ(catalogue.getSessionResults(-1).size(), 56u);
}

TEST_F(ResultViewsTest, SessionsStartWithTheBestResults) {
    store(1000, makeGroup({{"gl_4", 1.0}}, "Desktop"));
    store(2000, makeGroup({{"gl_4", 2.0}}, "Desktop"));
    const std::vector<Session> sessions = catalogue.getSessions();
    // Two stored sessions plus the leading entry -1 make three. The stored ones follow with the
    // newest first, so 2000 stands before 1000 although it was stored later.
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].getId(), -1);
    EXPECT_EQ(sessions[0].getConfiguration(), "");
    EXPECT_TRUE(sessions[0].isFinished());
    EXPECT_EQ(sessions[1].getId(), 2000);
    EXPECT_EQ(sessions[2].getId(), 1000);
}

TEST_F(ResultViewsTest, SessionsCarryTheMarkOfARunThatWentWrong) {
    // Builds a group with one result and overwrites that result's status; front() is valid because
    // makeGroup is given exactly one entry.
    const auto withStatus = [](const char* test, tfw::Result::Status status) {
        tfw::ResultGroup group = makeGroup({{test, 1.0}}, "Desktop");
        group.results.front().status = status;
        return group;
    };
    store(1000, makeGroup({{"gl_4", 1.0}}, "Desktop"));
    store(2000, withStatus("gl_4", tfw::Result::FAILED));
    // Session 3000 mixes an unmarked result with a cancelled one, and session 4000 a failed one
    // with a cancelled one. Both are expected to read as cancelled, so cancellation outranks
    // failure.
    store(3000, makeGroup({{"gl_4", 1.0}}, "Desktop"));
    store(3000, withStatus("gl_velmora31", tfw::Result::CANCELLED));
    store(4000, withStatus("gl_4", tfw::Result::FAILED));
    store(4000, withStatus("gl_velmora31", tfw::Result::CANCELLED));
    // A session without any result group has a state of its own, "SessionEmpty", different from
    // the empty text of a session that went well.
    database.storeSession(makeSession(5000, "Desktop"));
    std::vector<std::pair<std::int64_t, std::string>> states;
    for (const Session& session : catalogue.getSessions()) {
        states.emplace_back(session.getId(), session.getState());
    }
    EXPECT_EQ(states, (std::vector<std::pair<std::int64_t, std::string>>{{-1, ""},
                                                                          {5000, "SessionEmpty"},
                                                                          {4000, "STATUS_CANCELLED"},
                                                                          {3000, "STATUS_CANCELLED"},
                                                                          {2000, "STATUS_FAILED"},
                                                                          {1000, ""}}));
}

TEST_F(ResultViewsTest, StoredGroupsMatchTheirRows) {
    store(1000, makeGroup({{"gl_velmora31_off", 12.0}}, "Desktop"));
    // The name given to makeGroup is no row title; only the test_id set next ties the result to
    // the row gl_4.
    tfw::ResultGroup byTestId = makeGroup({{"unlisted_result", 7.0}}, "Desktop");
    byTestId.results.front().test_id = "gl_4";
    store(1000, byTestId);

    const std::vector<ResultItem> best = catalogue.getBestResults();
    const ResultItem* off = findRow(best, "gl_velmora31_off");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->getDeviceName(), "Desktop");
    EXPECT_DOUBLE_EQ(off->getPrimaryScore(), 12.0);
    // A result for the "_off" variant must not fill the row of its sibling, which stays a
    // placeholder.
    EXPECT_EQ(findRow(best, "gl_velmora31")->getDeviceName(), "Your Device");

    const std::vector<ResultItem> session = catalogue.getSessionResults(1000);
    // gl_4 was stored second but comes first, so session rows do not follow the order of storing.
    // Rows without a result are left out here, unlike in the best results.
    EXPECT_EQ(titles(session), (std::vector<std::string>{"gl_4", "gl_velmora31_off"}));
    EXPECT_NE(session.front().getId(), 0);
}

TEST_F(ResultViewsTest, CompareRowsGetUnitsMaximumAndDeviceIcons) {
    attachCompareDatabase();
    struct Case {
        const char* name;
        double ownScore;
        double expectedMaximum;
    };
    // The highest top score for the "on" variant is 10. An own best of 12 lifts the maximum to 12,
    // while one of 8 leaves it at 10.
    const Case cases[] = {{"own best above the top raises it", 12.0, 12.0}, {"own best below keeps it", 8.0, 10.0}};
    std::int64_t session = 1000;
    for (const Case& each : cases) {
        // Without clearing, the 12 of the first case would remain the own best and the second case
        // would see a maximum of 12 instead of 10.
        database.clearResults();
        store(++session, makeGroup({{"gl_velmora31", each.ownScore}}, "Desktop"));
        const std::vector<CompareResult> rows = catalogue.getCompareResults("gl_velmora31", "", false);
        // Only results 11 and 12 qualify: result 13 belongs to the "off" variant, and the own
        // result raises the maximum without becoming a row.
        ASSERT_EQ(rows.size(), 2u) << each.name;
        for (const CompareResult& row : rows) {
            EXPECT_DOUBLE_EQ(row.getMaxScore(), each.expectedMaximum) << each.name;
            EXPECT_EQ(row.getValue(7).text, "Frames") << each.name;
            EXPECT_EQ(row.getValue(9).text, "Fps") << each.name;
        }
        // Of 'folder/sub/alpha.png' only the part from the last "/" is kept and put behind the
        // device image path.
        EXPECT_EQ(rows[0].getIcon(), "/sync/image/device/alpha.png") << each.name;
        EXPECT_EQ(rows[1].getIcon(), "/sync/image/devicebeta.png") << each.name;
    }
    // An unknown title raises an error instead of giving an empty list. ADD_FAILURE does not
    // throw, so it is reached only when the call returns normally.
    try {
        catalogue.getCompareResults("gl_nothing", "", false);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Best result \"gl_nothing\" not found.");
    }
}

TEST_F(ResultViewsTest, DuelRowsTakeOwnOrStoredScores) {
    attachCompareDatabase();
    // The failed result has the higher score, 20, so it would show up clearly if failed runs were
    // counted.
    tfw::ResultGroup failed = makeGroup({{"gl_velmora31_off", 20.0}}, "Desktop");
    failed.results.front().status = tfw::Result::FAILED;
    tfw::ResultGroup own = makeGroup({{"gl_velmora31", 12.0}}, "Desktop");
    own.results.front().gfx_result.fps = 24.5;
    own.results.front().gfx_result.frame_count = 490;
    store(1000, own);
    store(1000, failed);

    // Side A is the user's own device and side B the stored Alpha Phone results for gl. There is
    // one row per best result row, even where neither side has a score.
    const std::vector<DuelItem> rows = catalogue.getDuelResults("", "own", "gl", "Alpha Phone");
    ASSERT_EQ(rows.size(), catalogue.getBestResults().size());
    struct Case {
        const char* title;
        CursorValue scoreA;
        CursorValue scoreB;
        CursorValue fpsA;
        CursorValue fpsB;
    };
    // The rows cover three situations: both sides filled (own 12 at 24.5 fps against result 11),
    // only the stored side because the own run failed (result 13), and neither side.
    const Case cases[] = {
        {"gl_velmora31", CursorValue::fromReal(12.0), CursorValue::fromReal(10.0), CursorValue::fromReal(24.5),
         CursorValue::fromReal(5.0)},
        {"gl_velmora31_off", CursorValue::null(), CursorValue::fromReal(3.0), CursorValue::null(),
         CursorValue::fromReal(1.5)},
        {"gl_4", CursorValue::null(), CursorValue::null(), CursorValue::null(), CursorValue::null()},
    };
    for (const Case& each : cases) {
        const DuelItem* found = nullptr;
        for (const DuelItem& row : rows) {
            if (row.getValue(1).text == each.title) {
                found = &row;
            }
        }
        ASSERT_NE(found, nullptr) << each.title;
        // The type is compared along with the number so that a missing score cannot pass for a
        // real one.
        EXPECT_EQ(found->getValue(4).type, each.scoreA.type) << each.title;
        EXPECT_DOUBLE_EQ(found->getValue(4).real, each.scoreA.real) << each.title;
        EXPECT_EQ(found->getValue(5).type, each.scoreB.type) << each.title;
        EXPECT_DOUBLE_EQ(found->getValue(5).real, each.scoreB.real) << each.title;
        EXPECT_EQ(found->getValue(6).type, each.fpsA.type) << each.title;
        EXPECT_DOUBLE_EQ(found->getValue(6).real, each.fpsA.real) << each.title;
        EXPECT_EQ(found->getValue(7).type, each.fpsB.type) << each.title;
        EXPECT_DOUBLE_EQ(found->getValue(7).real, each.fpsB.real) << each.title;
    }
}

} // namespace
