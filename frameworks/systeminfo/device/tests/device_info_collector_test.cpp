/*
 * Checks the base collector's collect() against a scripted subclass, then runs the platform
 * collector once on the running machine. The scripted queries log their names and return small
 * recognisable records, so a test can compare both the call order and what ends up in the
 * SystemInfo. The switches have to be set before collect() is called, because the queries read
 * them as they run. The last test swallows what collect() prints and writes a summary of its own
 * after the assertions.
 */
#include "systeminfo/device_info_collector.h"

#include <gtest/gtest.h>

#include <iostream>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Answers every query with a recognisable record and notes the order of the calls; the query
// named by `throwAt` raises instead.
class ScriptedCollector : public sysinf::DeviceInfoCollector {
public:
    std::vector<std::string> calls;
    // Compared with the names passed to step(), for example "storage"; left unset, it matches no
    // step and nothing throws.
    std::string throwAt;
    bool multiGpuEnabled = true;
    bool withFeatures = true;
    bool withSensors = false;

    sysinf::DeviceInfo getDeviceInfo() override
    {
        step("device");
        sysinf::DeviceInfo d;
        d.name = "box";
        return d;
    }
    sysinf::OsInfo getOsInfo() override
    {
        step("os");
        sysinf::OsInfo o;
        o.shortName = "linux";
        return o;
    }
    std::vector<sysinf::DisplayInfo> getDisplayInfo() override
    {
        step("display");
        return {sysinf::DisplayInfo{}};
    }
    std::vector<sysinf::CpuInfo> getCpuInfo() override
    {
        step("cpu");
        sysinf::CpuInfo c;
        c.cores = 8;
        return {c};
    }
    std::vector<sysinf::GpuInfo> getGpuInfo() override
    {
        step("gpu");
        return {sysinf::GpuInfo{}, sysinf::GpuInfo{}};
    }
    sysinf::MultiGpuInfo getMultiGpuInfo() override
    {
        step("multigpu");
        sysinf::MultiGpuInfo m;
        m.enabled = multiGpuEnabled;
        // Stays 2 even when enabled is false, so a test can tell keeping the record apart from
        // raising the flag.
        m.gpuCount = 2;
        return m;
    }
    sysinf::MemoryInfo getMemoryInfo() override
    {
        step("memory");
        sysinf::MemoryInfo m;
        m.size = 1024;
        return m;
    }
    std::vector<sysinf::StorageInfo> getStorageInfo() override
    {
        step("storage");
        return {sysinf::StorageInfo{}};
    }
    std::vector<sysinf::BatteryInfo> getBatteryInfo() override
    {
        step("battery");
        // Returns nothing so that batteries already in the target must disappear; appending
        // instead of replacing would leave them there.
        return {};
    }
    std::vector<sysinf::CameraInfo> getCameraInfo() override
    {
        step("camera");
        return {sysinf::CameraInfo{}};
    }
    std::map<std::string, bool> getFeatures() override
    {
        step("features");
        if (!withFeatures)
            return {};
        // The one feature is switched off, yet hasFeatures is expected to be true: the flag
        // follows the presence of entries, not their values.
        return {{"wifi", false}};
    }
    std::map<std::string, std::string> getSensors() override
    {
        step("sensors");
        if (!withSensors)
            return {};
        return {{"light", "1"}};
    }

private:
    void step(const std::string& name)
    {
        // Logged before the throw, so a failing query is still the last entry in calls.
        calls.push_back(name);
        if (name == throwAt)
            throw std::runtime_error(name);
    }
};

