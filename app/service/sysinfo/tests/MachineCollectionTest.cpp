// The gateway over the running machine's collectors. Slower than the other gateway tests (it
// creates graphics contexts and compute devices), so it carries a label of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sysinfo/SystemInfoGatewayImpl.h"

namespace {

bool hasRowOfType(const std::vector<Configuration>& rows, tfw::ApiDefinition::Type type) {
    for (const Configuration& row : rows) {
        if (row.getApiDefinitions().back().type == type) {
            return true;
        }
    }
    return false;
}

TEST(MachineCollectionTest, TheGatewayDescribesTheRunningMachine) {
    SystemInfoGatewayImpl gateway;
    gateway.collect();
    const sysinf::SystemInfo info = gateway.getSystemInfo();
    ASSERT_FALSE(info.cpu.empty());
    EXPECT_GT(info.memory.size, 0);
    EXPECT_FALSE(info.hasDirectX);
    EXPECT_TRUE(info.hasCL);
    EXPECT_TRUE(info.hasVulkan);
    if (std::getenv("DISPLAY")) {
        EXPECT_TRUE(info.hasGL);
    }

    const std::vector<Configuration> rows = gateway.getConfigurations();
    EXPECT_TRUE(hasRowOfType(rows, tfw::ApiDefinition::VULKAN));
    EXPECT_FALSE(hasRowOfType(rows, tfw::ApiDefinition::DX));
    EXPECT_EQ(hasRowOfType(rows, tfw::ApiDefinition::GL), info.hasGL);
    for (const Configuration& row : rows) {
        EXPECT_NE(row.getType(), "CPU") << row.getName();
    }

    const sysinf::PropertyMap properties = gateway.getProperties();
    EXPECT_EQ(properties.getInt64("cpu/count", 0), static_cast<int64_t>(info.cpu.size()));
    EXPECT_TRUE(properties.has("api/vulkan/devices/0/deviceName"));
    EXPECT_TRUE(properties.has("api/cl/configuration_count"));

    const std::vector<SystemInfoItem> items = gateway.getSystemInfoItems("img");
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].name, "device");
    EXPECT_EQ(items[1].name, "os");

    gateway.updateFromProperties(properties);
    EXPECT_EQ(gateway.getSystemInfo().cpu.size(), info.cpu.size());
    EXPECT_TRUE(gateway.getRestrictions(properties).empty());
}

} // namespace
