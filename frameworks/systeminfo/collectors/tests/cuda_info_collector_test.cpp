/*
 * Checks the CUDA collector against a scripted driver with two devices. The fixture puts that
 * driver into the process-wide loader before each test, so collectCudaInfo queries it instead of
 * searching for an installed one. Attributes are kept as an ordered list of name and value pairs,
 * so the tests check position and repetition as well as values.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "systeminfo/api_collectors.h"
#include "systeminfo/cudaw.h"

namespace sysinf {
namespace {

// The process-wide loader holds the scripted driver, so the collector reads it.
class CudaInfoCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        ASSERT_EQ(cudawLoad(FAKE_CUDA_PATH, nullptr), 0);
        testing::internal::GetCapturedStdout();
    }
};

// Returns each match, not just the first, so that a caller can tell a missing name (size 0) from a
// repeated one (size 2 or more).
std::vector<int32_t> valuesNamed(const CudaDeviceInfo& device, const std::string& name) {
    std::vector<int32_t> values;
    for (const auto& [entry, value] : device.attributes)
        if (entry == name)
            values.push_back(value);
    return values;
}

TEST_F(CudaInfoCollectorTest, DescribesEveryDeviceWithItsAttributes) {
    SystemInfo info;
    collectCudaInfo(info);
    ASSERT_TRUE(info.hasCuda);
    // CUDA encodes its version as 1000 * major + 10 * minor, so 11020 is 11.2.
    EXPECT_EQ(info.cuda.driverVersion, 11020);
    ASSERT_EQ(info.cuda.devices.size(), 2u);
    for (int ordinal = 0; ordinal < 2; ++ordinal) {
        const CudaDeviceInfo& device = info.cuda.devices[ordinal];
        EXPECT_EQ(device.cuDeviceGetName, "Fake GPU " + std::to_string(ordinal));
        EXPECT_EQ(device.cuDriverGetVersion, 11020);
        EXPECT_EQ(device.ccMajor, 8);
        EXPECT_EQ(device.ccMinor, ordinal);
        // Code 85 is rejected: 89 of the 90 entries.
        ASSERT_EQ(device.attributes.size(), 89u);
        // The script's values fit ten times the attribute code plus the ordinal: code 1 gives 10
        // on device 0 and 11 on device 1, and code 27 gives the 270 expected further down.
        EXPECT_EQ(device.attributes.front(), (std::pair<std::string, int32_t>("CU_DEVICE_ATTRIBUTE_MAX_THREADS_PER_BLOCK", 10 + ordinal)));
        EXPECT_EQ(device.attributes.back().first, "CU_DEVICE_ATTRIBUTE_MULTI_GPU_BOARD");
    }
    const CudaDeviceInfo& device = info.cuda.devices[0];
    // Each pair is two names for one attribute code; the collector lists the value under both.
    const std::pair<const char*, const char*> twice[] = {
        {"CU_DEVICE_ATTRIBUTE_MAX_SHARED_MEMORY_PER_BLOCK", "CU_DEVICE_ATTRIBUTE_SHARED_MEMORY_PER_BLOCK"},
        {"CU_DEVICE_ATTRIBUTE_MAX_REGISTERS_PER_BLOCK", "CU_DEVICE_ATTRIBUTE_REGISTERS_PER_BLOCK"},
        {"CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_LAYERED_WIDTH", "CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_ARRAY_WIDTH"},
        {"CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_LAYERED_HEIGHT", "CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_ARRAY_HEIGHT"},
        {"CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_LAYERED_LAYERS", "CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_ARRAY_NUMSLICES"},
    };
    for (const auto& [first, second] : twice) {
        // Needed before the comparison: two names that are both missing would give equal empty
        // lists.
        ASSERT_EQ(valuesNamed(device, first).size(), 1u) << first;
        EXPECT_EQ(valuesNamed(device, first), valuesNamed(device, second)) << second;
    }
    EXPECT_EQ(valuesNamed(device, "CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_ARRAY_WIDTH"), std::vector<int32_t>{270});
    // The array names follow right after code 29.
    auto layers = std::find_if(device.attributes.begin(), device.attributes.end(), [](const auto& entry) {
        return entry.first == "CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_LAYERED_LAYERS";
    });
    ASSERT_NE(layers, device.attributes.end());
    EXPECT_EQ((layers + 1)->first, "CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_ARRAY_WIDTH");
}

TEST_F(CudaInfoCollectorTest, ASecondRunReplacesTheDeviceList) {
    SystemInfo info;
    collectCudaInfo(info);
    // A copy, because the second run overwrites info.cuda. Equality then shows two devices, not
    // four.
    const CudaInfo first = info.cuda;
    collectCudaInfo(info);
    EXPECT_TRUE(info.hasCuda);
    EXPECT_EQ(info.cuda, first);
}

} // namespace
} // namespace sysinf
