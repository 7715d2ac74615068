/*
 * Checks the values that history rows hand to a cursor: a Session's title is built from its
 * millisecond id in the local time zone, and a CompareResult's test id and key are joined from
 * parts set one by one. Titles depend on the process-wide TZ variable, so tests that expect a
 * clock time hold a FixedTimeZone for as long as they call getTitle. Columns are read by index
 * through getValue and compared with the names from columnName.
 */
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "records/CompareResult.h"
#include "records/Session.h"

namespace {

// Runs the body with TZ set to a fixed zone and restores the previous setting.
class FixedTimeZone {
public:
    explicit FixedTimeZone(const char* zone) {
        const char* previous = std::getenv("TZ");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious) {
            // Copied into a string because the setenv call below may invalidate the pointer that
            // getenv returned.
            m_previous = previous;
        }
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ at once; without it a conversion may go on using
        // the old zone.
        tzset();
    }
    ~FixedTimeZone() {
        if (m_hadPrevious) {
            setenv("TZ", m_previous.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Tells an unset TZ from one set to empty text, so the destructor knows whether to restore or
    // to unset.
    bool m_hadPrevious = false;
    std::string m_previous;
};

Session session(std::int64_t id, const std::string& configuration = "") {
    Session result;
    result.setId(id);
    result.setConfiguration(configuration);
    return result;
}

// POSIX zone texts count westward, so EST5 is five hours behind UTC and JST-9 nine hours ahead.
// Milliseconds are cut toward zero: 1999 gives second 1, and -1500 gives second -1, which is
// 23:59:59 and not 23:59:58.
TEST(Session, TitleIsTheLocalStartTime) {
    struct Case { const char* zone; std::int64_t id; const char* title; };
    const Case cases[] = {
        {"UTC0", 1000, "1970-01-01 00:00:01"},
        {"UTC0", 1999, "1970-01-01 00:00:01"},
        {"UTC0", 1700000000123, "2023-11-14 22:13:20"},
        {"EST5", 1700000000123, "2023-11-14 17:13:20"},
        {"JST-9", 1000, "1970-01-01 09:00:01"},
        {"UTC0", -1500, "1969-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        FixedTimeZone zone(c.zone);
        EXPECT_EQ(session(c.id).getTitle(), c.title) << c.zone << " " << c.id;
    }
}

TEST(Session, BestResultsAndColumns) {
    FixedTimeZone zone("UTC0");
    // The id -1 selects a fixed title instead of being converted to a time.
    EXPECT_EQ(session(-1).getTitle(), "BestResults");
    EXPECT_EQ(session(1500).getTitle(), session(1000).getTitle());
    const Session row = session(1000, "GPU 0");
    EXPECT_EQ(row.getValue(0).integer, 1000);
    EXPECT_EQ(row.getValue(1).text, "1970-01-01 00:00:01");
    EXPECT_EQ(row.getValue(2).text, "GPU 0");
    EXPECT_EQ(row.getValue(3).text, "") << "a good session has no mark";
    // Index 4 is just past the last column: the value is null and the name is empty.
    EXPECT_TRUE(row.getValue(4).isNull());
    EXPECT_STREQ(Session::columnName(2), "configuration");
    EXPECT_STREQ(Session::columnName(3), "description");
    EXPECT_STREQ(Session::columnName(4), "");
}

// A variant other than "on" or empty is appended after an underscore, and the match is
// case-sensitive, so "On" is appended too. The sub type reaches the key only, the api the id only:
// "off" with "x" gives gl_scene_off and scene_off_x.
TEST(CompareResult, TestIdAndKeyFromTheirParts) {
    struct Case { const char* variant; const char* subType; const char* testId; const char* testKey; };
    const Case cases[] = {
        {"on", "", "gl_scene", "scene"},
        {"off", "", "gl_scene_off", "scene_off"},
        {"", "x", "gl_scene", "scene_x"},
        {"off", "x", "gl_scene_off", "scene_off_x"},
        {"On", "", "gl_scene_On", "scene_On"},
    };
    for (const Case& c : cases) {
        CompareResult row;
        row.setApi("gl");
        row.setTestBase("scene");
        row.setVariant(c.variant);
        row.setSubType(c.subType);
        EXPECT_EQ(row.getTestId(), c.testId) << c.variant << "/" << c.subType;
        EXPECT_EQ(row.getTestKey(), c.testKey) << c.variant << "/" << c.subType;
        EXPECT_EQ(row.getValue(4).text, c.testId);
    }
}

TEST(CompareResult, Columns) {
    CompareResult row;
    row.setId(7);
    row.setTitle("Device A");
    row.setIcon("a.png");
    row.setApi("vulkan");
    row.setTestBase("5_high");
    row.setMaxScore(200.0);
    row.setPrimaryScore(150.5);
    row.setPrimaryUnit("frames");
    row.setSecondaryScore(60.0);
    row.setSecondaryUnit("Fps");
    const char* const names[] = {"_id", "title", "icon", "api", "testId", "maxScore", "primaryScore", "primaryUnit", "secondaryScore", "secondaryUnit"};
    // The loop is bounded by kColumnCount, so names needs an entry for each column.
    for (int column = 0; column < CompareResult::kColumnCount; ++column) {
        EXPECT_STREQ(CompareResult::columnName(column), names[column]);
    }
    EXPECT_EQ(row.getValue(0).integer, 7);
    EXPECT_EQ(row.getValue(1).text, "Device A");
    EXPECT_EQ(row.getValue(2).text, "a.png");
    EXPECT_EQ(row.getValue(3).text, "vulkan");
    EXPECT_EQ(row.getValue(4).text, "vulkan_5_high");
    EXPECT_EQ(row.getValue(5).type, CursorValue::TYPE_REAL);
    EXPECT_EQ(row.getValue(5).real, 200.0);
    EXPECT_EQ(row.getValue(6).real, 150.5);
    EXPECT_EQ(row.getValue(7).text, "frames");
    EXPECT_EQ(row.getValue(8).real, 60.0);
    EXPECT_EQ(row.getValue(9).text, "Fps");
    EXPECT_TRUE(row.getValue(10).isNull());
}

} // namespace