TEST(DeviceInfoCollector, CollectCallsEveryQueryInSlotOrderAndReplacesMembers)
{
    ScriptedCollector collector;
    sysinf::SystemInfo info;
    // Stale contents: three processors, two batteries and an old sensor have to give way to one,
    // none and none.
    info.cpu.resize(3);
    info.battery.resize(2);
    info.sensor["old"] = "x";
    info.hasSensors = true;

    collector.collect(info);

    const std::vector<std::string> expected{"device", "os", "display", "cpu", "gpu", "multigpu",
        "memory", "storage", "battery", "camera", "features", "sensors"};
    // Comparing the whole vector catches a missing, repeated or reordered query alike.
    EXPECT_EQ(collector.calls, expected);
    EXPECT_EQ(info.device.name, "box");
    EXPECT_EQ(info.os.shortName, "linux");
    ASSERT_EQ(info.cpu.size(), 1u);
    EXPECT_EQ(info.cpu[0].cores, 8);
    EXPECT_EQ(info.gpu.size(), 2u);
    EXPECT_TRUE(info.battery.empty());
    EXPECT_EQ(info.memory.size, 1024);
    EXPECT_TRUE(info.sensor.empty());
    EXPECT_TRUE(info.hasMultiGpu);
    EXPECT_TRUE(info.hasFeatures);
    EXPECT_FALSE(info.hasSensors);
}

TEST(DeviceInfoCollector, FlagsFollowTheResultsWhateverTheirPreviousValues)
{
    ScriptedCollector collector;
    collector.multiGpuEnabled = false;
    collector.withFeatures = false;
    collector.withSensors = true;
    sysinf::SystemInfo info;
    info.hasMultiGpu = true;
    info.hasFeatures = true;

    collector.collect(info);

    EXPECT_FALSE(info.hasMultiGpu);
    // The record is stored although multi-GPU is disabled; hasMultiGpu follows enabled and not the
    // count.
    EXPECT_EQ(info.multiGpu.gpuCount, 2);
    EXPECT_FALSE(info.hasFeatures);
    EXPECT_TRUE(info.hasSensors);
}

TEST(DeviceInfoCollector, AFailingQueryStopsTheRunAndKeepsEarlierResults)
{
    ScriptedCollector collector;
    collector.throwAt = "storage";
    sysinf::SystemInfo info;
    info.storage.resize(4);

    EXPECT_THROW(collector.collect(info), std::runtime_error);

    EXPECT_EQ(collector.calls.back(), "storage");
    EXPECT_EQ(info.device.name, "box");
    EXPECT_EQ(info.memory.size, 1024);
    // The four old entries survive because the query throws before there is a result to assign.
    EXPECT_EQ(info.storage.size(), 4u);
    EXPECT_TRUE(info.camera.empty());
    // The multi-GPU query had already answered with enabled set to true, so the flag must not go
    // up as soon as that answer arrives.
    EXPECT_FALSE(info.hasMultiGpu);
    EXPECT_FALSE(info.hasFeatures);
}

} // namespace

#include "systeminfo/windows_device_info_collector.h"

namespace {

// Reads the real machine, so apart from a few fixed answers it asserts only lower bounds and
// non-empty values.
TEST(WindowsDeviceInfoCollector, DescribesTheRunningMachine)
{
    sysinf::SystemInfo info;
    ::testing::internal::CaptureStdout();
    sysinf::WindowsDeviceInfoCollector().collect(info);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.os.shortName, "linux");
    EXPECT_FALSE(info.os.build.empty());
    // Stops the test here when the list is empty, since the next check indexes element 0.
    ASSERT_FALSE(info.cpu.empty());
    EXPECT_GT(info.cpu[0].threads, 0);
    EXPECT_GT(info.memory.size, 0);
    EXPECT_EQ(info.features.size(), 4u);
    EXPECT_TRUE(info.hasFeatures);
    EXPECT_FALSE(info.hasMultiGpu);
    EXPECT_FALSE(info.hasSensors);
    for (const auto& cpu : info.cpu)
        std::cout << "cpu: " << cpu.name << ", " << cpu.cores << " cores, " << cpu.threads << " threads, "
                  << cpu.frequency << " MHz\n";
    std::cout << "os: " << info.os.name << " / " << info.os.longName << " / " << info.os.build << "\n"
              << "device: " << info.device.manufacturer << " " << info.device.name << "\n"
              << "memory: " << info.memory.details << "\n";
    for (const auto& disk : info.storage)
        std::cout << "disk: " << disk.name << " " << disk.size << "\n";
}

} // namespace
