/*
 * Runs WmiQuery against a fixture tree and checks its console output, its rows and the thread's
 * initialisation, then checks the readers that turn row properties into plain values. A query
 * reports while it is being constructed, hands out rows through nextRow until null, and gives its
 * initialisation back on destruction. The tests therefore put queries in inner scopes and look at
 * isInitialized after them.
 */
#include "systeminfo/wmi_query.h"

#include <gtest/gtest.h>

#include "wmi/testing/fixture_tree.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct OpenCase {
    const char* name;
    bool systemPresent;
    const char* nameSpace;
    const char* query;
    // The complete console text expected, so an extra or absent line fails the case too.
    const char* output;
    bool failed;
};

TEST(WmiQuery, OpeningWritesOneLinePerStepAndFailuresYieldNoRows)
{
    const OpenCase cases[] = {
        {"no system to describe", false, "ROOT\\CIMV2", "SELECT * FROM Win32_Processor",
            "Failed to create IWbemLocator object. Err code = 0x80040154\n", true},
        {"unknown namespace", true, "ROOT\\NOWHERE", "SELECT * FROM Win32_Processor",
            "Could not connect. Error code = 0x8004100e\n", true},
        {"malformed query", true, "ROOT\\CIMV2", "SELECT * Win32_Processor",
            "Connected to WMI namespace\nQuery failed. Error code = 0x80041017\n", true},
        {"no matching instances", true, "ROOT\\CIMV2",
            "select Description from Win32_PnPEntity where Description like '%Webcam%'",
            "Connected to WMI namespace\n", false},
    };
    for (const auto& c : cases) {
        wmi::test::FixtureTree tree;
        wmi::Sources sources = tree.sources();
        // Points the sources at a directory that is not in the fixture, which makes the very first
        // step fail.
        if (!c.systemPresent)
            sources.root /= "absent";
        // Capturing has to begin before the constructor, because the messages are written there.
        CaptureStdout();
        {
            sysinf::WmiQuery query(sources, c.nameSpace, c.query);
            EXPECT_EQ(query.status() < 0, c.failed) << c.name;
            EXPECT_EQ(query.nextRow(), nullptr) << c.name;
            // Asking again after null must give null again, after a failure as well as at the end
            // of the rows.
            EXPECT_EQ(query.nextRow(), nullptr) << c.name;
        }
        EXPECT_EQ(GetCapturedStdout(), c.output) << c.name;
        EXPECT_FALSE(wmi::isInitialized()) << c.name;
    }
}

TEST(WmiQuery, NestedQueriesBalanceTheThreadsInitialisation)
{
    wmi::test::FixtureTree tree;
    // Two processor blocks, the second with its own physical id, give the two rows counted below.
    tree.write("proc/cpuinfo", "processor : 0\nmodel name : A\n\nprocessor : 1\nmodel name : A\nphysical id : 1\n");
    CaptureStdout();
    {
        sysinf::WmiQuery outer(tree.sources(), "ROOT\\CIMV2", "SELECT Name FROM Win32_Processor");
        int rows = 0;
        while (const wmi::Object* row = outer.nextRow()) {
            // Built and destroyed in each pass while the outer query is open; its clean-up must
            // leave the outer row readable.
            sysinf::WmiQuery inner(tree.sources(), "ROOT\\CIMV2", "SELECT * FROM Win32_Processor");
            EXPECT_NE(inner.nextRow(), nullptr);
            EXPECT_TRUE(row->has("Name"));
            ++rows;
        }
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(outer.status(), wmi::WBEM_S_FALSE);
        EXPECT_TRUE(wmi::isInitialized());
    }
    // Ends the capture; the text itself is of no interest here.
    GetCapturedStdout();
    EXPECT_FALSE(wmi::isInitialized());
}

TEST(WmiReaders, PropertiesLeaveOutSystemNullArrayAndTwoNamedOnes)
{
    wmi::Object row;
    row.set("__CLASS", wmi::Variant::string("Win32_Thing"));
    row.set("Name", wmi::Variant::string("thing"));
    row.set("Nothing", wmi::Variant::null());
    row.set("List", wmi::Variant::int32Array({1, 2}));
    row.set("SystemName", wmi::Variant::string("host"));
    row.set("AdapterRAM", wmi::Variant::uint32(1024));
    // True is expected as "-1", the value of VARIANT_TRUE, and false as "0".
    row.set("Present", wmi::Variant::boolean(true));
    row.set("Absent", wmi::Variant::boolean(false));
    row.set("Count", wmi::Variant::uint32(7));
    // Besides the system, null and array entries, SystemName and AdapterRAM are dropped by name.
    const std::map<std::string, std::string> expected{
        {"Absent", "0"}, {"Count", "7"}, {"Name", "thing"}, {"Present", "-1"}};
    EXPECT_EQ(sysinf::readWmiProperties(row), expected);
}

TEST(WmiReaders, TypedReadersTestTheType)
{
    wmi::Object row;
    row.set("Text", wmi::Variant::string("12000"));
    row.set("Word", wmi::Variant::string("volts"));
    row.set("Small", wmi::Variant::int32(5));
    row.set("Big", wmi::Variant::uint64(1ull << 40));
    row.set("Unsigned", wmi::Variant::uint32(6));

    int64_t number = -1;
    EXPECT_TRUE(sysinf::readWmiNumber(row, "Text", number));
    EXPECT_EQ(number, 12000);
    // Text without digits still counts as read and yields 0, so the return value tells about the
    // type and not about the content.
    EXPECT_TRUE(sysinf::readWmiNumber(row, "Word", number));
    EXPECT_EQ(number, 0);
    // Set back to -1 to show that a refused or absent property leaves the output alone.
    number = -1;
    EXPECT_FALSE(sysinf::readWmiNumber(row, "Small", number));
    EXPECT_FALSE(sysinf::readWmiNumber(row, "Missing", number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(sysinf::readWmiNumber(row, "Big", number));
    EXPECT_EQ(number, 1ll << 40);

    std::string text = "kept";
    EXPECT_FALSE(sysinf::readWmiString(row, "Small", text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(sysinf::readWmiString(row, "Word", text));
    EXPECT_EQ(text, "volts");

    uint32_t value = 9;
    // A signed 5 would fit, yet the reader goes by the stored type and refuses it.
    EXPECT_FALSE(sysinf::readWmiUint32(row, "Small", value));
    EXPECT_EQ(value, 9u);
    EXPECT_TRUE(sysinf::readWmiUint32(row, "Unsigned", value));
    EXPECT_EQ(value, 6u);
}

} // namespace
