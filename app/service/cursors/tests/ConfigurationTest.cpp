/*
 * Checks how a Configuration turns the input of its setters into cells read by column index and
 * into typed getters. The tests fill a fresh row and read it directly, without a cursor around it.
 * They share no state, so their order does not matter.
 */
#include "cursors/Configuration.h"

#include <gtest/gtest.h>

namespace {

TEST(Configuration, NewRowIsEnabledAndUnchecked) {
    const Configuration row;
    EXPECT_EQ(row.getValue(5).integer, 1);
    EXPECT_EQ(row.getValue(6).integer, 0);
    EXPECT_EQ(row.getApiMask(), 0);
    EXPECT_EQ(row.getValue(7).text, "");
    EXPECT_EQ(row.getValue(2).text, "asset:/config_");
}

TEST(Configuration, IconFromTheLowerCaseType) {
    Configuration row;
    row.setType("GPU");
    EXPECT_EQ(row.getValue(2).text, "asset:/config_gpu");
    // Only the ASCII letters are lowered; the Ä passes through unchanged.
    row.setType("OpenCL-Ä");
    EXPECT_EQ(row.getValue(2).text, "asset:/config_opencl-Ä");
}

TEST(Configuration, ApiTextAndMask) {
    Configuration row;
    row.setApiDefinitions({tfw::ApiDefinition(tfw::ApiDefinition::GL, 4, 6), tfw::ApiDefinition(tfw::ApiDefinition::VULKAN, 1, 3)});
    EXPECT_EQ(row.getValue(7).text, "GL|VULKAN");
    // GL contributes the bit 1 and VULKAN the bit 128, so the mask is 129.
    EXPECT_EQ(row.getApiMask(), 1 | 128);
    // A second call replaces the earlier list instead of adding to it, so GL and VULKAN are gone
    // from the text.
    row.setApiDefinitions({tfw::ApiDefinition(tfw::ApiDefinition::DX12, 11, 0)});
    EXPECT_EQ(row.getValue(7).text, "DX12");
    EXPECT_EQ(row.getApiDefinitions().size(), 1u);
}

TEST(Configuration, FeaturesAreSorted) {
    Configuration row;
    row.setFeatures({"b", "a"});
    EXPECT_EQ(row.getFeatures(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(row.hasFeature("a"));
    EXPECT_FALSE(row.hasFeature("c"));
}

TEST(Configuration, Columns) {
    Configuration row;
    row.setId(3);
    row.setName("GPU 0");
    // Setting the row's own name must keep it, even if getName returns a reference to the stored
    // string.
    row.setName(row.getName());
    row.setType("GPU");
    row.setError("STATUS_CUDA_LOWER_30");
    row.setEnabled(false);
    row.setChecked(true);
    EXPECT_EQ(row.getValue(0).integer, 3);
    EXPECT_EQ(row.getValue(1).text, "GPU 0");
    EXPECT_EQ(row.getValue(3).text, "GPU");
    EXPECT_EQ(row.getValue(4).text, "STATUS_CUDA_LOWER_30");
    EXPECT_EQ(row.getValue(5).integer, 0);
    EXPECT_EQ(row.getValue(6).integer, 1);
    // The columns run from 0 to 7, so 8 is the first index past the end and reads as null.
    EXPECT_TRUE(row.getValue(8).isNull());
    const char* const names[] = {"_id", "title", "icon", "type", "error", "isEnabled", "isChecked", "api"};
    for (int column = 0; column < Configuration::kColumnCount; ++column) {
        EXPECT_STREQ(Configuration::columnName(column), names[column]);
    }
}

} // namespace
