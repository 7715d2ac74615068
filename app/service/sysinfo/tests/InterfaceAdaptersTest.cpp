/*
 * Checks the adapter list that is derived from the OpenGL and Vulkan data when the system reports
 * no display controller. Two tests call adaptersFromInterfaces() on hand-made records. The last
 * one goes through SystemInfoGatewayImpl::collect() with replaced steps, so it covers the
 * condition under which the fallback applies as well as its result. The expected lists put the
 * OpenGL renderer first.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sysinfo/InterfaceAdapters.h"
#include "sysinfo/SystemInfoGatewayImpl.h"

namespace {

using sysinf::SystemInfo;

// The Vulkan entry with the renderer's name stands second and another GPU first, so a match by
// position instead of by name would be noticed.
SystemInfo softwareRenderer() {
    SystemInfo info;
    info.hasGL = true;
    info.gl.GL_RENDERER = "llvmpipe (LLVM 15.0.6, 256 bits)";
    info.gl.rendererDriverVersion = "22.3.6";
    info.gl.rendererVideoMemoryMiB = 24103;
    info.hasVulkan = true;
    info.vulkan.devices.resize(2);
    info.vulkan.devices[0].deviceName = "Other GPU";
    info.vulkan.devices[0].vendorID = 0x10DE;
    info.vulkan.devices[0].deviceID = 0x1B80;
    info.vulkan.devices[1].deviceName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    // The deviceID is left untouched, which leads to \"0x0000\" in the ids below.
    info.vulkan.devices[1].vendorID = 0x10005;
    return info;
}

TEST(InterfaceAdaptersTest, TheRendererFirstWithItsDriverMemoryAndIdsThenTheOtherVulkanDevices) {
    const std::vector<sysinf::GpuInfo> adapters = sysinf::adaptersFromInterfaces(softwareRenderer());
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].name, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(adapters[0].driver, "22.3.6");
    // The OpenGL side gives mebibytes and the adapter holds bytes. The ll suffix keeps the product
    // in 64 bits, as 24103 MiB is about 25 billion bytes.
    EXPECT_EQ(adapters[0].memory, 24103ll * 1024 * 1024);
    // The vendor comes from the Vulkan device of the same name. Hexadecimal texts have at least
    // four digits, so 0 becomes \"0x0000\" while 0x10005 keeps its five.
    EXPECT_EQ(adapters[0].vendor, "0x10005");
    EXPECT_EQ(adapters[0].ids, "0x0000");
    // The Vulkan device that matched the renderer is not listed a second time, and the remaining
    // one has no known memory size, hence -1.
    EXPECT_EQ(adapters[1].name, "Other GPU");
    EXPECT_EQ(adapters[1].vendor, "0x10DE");
    EXPECT_EQ(adapters[1].ids, "0x1B80");
    EXPECT_EQ(adapters[1].memory, -1);
}

TEST(InterfaceAdaptersTest, WhatIsNotToldStaysUnknownAndNothingCollectedListsNothing) {
    SystemInfo info;
    EXPECT_TRUE(sysinf::adaptersFromInterfaces(info).empty());
    // A renderer without a driver version, memory size or matching Vulkan device still gives an
    // adapter, with -1 or empty texts for what is unknown.
    info.hasGL = true;
    info.gl.GL_RENDERER = "Renderer";
    const std::vector<sysinf::GpuInfo> adapters = sysinf::adaptersFromInterfaces(info);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].memory, -1);
    EXPECT_TRUE(adapters[0].driver.empty());
    EXPECT_TRUE(adapters[0].vendor.empty());
}

TEST(InterfaceAdaptersTest, TheGatewayListsThemOnlyWhereTheSystemListedNone) {
    CollectionSteps steps;
    steps.collectOpenGL = [](SystemInfo& info) {
        const SystemInfo software = softwareRenderer();
        info.hasGL = true;
        info.gl = software.gl;
    };
    // The gateway takes its own copy of the steps, so the same object can be extended below for
    // the second gateway.
    SystemInfoGatewayImpl gateway(steps);
    gateway.collect();
    ASSERT_EQ(gateway.getSystemInfo().gpu.size(), 1u);
    EXPECT_EQ(gateway.getSystemInfo().gpu[0].name, "llvmpipe (LLVM 15.0.6, 256 bits)");

    // Reports one GPU and empty results for the rest, so the name \"Listed\" can come from nowhere
    // but the device collector.
    class OneAdapter : public sysinf::DeviceInfoCollector {
    public:
        sysinf::DeviceInfo getDeviceInfo() override { return {}; }
        sysinf::OsInfo getOsInfo() override { return {}; }
        std::vector<sysinf::DisplayInfo> getDisplayInfo() override { return {}; }
        std::vector<sysinf::CpuInfo> getCpuInfo() override { return {}; }
        std::vector<sysinf::GpuInfo> getGpuInfo() override {
            sysinf::GpuInfo gpu;
            gpu.name = "Listed";
            return {gpu};
        }
        sysinf::MultiGpuInfo getMultiGpuInfo() override { return {}; }
        sysinf::MemoryInfo getMemoryInfo() override { return {}; }
        std::vector<sysinf::StorageInfo> getStorageInfo() override { return {}; }
        std::vector<sysinf::BatteryInfo> getBatteryInfo() override { return {}; }
        std::vector<sysinf::CameraInfo> getCameraInfo() override { return {}; }
        std::map<std::string, bool> getFeatures() override { return {}; }
        std::map<std::string, std::string> getSensors() override { return {}; }
    };
    // The OpenGL step is still set, so the software renderer is collected here too; the single
    // entry \"Listed\" proves that it is not appended to a list that already has an adapter.
    steps.createDeviceCollector = [] { return std::make_unique<OneAdapter>(); };
    SystemInfoGatewayImpl listed(steps);
    listed.collect();
    ASSERT_EQ(listed.getSystemInfo().gpu.size(), 1u);
    EXPECT_EQ(listed.getSystemInfo().gpu[0].name, "Listed");
}

} // namespace
