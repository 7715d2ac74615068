/*
 * Loads the test list file named by chooseTestList from the data directory and pins its contents:
 * the number of tests, the ids they produce and a few entries in detail. A change to the data file
 * has to be matched by the counts and positions here.
 */
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testlists/TestList.h"

namespace {

std::string shippedList() {
    // A file that cannot be opened yields empty text, which the first test asserts against before
    // parsing.
    std::ifstream file(std::string(VANTREL_DATA_DIR) + "/" + chooseTestList(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ShippedTestList, EveryTestEntersWithTheApplicationMasks) {
    const std::string text = shippedList();
    ASSERT_FALSE(text.empty());
    TestList list;
    // With 512, the NOT_DEFINED bit, in both masks no test is filtered out.
    list.load(text, 512, 512);
    ASSERT_EQ(list.getAllTests().size(), 30u);
    ASSERT_EQ(list.getTests().size(), 30u);

    // The set drops duplicates and the counter does not, so equal totals prove that the ids are
    // unique.
    std::set<std::string> testIds;
    std::size_t idCount = 0;
    for (const TestInfo& info : list.getTests()) {
        for (std::size_t variant = 0; variant < info.variantPostfixes.size(); ++variant) {
            testIds.insert(info.getTestId(variant));
            ++idCount;
        }
    }
    EXPECT_EQ(idCount, 52u);
    EXPECT_EQ(testIds.size(), 52u);
    EXPECT_TRUE(testIds.count("gl_velmora311_wqhd_off"));
    // This test has no empty variant postfix, so its bare name is not an id.
    EXPECT_FALSE(testIds.count("gl_velmora311_wqhd"));

    const TestInfo& first = list.getTests().front();
    EXPECT_EQ(first.testName, "gl_5_high");
    EXPECT_EQ(first.apiPrefix, "gl_");
    EXPECT_EQ(first.testBase, "5_high");
    const TestInfo& dx12 = list.getTests()[6];
    EXPECT_EQ(dx12.testName, "dx12_5_high");
    EXPECT_EQ(dx12.apiPrefix, "dx12_");
    EXPECT_EQ(dx12.minimumApi.front().type, tfw::ApiDefinition::DX12);

    const TestInfo& battery = list.getTests().back();
    EXPECT_EQ(battery.testName, "dx_fangor_battery");
    EXPECT_EQ(battery.runOrder, 3);
    EXPECT_EQ(battery.requirements, (std::vector<std::string>{"battery", "runalone"}));
    ASSERT_EQ(battery.results.size(), 3u);
    EXPECT_EQ(battery.getResultTitle(2, 0), "dx_fangor_battery_diagram");
    EXPECT_EQ(battery.results[2].unit, "chart");
}

TEST(ShippedTestList, GraphicsMaskSelectsByFirstInterface) {
    TestList list;
    // The compute mask holds NOT_DEFINED, so the graphics mask alone decides.
    list.load(shippedList(), tfw::ApiDefinition::VULKAN, 512);
    EXPECT_EQ(list.getAllTests().size(), 30u);
    ASSERT_EQ(list.getTests().size(), 2u);
    EXPECT_EQ(list.getTests()[0].testName, "vulkan_5_high");
    EXPECT_EQ(list.getTests()[1].testName, "vulkan_5_normal");
}

} // namespace
