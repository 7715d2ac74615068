// The compare and duel queries over an attached compare database of top results.

#include <gtest/gtest.h>

#include "CompareRows.h"
#include "DatabaseFixture.h"
#include "database/DataGateway.h"
#include "database/DatabaseException.h"

namespace {

// Top results of two tests; device 5 has no name, device 3 no form factor.
const char* const kCompareFixture =
    "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
    "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
    " test_base TEXT, variant TEXT, sub_type TEXT);"
    "INSERT INTO device VALUES (1, 'Alpha Phone', 'alpha.png', 'phone');"
    "INSERT INTO device VALUES (2, 'Beta Desktop', 'beta.png', 'desktop');"
    "INSERT INTO device VALUES (3, 'Gamma_Tab', 'gamma.png', NULL);"
    "INSERT INTO device VALUES (4, 'Delta''s 100% Box', NULL, 'tablet');"
    "INSERT INTO device VALUES (5, NULL, 'nameless.png', 'phone');"
    "INSERT INTO result VALUES (11, 1, 100, 50, 'gl', 'scene', 'on', '');"
    "INSERT INTO result VALUES (12, 2, 300, 150, 'gl', 'scene', 'on', '');"
    "INSERT INTO result VALUES (13, 3, 200, 100, 'vulkan', 'scene', 'on', '');"
    "INSERT INTO result VALUES (14, 4, 150, 75, 'gl', 'scene', 'on', '');"
    "INSERT INTO result VALUES (15, 5, 400, 200, 'gl', 'scene', 'on', '');"
    "INSERT INTO result VALUES (21, 1, 7, 3.5, 'gl', 'scene', 'off', 'x');"
    "INSERT INTO result VALUES (22, 2, 9, 4.5, 'gl', 'scene', 'off', 'x');";

// Builds the query input: a test base, one variant postfix and one result postfix. The API prefix
// is fixed to gl_, yet the vulkan row of Gamma_Tab is expected among the results, so the prefix
// does not narrow the compare query.
ResultItem makeRow(const std::string& testBase, const std::string& variantPostfix, const std::string& resultPostfix) {
    TestInfo info;
    info.testName = "gl_" + testBase;
    info.testBase = testBase;
    info.apiPrefix = "gl_";
    info.variantPostfixes = {variantPostfix};
    info.results = {ResultInfo{resultPostfix, "frames"}};
    ResultItem row;
    row.setTestInfo(info);
    return row;
}

// Column 1 of a compare row is the device name, which identifies a row in these tests.
std::string title(const CompareResult& row) {
    return row.getValue(1).text;
}

std::vector<std::string> titles(const std::vector<CompareResult>& rows) {
    std::vector<std::string> names;
    for (const CompareResult& row : rows) {
        names.push_back(title(row));
    }
    return names;
}

class CompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary connection closes at the end of this statement, so the file is complete
        // before the gateway attaches it.
        RawDatabase(folder.file("top-results.sqlite")).exec(kCompareFixture);
        gateway.open(folder.path());
        gateway.attachCompareDatabase(folder.file("top-results.sqlite"));
    }

    // Declared before the gateway and so destroyed after it: the folder still exists while the
    // gateway is torn down.
    TemporaryFolder folder;
    DataGateway gateway;
};

// Rows 11 to 15 share base scene, variant on and the empty sub type. Without the nameless device
// their scores are 300, 200, 150 and 100, which gives the expected order; rows 21 and 22 belong to
// variant off and stay out.
TEST_F(CompareTest, RowsComeHighestFirstWithTheBestScoreOfAllDevices) {
    const std::vector<CompareResult> rows = gateway.loadCompareResults(makeRow("scene", "", ""), "", false);
    // The device without a name is not matched by the name filter, but its score is the maximum.
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"Beta Desktop", "Gamma_Tab", "Delta's 100% Box", "Alpha Phone"}));
    for (const CompareResult& row : rows) {
        EXPECT_DOUBLE_EQ(row.getMaxScore(), 400.0);
    }
    const CompareResult& first = rows.at(0);
    // Column 0 is the result's own id, not the device's: row 12 belongs to device 2.
    EXPECT_EQ(first.getValue(0).integer, 12);
    EXPECT_EQ(first.getIcon(), "beta.png");
    EXPECT_DOUBLE_EQ(first.getPrimaryScore(), 300.0);
    EXPECT_DOUBLE_EQ(first.getValue(8).real, 150.0);
    EXPECT_EQ(first.getValue(3).text, "gl");
    // Variant "on" is kept as the empty variant.
    EXPECT_EQ(first.getTestId(), "gl_scene");
    // The key leaves out the API prefix that the test id carries.
    EXPECT_EQ(first.getTestKey(), "scene");
    // Index 2 is the device whose image is NULL; it reads as the empty text.
    EXPECT_EQ(rows.at(2).getIcon(), "");
}

// The filter text may match anywhere in the name. Taken literally, "%" would match just the one
// name with a percent sign; as a wildcard it gives the four named devices. The filter with a quote
// shows that such text does not break the query.
TEST_F(CompareTest, NameFilterIsACaseInsensitiveLikeWithWildcards) {
    struct Case {
        const char* filter;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"ALPHA", {"Alpha Phone"}},
        {"a_t", {"Gamma_Tab"}},
        {"%", {"Beta Desktop", "Gamma_Tab", "Delta's 100% Box", "Alpha Phone"}},
        {"a p", {"Alpha Phone"}},
        {"'s 100", {"Delta's 100% Box"}},
        {"no such device", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::vector<CompareResult> rows = gateway.loadCompareResults(makeRow("scene", "", ""), c.filter, false);
        EXPECT_EQ(titles(rows), c.titles);
        for (const CompareResult& row : rows) {
            // The filter narrows the rows but not the maximum, which stays the 400 of the nameless
            // device.
            EXPECT_DOUBLE_EQ(row.getMaxScore(), 400.0);
        }
    }
}

