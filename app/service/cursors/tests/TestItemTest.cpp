/*
 * Checks how TestItem presents one variant of a test as a cursor row: names built from the test
 * info and the variant index, the checked and enabled states, and the list of incompatibilities.
 * The helpers build a test info and an item from it, and the tests read the columns directly or,
 * for the row id, through a ListCursor.
 */
#include "cursors/TestItem.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cursors/ListCursor.h"

namespace {

// Unless told otherwise a test has two variants, so index 0 gives the plain name, index 1 the name
// with "_off", and index 2 is already out of range.
TestInfo testInfo(const std::string& name, const std::string& prefix, const std::string& base,
                  std::vector<std::string> variants = {"", "_off"}, std::vector<std::string> requirements = {}) {
    TestInfo info;
    info.testName = name;
    info.apiPrefix = prefix;
    info.testBase = base;
    info.groupName = "group_high_level";
    info.variantPostfixes = std::move(variants);
    info.requirements = std::move(requirements);
    return info;
}

TestItem item(const TestInfo& info, std::size_t variant) {
    TestItem result;
    result.setTestInfo(info);
    result.setVariantIndex(variant);
    result.setImageFolder("/images");
    return result;
}

TEST(TestItem, NewItemIsEmptyAndUnchecked) {
    const TestItem empty;
    EXPECT_EQ(empty.getTestInfo().runOrder, -1);
    EXPECT_EQ(empty.getVariantIndex(), 0u);
    EXPECT_FALSE(empty.isChecked());
    EXPECT_TRUE(empty.isEnabled());
    EXPECT_EQ(empty.getTestId(), "");
}

TEST(TestItem, Columns) {
    TestItem row = item(testInfo("gl_velmora31", "gl_", "velmora31"), 1);
    row.setChecked(true);
    struct Case { std::int32_t column; CursorValue expected; };
    // Column 0 is left out because its value differs from row to row; the cursor test below covers
    // it. Index 12 is one past the last column and must give a null value and an empty name.
    const Case cases[] = {
        {1, CursorValue::fromText("gl_velmora31_off")},
        {2, CursorValue::fromText("/images/gl_velmora31_off.png")},
        {3, CursorValue::fromText("gl_velmora31_desc")},
        {4, CursorValue::fromText("")},
        {5, CursorValue::fromInteger(1)},
        {6, CursorValue::fromInteger(1)},
        {7, CursorValue::fromText("group_high_level")},
        {8, CursorValue::fromText("gl_velmora31")},
        {9, CursorValue::fromText("_off")},
        {10, CursorValue::fromInteger(0)},
        {11, CursorValue::fromText("gl_")},
        {12, CursorValue::null()},
    };
    // Type, integer and text are all compared, so a value that fills a field its type does not use
    // is caught as well.
    for (const Case& c : cases) {
        const CursorValue value = row.getValue(c.column);
        EXPECT_EQ(value.type, c.expected.type) << TestItem::columnName(c.column);
        EXPECT_EQ(value.integer, c.expected.integer) << TestItem::columnName(c.column);
        EXPECT_EQ(value.text, c.expected.text) << TestItem::columnName(c.column);
    }
    EXPECT_STREQ(TestItem::columnName(11), "api");
    EXPECT_STREQ(TestItem::columnName(12), "");
}

// Index 2 of two variants and index 0 of an empty list are both out of range; the postfix is then
// empty and the plain test name remains.
TEST(TestItem, VariantBeyondTheListGivesTheTestName) {
    const TestItem row = item(testInfo("gl_tess", "gl_", "tess"), 2);
    EXPECT_EQ(row.getValue(1).text, "gl_tess");
    EXPECT_EQ(row.getValue(9).text, "");
    const TestItem none = item(testInfo("gl_tess", "gl_", "tess", {}), 0);
    EXPECT_EQ(none.getTestId(), "gl_tess");
}

TEST(TestItem, NameWithoutUnderscoreHasNoApi) {
    const TestItem row = item(testInfo("smoke", "", "smoke", {""}), 0);
    EXPECT_EQ(row.getValue(11).text, "");
    EXPECT_EQ(row.getTestBase(), "smoke");
}

// Column 4 shows the last entry of the list and column 5 is 1 only while the list is empty. Adding
// "A" a second time neither repeats it nor moves it to the end.
TEST(TestItem, IncompatibilitiesKeepOrderWithoutDuplicates) {
    TestItem row = item(testInfo("gl_a", "gl_", "a"), 0);
    row.addIncompatibility("A");
    row.addIncompatibility("B");
    EXPECT_EQ(row.getValue(4).text, "B");
    EXPECT_EQ(row.getValue(5).integer, 0);
    row.addIncompatibility("A");
    EXPECT_EQ(row.getIncompatibilities(), (std::vector<std::string>{"A", "B"}));
    row.removeIncompatibility("B");
    EXPECT_EQ(row.getValue(4).text, "A");
    // The argument may refer to an element of the list being changed, so the removal must not read
    // it again once that element is gone.
    row.removeIncompatibility(row.getIncompatibilities().front());
    EXPECT_TRUE(row.getIncompatibilities().empty());
    EXPECT_EQ(row.getValue(5).integer, 1);
}

// Column 10 turns to 1 when "runalone" is among the requirements; the list is passed in ascending
// order here.
TEST(TestItem, RunaloneFromTheSortedRequirements) {
    const TestItem row = item(testInfo("gl_fangor_battery", "gl_", "fangor_battery", {""}, {"battery", "runalone"}), 0);
    EXPECT_EQ(row.getValue(10).integer, 1);
    EXPECT_TRUE(row.hasRequirement("battery"));
    EXPECT_FALSE(row.hasRequirement("tessellation"));
}

TEST(TestItem, IdIsTheRowAddressInTheCursor) {
    auto cursor = std::make_shared<ListCursor<TestItem>>();
    // Two variants of the same test share the test name, so the id must tell rows apart by
    // something else, and it must stay the same when read again.
    std::vector<TestItem> rows = {item(testInfo("gl_a", "gl_", "a"), 0), item(testInfo("gl_a", "gl_", "a"), 1)};
    cursor->setRows(rows);
    ASSERT_TRUE(cursor->moveToPosition(0));
    const std::int64_t first = cursor->getLong(0);
    EXPECT_EQ(cursor->getLong(0), first);
    ASSERT_TRUE(cursor->moveToPosition(1));
    EXPECT_NE(cursor->getLong(0), first);
    EXPECT_EQ(cursor->getColumnCount(), 12);
}

} // namespace
