/*
 * Checks the OpenCL collector against a scripted library whose answers are known in full. The
 * fixture loads that library through clewLoad first, so collectCLInfo finds the process-wide
 * loader filled and queries the script. Tests steer the script with FAKE_OPENCL_ variables, which
 * must be set before the collection they are meant to affect.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include <hexrt/require.h>

#include "systeminfo/api_collectors.h"
#include "systeminfo/clew_load.h"

#include "log_capture.h"

namespace sysinf {
namespace {

// The process-wide loader holds the scripted OpenCL library, so the collector reads it.
class CLInfoScriptedTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        ASSERT_EQ(clewLoad(FAKE_OPENCL_PATH, nullptr), 0);
        testing::internal::GetCapturedStdout();
    }
    // Runs after a failed ASSERT too, so one test's script settings do not reach the next test in
    // the same process.
    void TearDown() override {
        unsetenv("FAKE_OPENCL_PLATFORMS");
        unsetenv("FAKE_OPENCL_FAIL_EXTENSIONS");
        unsetenv("FAKE_OPENCL_FAIL_PLATFORM");
    }
};

TEST_F(CLInfoScriptedTest, RecordsTheAnswersAsTheDriverGivesThem) {
    SystemInfo info;
    collectCLInfo(info);
    ASSERT_TRUE(info.hasCL);
    // Loaded before the collector ran: the path is not the collector's to record.
    EXPECT_EQ(info.cl.driverPath, "");
    ASSERT_EQ(info.cl.platforms.size(), 1u);
    const CLPlatformInfo& platform = info.cl.platforms[0];
    EXPECT_EQ(platform.CL_PLATFORM_VERSION, "OpenCL 2.1 Fake Vendor build 7");
    // Parsed from "OpenCL 2.1 Fake Vendor build 7": major 2, minor 1, with the later 7 ignored.
    EXPECT_EQ(platform.CL_PLATFORM_MAJOR, 2);
    EXPECT_EQ(platform.CL_PLATFORM_MINOR, 1);
    EXPECT_EQ(platform.CL_PLATFORM_EXTENSIONS, (TextList{"cl_khr_one", "cl_khr_two"}));
    ASSERT_EQ(platform.devices.size(), 2u);

    const CLDeviceInfo& mixed = platform.devices[0];
    EXPECT_EQ(mixed.CL_DEVICE_NAME, "Fake CPU+GPU");
    // The type is a bit mask, CPU 2 and GPU 4. Both together give 6, which matches no single type
    // name, so the number itself is kept as text.
    EXPECT_EQ(mixed.CL_DEVICE_TYPE, "6");
    // OpenCL defines cache types 0 to 2; 3 has no name and is likewise kept as its number.
    EXPECT_EQ(mixed.textValues.at("CL_DEVICE_GLOBAL_MEM_CACHE_TYPE"), "3");
    EXPECT_EQ(mixed.textValues.at("CL_DEVICE_LOCAL_MEM_TYPE"), "CL_LOCAL");
    EXPECT_EQ(mixed.listValues.at("CL_DEVICE_EXTENSIONS"), (TextList{"cl_khr_fp64", "cl_khr_icd"}));
    EXPECT_EQ(mixed.CL_DEVICE_MAX_WORK_ITEM_SIZES, (std::array<uint64_t, 3>{64, 32, 16}));
    // Comparing the whole map shows that values such as CL_DEVICE_ADDRESS_BITS are absent here,
    // not stored as zero.
    EXPECT_EQ(mixed.numberValues, (std::map<std::string, uint64_t>{{"CL_DEVICE_MAX_COMPUTE_UNITS", 4}}));
    EXPECT_EQ(mixed.numberValues.count("CL_DEVICE_HOST_UNIFIED_MEMORY"), 0u);

    const CLDeviceInfo& gpu = platform.devices[1];
    EXPECT_EQ(gpu.CL_DEVICE_TYPE, "CL_DEVICE_TYPE_GPU");
    EXPECT_EQ(gpu.textValues.at("CL_DEVICE_GLOBAL_MEM_CACHE_TYPE"), "CL_READ_WRITE_CACHE");
    EXPECT_EQ(gpu.numberValues.at("CL_DEVICE_MAX_COMPUTE_UNITS"), 8u);
    EXPECT_EQ(gpu.CL_DEVICE_OPENCL_C_VERSION, "OpenCL C 2.0");
}

TEST_F(CLInfoScriptedTest, NoPlatformsStillCountsAsCollected) {
    setenv("FAKE_OPENCL_PLATFORMS", "0", 1);
    SystemInfo info;
    collectCLInfo(info);
    // The flag says that a driver was read, not that it offered a platform.
    EXPECT_TRUE(info.hasCL);
    EXPECT_TRUE(info.cl.platforms.empty());
}

TEST_F(CLInfoScriptedTest, AFailingPlatformQueryCostsThatPlatformOnly) {
    setenv("FAKE_OPENCL_PLATFORMS", "2", 1);
    setenv("FAKE_OPENCL_FAIL_PLATFORM", "0", 1);
    LogCapture log;
    SystemInfo info;
    ASSERT_NO_THROW(collectCLInfo(info));
    EXPECT_TRUE(info.hasCL);
    ASSERT_EQ(info.cl.platforms.size(), 1u);
    // The surviving platform moves up to index 0 of the record, while the log line keeps the
    // driver's index of the failed one.
    EXPECT_EQ(info.cl.platforms[0].CL_PLATFORM_NAME, "Second Fake Platform");
    EXPECT_EQ(info.cl.platforms[0].devices.size(), 2u);
    EXPECT_EQ(log.countContaining("OpenCL platform 0 skipped: "), 1u);
    EXPECT_EQ(log.countContaining("clGetPlatformInfo(id, info, 0, NULL, &bufferLength)"), 1u);
}

TEST_F(CLInfoScriptedTest, ADriverWhosePlatformsAllFailStillCountsAsCollected) {
    setenv("FAKE_OPENCL_FAIL_EXTENSIONS", "1", 1);
    LogCapture log;
    SystemInfo info;
    ASSERT_NO_THROW(collectCLInfo(info));
    EXPECT_TRUE(info.hasCL);
    EXPECT_TRUE(info.cl.platforms.empty());
    EXPECT_EQ(log.countContaining("skipped"), 1u);
}

} // namespace
} // namespace sysinf
