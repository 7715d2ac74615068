/*
 * Exercises the WMI layer from the outside: initialise, create a locator, connect to a namespace,
 * run a query and step through its rows. The fixture-based tests read a fixture tree instead of
 * the host, so a test can write the files its query will read. Both status codes and output
 * pointers are checked, since a failed call must leave no usable object behind. The text form of
 * variants is tested on its own and needs no initialisation.
 */
#include "wmi/wmi.h"

#include <gtest/gtest.h>

#include "wmi/testing/fixture_tree.h"

namespace {

using namespace wmi;

// Brackets each test in one initialize and uninitialize pair, because creating a locator fails
// without it. The tree is a member, so every test starts with its own.
class Initialized : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize(), WBEM_S_NO_ERROR); }
    void TearDown() override { uninitialize(); }

    // The checks here are EXPECT and not ASSERT because ASSERT can only be used in a function that
    // returns void. The locator is destroyed on return, so the services object has to work without
    // it.
    std::unique_ptr<Services> connect(const std::string& nameSpace = "ROOT\\CIMV2")
    {
        std::unique_ptr<Locator> locator;
        EXPECT_EQ(Locator::create(tree.sources(), locator), WBEM_S_NO_ERROR);
        std::unique_ptr<Services> services;
        EXPECT_EQ(locator->connectServer(nameSpace, services), WBEM_S_NO_ERROR);
        return services;
    }

    test::FixtureTree tree;
};

TEST(WmiInitialization, NestsPerThreadAndLocatorNeedsIt)
{
    EXPECT_FALSE(isInitialized());
    std::unique_ptr<Locator> locator;
    EXPECT_EQ(Locator::create(Sources::host(), locator), CO_E_NOTINITIALIZED);
    EXPECT_FALSE(locator);

    EXPECT_EQ(initialize(), WBEM_S_NO_ERROR);
    // A repeated call succeeds with WBEM_S_FALSE but still counts. The depth goes 1, 2, 1, 0
    // through this test, and isInitialized turns false only at 0.
    EXPECT_EQ(initialize(), WBEM_S_FALSE);
    uninitialize();
    EXPECT_TRUE(isInitialized());
    uninitialize();
    EXPECT_FALSE(isInitialized());
}

TEST_F(Initialized, ARootWithoutASystemHasNoLocator)
{
    std::unique_ptr<Locator> locator;
    EXPECT_EQ(Locator::create({tree.root() / "absent", "x86_64"}, locator), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(locator);
}

TEST_F(Initialized, OnlyTheTwoNamespacesConnect)
{
    std::unique_ptr<Locator> locator;
    ASSERT_EQ(Locator::create(tree.sources(), locator), WBEM_S_NO_ERROR);
    std::unique_ptr<Services> services;
    // Namespace names match without regard to case: connect() above uses the upper-case spelling
    // of this one.
    EXPECT_EQ(locator->connectServer("root\\cimv2", services), WBEM_S_NO_ERROR);
    EXPECT_EQ(locator->connectServer("ROOT\\WMI", services), WBEM_S_NO_ERROR);
    // The pointer still holds the connection made on the line before, so the null check below
    // proves that a failed connect clears it.
    EXPECT_EQ(locator->connectServer("ROOT\\NOWHERE", services), WBEM_E_INVALID_NAMESPACE);
    EXPECT_FALSE(services);
}

TEST_F(Initialized, QueryErrors)
{
    const auto cimv2 = connect();
    std::unique_ptr<Enumerator> rows;
    EXPECT_EQ(cimv2->execQuery("SQL", "SELECT * FROM Win32_Processor", rows), WBEM_E_INVALID_QUERY_TYPE);
    EXPECT_EQ(cimv2->execQuery("WQL", "SELECT * Win32_Processor", rows), WBEM_E_INVALID_QUERY);
    EXPECT_EQ(cimv2->execQuery("WQL", "SELECT * FROM Win32_Nothing", rows), WBEM_E_INVALID_CLASS);
    // Monitor identities live in the other namespace.
    EXPECT_EQ(cimv2->execQuery("WQL", "select * from WmiMonitorID", rows), WBEM_E_INVALID_CLASS);
    EXPECT_FALSE(rows);
}

TEST_F(Initialized, RowsThenTheEndWithOnlyTheSelectedProperties)
{
    tree.write("proc/cpuinfo", "processor : 0\nmodel name : Test CPU\ncpu cores : 1\ncpu MHz : 2400.4\n");
    const auto cimv2 = connect();
    std::unique_ptr<Enumerator> rows;
    ASSERT_EQ(cimv2->execQuery("WQL", "SELECT Name, NoSuchProperty FROM Win32_Processor", rows), WBEM_S_NO_ERROR);
    std::unique_ptr<Object> row;
    ASSERT_EQ(rows->next(row), WBEM_S_NO_ERROR);
    ASSERT_TRUE(row);
    // The two are __CLASS, which is added to every selection here, and Name. The unknown
    // NoSuchProperty is dropped without an error.
    ASSERT_EQ(row->properties().size(), 2u);
    EXPECT_EQ(row->properties()[0].first, "__CLASS");
    Variant name;
    // Lookup ignores case: the property was selected as Name.
    ASSERT_EQ(row->get("name", name), WBEM_S_NO_ERROR);
    EXPECT_EQ(name.text, "Test CPU");
    // The class was read with a clock speed in the fixture, but a property left out of the SELECT
    // list is not found on the row.
    EXPECT_EQ(row->get("MaxClockSpeed", name), WBEM_E_NOT_FOUND);
    EXPECT_EQ(rows->next(row), WBEM_S_FALSE);
    // Reaching the end clears the caller's row, and asking again keeps giving WBEM_S_FALSE.
    EXPECT_FALSE(row);
    EXPECT_EQ(rows->next(row), WBEM_S_FALSE);
}

TEST_F(Initialized, NoMatchingInstancesGiveAnEmptyEnumeration)
{
    const auto cimv2 = connect();
    std::unique_ptr<Enumerator> rows;
    // A known class without matches is a success with an enumerator that ends at once, unlike an
    // unknown class, which fails the query.
    ASSERT_EQ(cimv2->execQuery("WQL",
                  "select Description from Win32_PnPEntity where Description like '%Webcam%'", rows),
        WBEM_S_NO_ERROR);
    std::unique_ptr<Object> row;
    EXPECT_EQ(rows->next(row), WBEM_S_FALSE);
}

TEST(WmiVariant, TextOfEachType)
{
    EXPECT_EQ(Variant::string("x").toText(), "x");
    EXPECT_EQ(Variant::int32(-5).toText(), "-5");
    // The largest unsigned values catch a conversion through a signed type, which would print -1.
    EXPECT_EQ(Variant::uint32(4294967295u).toText(), "4294967295");
    EXPECT_EQ(Variant::uint64(18446744073709551615ull).toText(), "18446744073709551615");
    // True is -1, as in VARIANT_TRUE, not 1.
    EXPECT_EQ(Variant::boolean(true).toText(), "-1");
    EXPECT_EQ(Variant::boolean(false).toText(), "0");
    // Null and array values have no text at all.
    EXPECT_FALSE(Variant::null().toText());
    EXPECT_FALSE(Variant::int32Array({1, 2}).toText());
}

} // namespace