// In SQL a comparison with NULL is not true, so Gamma_Tab, without a form factor, goes together
// with Beta Desktop. The nameless phone still sets the maximum of 400.
TEST_F(CompareTest, HidingDesktopsAlsoDropsDevicesWithoutFormFactor) {
    const std::vector<CompareResult> rows = gateway.loadCompareResults(makeRow("scene", "", ""), "", true);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"Delta's 100% Box", "Alpha Phone"}));
    for (const CompareResult& row : rows) {
        EXPECT_DOUBLE_EQ(row.getMaxScore(), 400.0);
    }
    // With the 400 gone the maximum falls to 150, not to Beta Desktop's 300: hidden desktops do
    // not count towards it. The gateway sees the deletion although another connection made it.
    RawDatabase(folder.file("top-results.sqlite")).exec("DELETE FROM result WHERE _id = 15");
    EXPECT_DOUBLE_EQ(gateway.loadCompareResults(makeRow("scene", "", ""), "", true).at(0).getMaxScore(), 150.0);
}

TEST_F(CompareTest, RowPostfixesSelectVariantAndSubType) {
    struct Case {
        const char* testBase;
        const char* variantPostfix;
        const char* resultPostfix;
        std::size_t rowCount;
    };
    // One underscore at either end is dropped from the base and the result postfix, so "_scene_"
    // with "x_" still finds rows 21 and 22. The postfix "_wqhd" names no stored variant and gives
    // the four named rows of variant on. The sub type must match too: "_off" with an empty result
    // postfix finds nothing.
    const Case cases[] = {
        {"scene", "_off", "_x", 2},   {"_scene_", "_off", "x_", 2}, {"scene", "_off", "", 0},
        {"scene", "_wqhd", "", 4},    {"scene", "off", "_x", 0},    {"scene", "", "_x", 0},
        {"other", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.testBase) + c.variantPostfix + c.resultPostfix);
        const auto rows = gateway.loadCompareResults(makeRow(c.testBase, c.variantPostfix, c.resultPostfix), "", false);
        EXPECT_EQ(rows.size(), c.rowCount);
    }
    // Rows 22 and 21 come back in that order, with 9 as the maximum of both. The sub type x
    // appears in the test key but not in the test id.
    const auto off = gateway.loadCompareResults(makeRow("scene", "_off", "_x"), "", false);
    EXPECT_EQ(off.at(0).getTestId(), "gl_scene_off");
    EXPECT_EQ(off.at(0).getTestKey(), "scene_off_x");
    EXPECT_DOUBLE_EQ(off.at(1).getMaxScore(), 9.0);
}

// Alpha Phone has two gl results, 11 and 21, and both come back: a duel is not limited to one
// variant or sub type.
TEST_F(CompareTest, DuelRowsMatchApiAndNameExactly) {
    const std::vector<CompareResult> rows = gateway.loadDuelResults("gl", "Alpha Phone");
    ASSERT_EQ(rows.size(), 2u);
    for (const CompareResult& row : rows) {
        EXPECT_EQ(title(row), "Alpha Phone");
        // A duel row's maximum is its own score, 100 or 7 here, not the best among devices.
        EXPECT_DOUBLE_EQ(row.getMaxScore(), row.getPrimaryScore());
    }
    // Unlike the compare filter, the name must agree in case and in full.
    EXPECT_TRUE(gateway.loadDuelResults("gl", "alpha phone").empty());
    EXPECT_TRUE(gateway.loadDuelResults("gl", "Alpha").empty());
    EXPECT_TRUE(gateway.loadDuelResults("vulkan", "Alpha Phone").empty());
    EXPECT_EQ(gateway.loadDuelResults("vulkan", "Gamma_Tab").size(), 1u);
}

TEST_F(CompareTest, AttachingTwiceFails) {
    try {
        // SetUp has already attached this file, so this is the second attach.
        gateway.attachCompareDatabase(folder.file("top-results.sqlite"));
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
    }
}

// Without an attached file the connection does not know the compare tables, and SQLite reports
// that as SQLITE_ERROR when the query is prepared.
TEST(CompareWithoutAttachmentTest, QueriesFailAtPrepare) {
    TemporaryFolder folder;
    DataGateway gateway;
    gateway.open(folder.path());
    try {
        gateway.loadCompareResults(makeRow("scene", "", ""), "", false);
        FAIL();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
    }
    EXPECT_THROW(gateway.loadDuelResults("gl", "Alpha Phone"), DatabaseException);
}

// Attaching a path with no file behind it is accepted, and the queries then return no rows. That
// differs from not attaching at all, where they raise.
TEST(CompareWithoutAttachmentTest, AMissingCompareFileHoldsNoTopResults) {
    TemporaryFolder folder;
    DataGateway gateway;
    gateway.open(folder.path());
    gateway.attachCompareDatabase(folder.file("top-results.sqlite"));
    EXPECT_TRUE(gateway.loadCompareResults(makeRow("scene", "", ""), "", false).empty());
    EXPECT_TRUE(gateway.loadDuelResults("gl", "Alpha Phone").empty());
}

// At most one underscore goes from either end, so "__scene__" keeps one on both sides. In "_" the
// same character is first and last, and must not be counted twice.
TEST(TrimUnderscoresTest, RemovesOneAtEachEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"_scene_", "scene"}, {"__scene__", "_scene_"}, {"_", ""},       {"__", ""},
        {"scene", "scene"},   {"_scene", "scene"},      {"scene_", "scene"}, {"", ""},
        {"a_b", "a_b"},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trimUnderscores(text), trimmed) << text;
    }
}

} // namespace
