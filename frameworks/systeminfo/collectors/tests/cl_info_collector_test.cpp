/*
 * Runs the OpenCL collector against the driver installed on the machine and checks the record it
 * fills, the loader's console lines and the process environment. The tests lean on process-wide
 * state: the first collection that gets past the brand check loads the library and prints, and a
 * later one finds it loaded and stays silent. Expectations on output, driver path and environment
 * therefore depend on which call comes first in the process.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "systeminfo/api_collectors.h"

extern char** environ;

namespace sysinf {
namespace {

const char* const kBrandKey = "build_details/ORQPD_OS_BUILD_BRAND";

bool hasWord(const TextList& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

TEST(CLInfoCollector, AVegaBuildBrandSkipsOpenCL) {
    SystemInfo info;
    // Set beforehand so that the test shows the skip clearing the flag, not merely leaving it at
    // its default.
    info.hasCL = true;
    info.os.attributes[kBrandKey] = "RADEON VEGA 8";
    collectCLInfo(info);
    EXPECT_FALSE(info.hasCL);
    EXPECT_EQ(info.cl, CLInfo{});
}

TEST(CLInfoCollector, DescribesThePoclPlatformAndItsCpuDevice) {
    testing::internal::CaptureStdout();
    LogCapture log;
    SystemInfo info;
    // Only capital letters count: this brand does not skip.
    info.os.attributes[kBrandKey] = "Radeon Vega";
    collectCLInfo(info);
    // Ends the capture before the first ASSERT, which returns from the test on failure and would
    // leave stdout redirected.
    const std::string loaderOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(info.hasCL);
    EXPECT_EQ(info.cl.driverPath, "libOpenCL.so.1");
    EXPECT_NE(loaderOutput.find("[clew] OpenCL loaded from: libOpenCL.so.1\n"), std::string::npos) << loaderOutput;
    // The loader derives its version from the functions it can resolve, so 2.0 here does not
    // contradict the 3.0 in the platform's own version text.
    EXPECT_NE(loaderOutput.find("[clew] Highest available: OpenCL 2.0\n"), std::string::npos) << loaderOutput;
    EXPECT_TRUE(log.lines().empty());

    ASSERT_EQ(info.cl.platforms.size(), 1u);
    const CLPlatformInfo& platform = info.cl.platforms[0];
    EXPECT_EQ(platform.CL_PLATFORM_NAME, "Portable Computing Language");
    EXPECT_EQ(platform.CL_PLATFORM_VENDOR, "The pocl project");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
    // build-specific rest of the text stays free.
    EXPECT_EQ(platform.CL_PLATFORM_VERSION.rfind("OpenCL 3.0 PoCL", 0), 0u) << platform.CL_PLATFORM_VERSION;
    EXPECT_EQ(platform.CL_PLATFORM_PROFILE, "FULL_PROFILE");
    EXPECT_EQ(platform.CL_PLATFORM_MAJOR, 3);
    EXPECT_EQ(platform.CL_PLATFORM_MINOR, 0);
    EXPECT_TRUE(hasWord(platform.CL_PLATFORM_EXTENSIONS, "cl_khr_icd"));

    ASSERT_EQ(platform.devices.size(), 1u);
    const CLDeviceInfo& device = platform.devices[0];
    EXPECT_EQ(device.CL_DEVICE_TYPE, "CL_DEVICE_TYPE_CPU");
    EXPECT_EQ(device.CL_DEVICE_NAME.rfind("pthread", 0), 0u) << device.CL_DEVICE_NAME;
    EXPECT_EQ(device.CL_DEVICE_VERSION.rfind("OpenCL 3.0 PoCL", 0), 0u) << device.CL_DEVICE_VERSION;
    EXPECT_EQ(device.CL_DEVICE_OPENCL_C_VERSION.rfind("OpenCL C 1.2", 0), 0u) << device.CL_DEVICE_OPENCL_C_VERSION;
    EXPECT_EQ(device.CL_DEVICE_PROFILE, "FULL_PROFILE");
    EXPECT_FALSE(device.CL_DRIVER_VERSION.empty());
    EXPECT_TRUE(device.error.empty());
    EXPECT_TRUE(device.image_formats.empty());
    for (uint64_t size : device.CL_DEVICE_MAX_WORK_ITEM_SIZES)
        EXPECT_GT(size, 0u);
    EXPECT_EQ(device.textValues.at("CL_DEVICE_LOCAL_MEM_TYPE"), "CL_GLOBAL");
    EXPECT_EQ(device.textValues.count("CL_DEVICE_GLOBAL_MEM_CACHE_TYPE"), 1u);
    EXPECT_TRUE(hasWord(device.listValues.at("CL_DEVICE_EXTENSIONS"), "cl_khr_byte_addressable_store"));
    EXPECT_EQ(device.numberValues.at("CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS"), 3u);
    EXPECT_EQ(device.numberValues.at("CL_DEVICE_AVAILABLE"), 1u);
    EXPECT_EQ(device.numberValues.at("CL_DEVICE_ADDRESS_BITS"), 64u);
    EXPECT_GT(device.numberValues.at("CL_DEVICE_GLOBAL_MEM_SIZE"), 1u << 20);
    EXPECT_GT(device.numberValues.at("CL_DEVICE_MAX_COMPUTE_UNITS"), 0u);
}

// The collector runs beside threads that read the environment: the driver's first query must not
// reallocate it (each test runs in a process of its own, so this query is the process's first).
TEST(CLInfoCollector, TheFirstQueryLeavesTheEnvironmentInPlace) {
    // Keeps the address of the array, not its strings: adding a variable can make the C library
    // move the array while another thread still walks the old one.
    char** const before = environ;
    SystemInfo info;
    collectCLInfo(info);
    ASSERT_TRUE(info.hasCL);
    EXPECT_EQ(environ, before);
    EXPECT_STREQ(std::getenv("HWLOC_PLUGINS_PATH"), "/dev/null");
}

TEST(CLInfoCollector, ALaterCallLeavesTheDriverPathAlone) {
    SystemInfo first;
    collectCLInfo(first);
    ASSERT_TRUE(first.hasCL);
    // Capturing starts after the first call, whose loader lines would otherwise be counted here.
    testing::internal::CaptureStdout();
    SystemInfo second;
    collectCLInfo(second);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(second.hasCL);
    // The path belongs to the call that loaded the library; the platforms are queried again and
    // must match.
    EXPECT_EQ(second.cl.driverPath, "");
    EXPECT_EQ(second.cl.platforms, first.cl.platforms);
}

} // namespace
} // namespace sysinf
