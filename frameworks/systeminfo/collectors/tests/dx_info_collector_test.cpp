#include <gtest/gtest.h>

#include "sysinf/api_collectors.h"

namespace sysinf {
namespace {

TEST(DXInfoCollector, FindsNoAdapterHereAndLeavesTheRecordsAlone) {
    SystemInfo info;
    collectDXInfo(info);
    EXPECT_FALSE(info.hasDirectX);
    EXPECT_FALSE(info.hasDirectX12);
    EXPECT_TRUE(info.directx.devices.empty());
    EXPECT_TRUE(info.directx12.devices.empty());
    EXPECT_EQ(info, SystemInfo{});
}

} // namespace
} // namespace sysinf
