/*
 * Checks how ResultItem and DuelItem turn a stored test result into the texts, units and numbers
 * that a row hands out by column index. The helpers build one fixed battery test with two kinds of
 * result and wrap the given results in a group; the tests then read the finished item back through
 * its getters and getValue(). DuelItem is built from a ResultItem, so its test also depends on the
 * names and units checked for that class. Each test builds its own items and shares no state with
 * the others.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "cursors/DuelItem.h"
#include "records/ResultItem.h"

namespace {

// Each entry of `results` pairs a name suffix with a unit, and the result index picks the pair: 0
// gives "_performance" and "frames", 1 gives "_lifetime" and "min".
TestInfo batteryInfo() {
    TestInfo info;
    info.testName = "gl_fangor_battery";
    info.apiPrefix = "gl_";
    info.testBase = "fangor_battery";
    info.groupName = "group_battery";
    info.variantPostfixes = {""};
    info.results = {{"_performance", "frames"}, {"_lifetime", "min"}};
    return info;
}

// The default rate of -1 means that there is no frame rate; 0 counts as a rate and is still shown,
// as "(0 Fps)".
tfw::Result result(tfw::Result::Status status, double score = 0.0, double fps = -1.0, const std::string& error = "") {
    tfw::Result row;
    row.status = status;
    row.score = score;
    row.gfx_result.fps = fps;
    row.error_string = error;
    return row;
}

tfw::Result heldToRefreshRate(tfw::Result row) {
    row.gfx_result.is_vsync_limited = true;
    return row;
}

// The result index is left at its default, so rows made here use the "_performance" entry until a
// test calls setResultIndex(). The group id 17 is the value expected later from getId() and from
// column 0.
ResultItem item(std::vector<tfw::Result> results, const std::string& configuration = "", std::vector<std::string> flags = {}) {
    tfw::ResultGroup group;
    group.id = 17;
    group.results = std::move(results);
    group.configuration = configuration;
    group.flags = std::move(flags);
    ResultItem row;
    row.setTestInfo(batteryInfo());
    row.setResultGroup(group);
    row.setImageFolder("/img");
    row.setDeviceName("Device X");
    return row;
}

TEST(ResultItem, WithoutAStoredResult) {
    const ResultItem row = item({});
    EXPECT_EQ(row.getStatus(), 0);
    EXPECT_EQ(row.getMajorText(), "Results_NA");
    EXPECT_EQ(row.getMinorText(), "");
    EXPECT_EQ(row.getErrorText(), "Results_NA");
    EXPECT_EQ(row.getPrimaryScore(), 0.0);
    EXPECT_EQ(row.getSecondaryScore(), 0.0);
    // The score column keeps its real type even when the group holds no result, so it does not
    // turn into a null.
    EXPECT_EQ(row.getValue(11).type, CursorValue::TYPE_REAL);

    const ResultItem fresh;
    EXPECT_EQ(fresh.getTestInfo().runOrder, -1);
    EXPECT_EQ(fresh.getId(), 0);
    EXPECT_EQ(fresh.getMajorText(), "Results_NA");
}

TEST(ResultItem, TextsByStatus) {
    struct Case { const char* name; ResultItem row; std::int64_t status; const char* major; const char* minor; };
    // Both FAILED and INCOMPATIBLE map to status 2. Scores print with six significant digits, so
    // 1234.5678 becomes "1234.57" and 1234567 becomes "1.23457e+06". The configuration "X" appears
    // for OK rows only, on a line of its own after the rate if there is one. An error text equal
    // to "Results_NA" counts as no text and leaves the minor text empty.
    const Case cases[] = {
        {"failed", item({result(tfw::Result::FAILED, 0, -1, "SHADER_ERROR")}), 2, "STATUS_FAILED", "SHADER_ERROR"},
        {"failed without text", item({result(tfw::Result::FAILED, 0, -1, "Results_NA")}), 2, "STATUS_FAILED", ""},
        {"incompatible", item({result(tfw::Result::INCOMPATIBLE, 0, -1, "NO_API")}, "X"), 2, "STATUS_FAILED", "NO_API"},
        {"cancelled", item({result(tfw::Result::CANCELLED, 5, 30)}, "X"), 3, "STATUS_CANCELLED", ""},
        {"ok with fps and configuration", item({result(tfw::Result::OK, 1234.5678, 59.94)}, "X"), 1, "1234.57 frames", "(59.94 Fps)\nX"},
        {"ok held to the refresh rate", item({heldToRefreshRate(result(tfw::Result::OK, 1234.5678, 59.94))}, "", {"VSYNC_MAXED"}), 1, "1234.57 frames*", "(59.94 Fps)"},
        {"ok not held, with its vsync flag", item({result(tfw::Result::OK, 1234.5678, 59.94)}, "", {"VSYNC_LIMITED"}), 1, "1234.57 frames", "(59.94 Fps)"},
        {"ok large score", item({result(tfw::Result::OK, 1234567, 0)}), 1, "1.23457e+06 frames", "(0 Fps)"},
        {"ok without fps", item({result(tfw::Result::OK, 10, -1)}, "X"), 1, "10 frames", "X"},
        {"ok with nothing", item({result(tfw::Result::OK, 10, -1)}), 1, "10 frames", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.row.getStatus(), c.status) << c.name;
        EXPECT_EQ(c.row.getMajorText(), c.major) << c.name;
        EXPECT_EQ(c.row.getMinorText(), c.minor) << c.name;
        // Columns 3 and 4 must carry the same texts as the two getters, whatever the status.
        EXPECT_EQ(c.row.getValue(3).text, c.major) << c.name;
        EXPECT_EQ(c.row.getValue(4).text, c.minor) << c.name;
    }
}

// The index selects the suffix, the unit and the stored result together, while the test id and the
// description in column 2 stay those of the whole test.
TEST(ResultItem, NamesFromTheResultIndex) {
    ResultItem row = item({result(tfw::Result::OK, 300, 60), result(tfw::Result::OK, 95, -1)});
    row.setResultIndex(1);
    EXPECT_EQ(row.getTitle(), "gl_fangor_battery_lifetime");
    EXPECT_EQ(row.getTestId(), "gl_fangor_battery");
    EXPECT_EQ(row.getIcon(), "/img/gl_fangor_battery_lifetime.png");
    EXPECT_EQ(row.getPrimaryUnit(), "min");
    EXPECT_EQ(row.getPrimaryScore(), 95.0);
    EXPECT_EQ(row.getValue(8).text, "gl_fangor_battery_lifetime");
    EXPECT_EQ(row.getValue(2).text, "gl_fangor_battery_desc");

    // Index 2 is past the two named results and the two stored ones, so the title falls back to
    // the bare test name, the unit is empty and the status is 0 as for a missing result.
    row.setResultIndex(2);
    EXPECT_EQ(row.getTitle(), "gl_fangor_battery");
    EXPECT_EQ(row.getPrimaryUnit(), "");
    EXPECT_EQ(row.getStatus(), 0);
}

TEST(ResultItem, Columns) {
    ResultItem row = item({result(tfw::Result::OK, 1234.5678, 59.94)}, "X");
    row.setResultIndex(0);
    EXPECT_EQ(row.getValue(0).integer, 17);
    EXPECT_EQ(row.getValue(1).text, "gl_fangor_battery_performance");
    EXPECT_EQ(row.getValue(5).text, "/img/gl_fangor_battery_performance.png");
    EXPECT_EQ(row.getValue(6).text, "gl_fangor_battery");
    EXPECT_EQ(row.getValue(7).text, "group_battery");
    EXPECT_EQ(row.getValue(9).text, "");
    EXPECT_EQ(row.getValue(10).integer, 1);
    // Exact comparison works because columns 11 and 13 pass the stored doubles on unrounded; only
    // the texts are shortened.
    EXPECT_EQ(row.getValue(11).real, 1234.5678);
    EXPECT_EQ(row.getValue(12).text, "frames");
    EXPECT_EQ(row.getValue(13).real, 59.94);
    EXPECT_EQ(row.getValue(14).text, "Fps");
    EXPECT_EQ(row.getValue(15).text, "Device X");
    EXPECT_TRUE(row.getValue(16).isNull());
    EXPECT_STREQ(ResultItem::columnName(15), "deviceName");
}

// The argument may be the very group the row holds, so the setter must not clear its member before
// it has read the argument.
TEST(ResultItem, SettingItsOwnGroupKeepsIt) {
    ResultItem row = item({result(tfw::Result::OK, 1, 1)});
    row.setResultGroup(row.getResultGroup());
    EXPECT_EQ(row.getResultGroup().results.size(), 1u);
    EXPECT_EQ(row.getId(), 17);
}

TEST(DuelItem, TakesTheResultRowAndNullsMissingScores) {
    ResultItem source = item({result(tfw::Result::OK, 1, 1)});
    struct Case { double scoreA; double scoreB; bool nullA; bool nullB; };
    // A negative score and NaN both become null, while 0 is a valid score and must stay a real
    // value.
    const Case cases[] = {{-1, 0, true, false}, {12.5, -1, false, true}, {std::nan(""), 3, true, false}};
    for (const Case& c : cases) {
        const DuelItem duel(source, c.scoreA, c.scoreB);
        EXPECT_EQ(duel.getValue(4).isNull(), c.nullA) << c.scoreA;
        EXPECT_EQ(duel.getValue(5).isNull(), c.nullB) << c.scoreB;
        if (!c.nullB) {
            EXPECT_EQ(duel.getValue(5).type, CursorValue::TYPE_REAL);
            EXPECT_EQ(duel.getValue(5).real, c.scoreB);
        }
    }
    const DuelItem duel(source, 1, 2);
    EXPECT_EQ(duel.getValue(0).integer, 17);
    EXPECT_EQ(duel.getValue(1).text, "gl_fangor_battery_performance");
    EXPECT_EQ(duel.getValue(2).text, "/img/gl_fangor_battery_performance.png");
    EXPECT_EQ(duel.getValue(3).text, "frames");
    EXPECT_TRUE(duel.getValue(6).isNull()) << "no frame rate given";
    EXPECT_TRUE(duel.getValue(8).isNull());
    EXPECT_STREQ(DuelItem::columnName(5), "scoreB");

    // Here each side is a pair of score and frame rate. The rate of -1 makes column 7 null without
    // touching the score next to it.
    const DuelItem withRates(source, {1000, 60.1}, {2500, -1});
    EXPECT_EQ(withRates.getValue(4).real, 1000);
    EXPECT_EQ(withRates.getValue(6).real, 60.1);
    EXPECT_TRUE(withRates.getValue(7).isNull());
    EXPECT_STREQ(DuelItem::columnName(6), "fpsA");
    EXPECT_STREQ(DuelItem::columnName(7), "fpsB");
}

} // namespace
