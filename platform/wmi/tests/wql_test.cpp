/*
 * Tests the query language in three layers: parsing text into a class name, a property list and a
 * condition, the LIKE matcher alone, and a parsed condition applied to objects. A parsed condition
 * is a list of OR groups, each a list of comparisons that must all hold. Malformed text yields no
 * query instead of a partial one.
 */
#include "wql.h"

#include <gtest/gtest.h>

namespace {

using wmi::Object;
using wmi::Variant;

TEST(WqlParse, AcceptsTheQueriesOfTheCollector)
{
    // Entries 0 and 5 are parsed again below by index, so keep their positions when adding
    // queries.
    const char* queries[] = {
        "SELECT Manufacturer, Model, SystemType FROM Win32_ComputerSystem",
        "select * from WmiMonitorID",
        "SELECT * FROM Win32_Processor",
        "select Description from Win32_PnPEntity where Description like '%Webcam%' or Description like '%USB Video%'",
        "select *  from Win32_NetworkAdapter where NetConnectionID like '%Wireless%' or Description like '%Wireless%'",
        "SELECT Name, BatteryStatus FROM Win32_PortableBattery WHERE Name = \"a \\\"b\\\" \\\\c\"",
    };
    for (const char* text : queries)
        EXPECT_TRUE(wmi::wql::parse(text).has_value()) << text;

    const auto q = wmi::wql::parse(queries[0]);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->className, "Win32_ComputerSystem");
    EXPECT_EQ(q->properties, (std::vector<std::string>{"Manufacturer", "Model", "SystemType"}));
    const auto escaped = wmi::wql::parse(queries[5]);
    ASSERT_TRUE(escaped);
    ASSERT_EQ(escaped->where.size(), 1u);
    // With the C++ escapes removed, the query holds "a \"b\" \\c". The parser strips the outer
    // quotes and turns each backslash pair into one character, giving a "b" \c.
    EXPECT_EQ(escaped->where[0][0].value, "a \"b\" \\c");
}

TEST(WqlParse, RejectsMalformedQueries)
{
    // Covers missing parts, an unclosed string and text left over after a complete query. The last
    // one matters because a parser that stopped early would accept it.
    const char* queries[] = {
        "",
        "SELECT FROM Win32_Processor",
        "SELECT * Win32_Processor",
        "SELECT * FROM",
        "SELECT * FROM Win32_Processor WHERE",
        "SELECT * FROM Win32_Processor WHERE Name like",
        "SELECT * FROM Win32_Processor WHERE Name = 'open",
        "SELECT * FROM Win32_Processor trailing",
        "SELECT *; DROP FROM x",
    };
    for (const char* text : queries)
        EXPECT_FALSE(wmi::wql::parse(text).has_value()) << text;
}

TEST(WqlLike, WildcardsAndCase)
{
    struct Case { const char* text; const char* pattern; bool match; };
    // A % takes any run of characters, including none, so "Webcam" matches "%Webcam%". An _ takes
    // exactly one, so "a_c" fits "abc" but not "abbc". The pattern must cover the whole text. In
    // "aXbXc" the final c is reached with the second % taking "bX".
    const Case cases[] = {
        {"HD Webcam C270", "%Webcam%", true},
        {"hd webcam", "%WEBCAM%", true},
        {"Webcam", "%Webcam%", true},
        {"USB2.0 Camera", "%Webcam%", false},
        {"USB Video Device", "%USB Video%", true},
        {"abc", "a_c", true},
        {"abbc", "a_c", false},
        {"", "%", true},
        {"x", "", false},
        {"aXbXc", "%X%c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wmi::wql::like(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(WqlMatch, OrOfAndsOverPropertyTexts)
{
    // AND binds tighter than OR, so this is (Description and Index) or NetConnectionID.
    const auto q = wmi::wql::parse(
        "select * from X where Description like '%Wireless%' and Index = 2 or NetConnectionID like '%Wireless%'");
    ASSERT_TRUE(q);
    Object a;
    a.set("Description", Variant::string("Wireless adapter"));
    a.set("Index", Variant::uint32(2));
    Object b = a;
    // Setting an existing property replaces its value. Index 3 now fails the first group, and the
    // missing NetConnectionID fails the second.
    b.set("Index", Variant::uint32(3));
    Object c;
    c.set("NetConnectionID", Variant::string("Wireless Network Connection"));
    Object d;
    // A null has no text to compare, so even a LIKE condition on it is false.
    d.set("NetConnectionID", Variant::null());
    EXPECT_TRUE(q->matches(a));
    EXPECT_FALSE(q->matches(b));
    EXPECT_TRUE(q->matches(c));
    EXPECT_FALSE(q->matches(d));
}

} // namespace
