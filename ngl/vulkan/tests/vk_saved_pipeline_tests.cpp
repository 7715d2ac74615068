// The device's pipeline cache kept between runs: which stored data is handed to the driver.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "vk_fixture.h"
#include "vk_saved_pipelines.h"

namespace {

namespace fs = std::filesystem;
using VULKAN::VK_saved_pipelines;

// A made-up device, so the two tests of Fits and KeyOf need no driver and give the same answer on
// every machine. Each call builds it afresh, which lets a test throw away its changes by calling
// again.
VkPhysicalDeviceProperties SomeDevice()
{
    VkPhysicalDeviceProperties device = {};
    device.vendorID = 0x10005;
    device.deviceID = 0x1234;
    device.driverVersion = 7;
    // The bytes run from 0xA0 to 0xAF with no repeats, so a UUID compared at a shifted offset
    // would not match by luck.
    for (uint32_t i = 0; i < VK_UUID_SIZE; ++i)
        device.pipelineCacheUUID[i] = uint8_t(0xA0 + i);
    return device;
}

// A version-one header of the device, then the driver's payload.
std::string Header(const VkPhysicalDeviceProperties& device, const std::string& payload = "payload")
{
    // The first word is the length of the header alone, 16 bytes of words plus 16 of UUID, which
    // makes 32; the payload is not counted in it.
    const uint32_t words[4] = {16 + VK_UUID_SIZE, uint32_t(VK_PIPELINE_CACHE_HEADER_VERSION_ONE), device.vendorID,
                               device.deviceID};
    // The length is passed because the words hold zero bytes: built from a bare char pointer, the
    // string would end at the first of them.
    std::string data(reinterpret_cast<const char*>(words), sizeof words);
    data.append(reinterpret_cast<const char*>(device.pipelineCacheUUID), VK_UUID_SIZE);
    return data + payload;
}

// Overwrites four bytes in place in the host's byte order, as Header writes them. The caller keeps
// at + 4 within the data; memcpy needs no alignment.
void SetWord(std::string& data, size_t at, uint32_t value)
{
    std::memcpy(data.data() + at, &value, sizeof value);
}

// Each altered header differs from the good one in a single field, so a wrong answer points at the
// one check that let it through.
TEST(VulkanSavedPipelinesFit, OnlyAWholeHeaderOfTheSameDeviceFits)
{
    const VkPhysicalDeviceProperties device = SomeDevice();
    const std::string good = Header(device);
    struct Case
    {
        const char* what;
        std::string data;
        bool fits;
    };
    std::string long_header = good, short_header = good, version_two = good, other_vendor = good,
                other_device = good, other_uuid = good;
    // The good data is 32 + 7 = 39 bytes, so this header claims 40, one byte more than there is.
    SetWord(long_header, 0, uint32_t(good.size() + 1));
    // 16 covers the four words but leaves out the UUID.
    SetWord(short_header, 0, 16);
    SetWord(version_two, 4, 2);
    SetWord(other_vendor, 8, device.vendorID + 1);
    SetWord(other_device, 12, device.deviceID + 1);
    // Offset 31 is the last byte of the UUID, so the comparison has to reach the very end of the
    // header to notice.
    other_uuid[16 + VK_UUID_SIZE - 1] ^= 1;
    const Case cases[] = {
        {"the device's header with a payload", good, true},
        {"the device's header alone", Header(device, ""), true},
        {"empty", "", false},
        {"cut inside the header", good.substr(0, 16 + VK_UUID_SIZE - 1), false},
        {"a header size past the data", long_header, false},
        {"a header size below the header", short_header, false},
        {"another header version", version_two, false},
        {"another vendor", other_vendor, false},
        {"another device", other_device, false},
        {"another cache UUID (another driver build)", other_uuid, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VK_saved_pipelines::Fits(c.data, device), c.fits) << c.what;
}

// The header carries no driver version, so only the key can keep the entries of two driver
// versions apart.
TEST(VulkanSavedPipelinesFit, KeyNamesDeviceDriverAndCacheUuid)
{
    VkPhysicalDeviceProperties device = SomeDevice();
    const std::string key = VK_saved_pipelines::KeyOf(device);
    device.driverVersion += 1;
    EXPECT_NE(VK_saved_pipelines::KeyOf(device), key);
    // Starting again from the unchanged device makes the next inequality rest on the UUID alone.
    device = SomeDevice();
    device.pipelineCacheUUID[0] ^= 1;
    EXPECT_NE(VK_saved_pipelines::KeyOf(device), key);
    // Equal devices must give equal keys, or a later run would not find what an earlier one
    // stored.
    EXPECT_EQ(VK_saved_pipelines::KeyOf(SomeDevice()), key);
}

// Gives each test a folder of its own on top of the base fixture's Vulkan instance, so entries of
// one test are not seen by another.
class VulkanSavedPipelinesTest : public VulkanBackendTest
{
protected:
    void SetUp() override
    {
        VulkanBackendTest::SetUp();
        // mkdtemp writes the chosen name over the six X characters, so it needs this writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "ngl_saved_pipelines_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        fs::remove_all(m_folder);
        VulkanBackendTest::TearDown();
    }

    std::string m_folder;
};

TEST_F(VulkanSavedPipelinesTest, OpensFromAFittingEntryOnlyAndAlwaysGivesACache)
{
    const VkPhysicalDeviceProperties& device = Instance().m_properties;
    VkPhysicalDeviceProperties other_build = device;
    // This header is later stored under the real device's key. The lookup therefore succeeds, and
    // it is the check of the contents that has to refuse it.
    other_build.pipelineCacheUUID[0] ^= 1;
    enum Entry
    {
        kNone,
        kFitting,
        kNotACache,
        kOtherBuild,
        kDamagedFile,
    };
    struct Case
    {
        const char* what;
        Entry entry;
        bool restored;
    };
    const Case cases[] = {
        {"no entry", kNone, false},
        {"the device's data", kFitting, true},
        {"bytes that are no pipeline cache", kNotACache, false},
        {"data of another driver build", kOtherBuild, false},
        {"an entry file changed on disk", kDamagedFile, false},
    };
    for (const Case& c : cases) {
        // Clears the entry of the case before; otherwise "no entry" would hold only because it
        // comes first.
        fs::remove_all(m_folder);
        ngl::DiskCache disk(m_folder, "test", 1 << 20);
        const std::string key = VK_saved_pipelines::KeyOf(device);
        switch (c.entry) {
        case kNone: break;
        case kFitting: disk.Store(key, Header(device, "")); break;
        // 64 bytes are more than the 32 of a header, so the content and not the length must be
        // what is refused.
        case kNotACache: disk.Store(key, std::string(64, '\x5a')); break;
        case kOtherBuild: disk.Store(key, Header(other_build, "")); break;
        case kDamagedFile:
            disk.Store(key, Header(device, ""));
            for (const fs::directory_entry& file : fs::directory_iterator(m_folder)) {
                std::fstream bytes(file.path(), std::ios::in | std::ios::out | std::ios::binary);
                // Steps back one byte from the end, so put replaces the last byte and the file
                // keeps its length. The stream closes at the end of each pass, before the reader
                // opens the folder.
                bytes.seekp(-1, std::ios::end);
                bytes.put('\x01');
            }
            break;
        }
        // A second cache object over the same folder and stamp, so the entry has to come from the
        // files, as in a new run.
        ngl::DiskCache reader(m_folder, "test", 1 << 20);
        VK_saved_pipelines saved;
        // A refused entry is no failure: Open still succeeds with a cache, and Restored alone
        // tells whether the stored data went into it.
        EXPECT_TRUE(saved.Open(Instance().m_device, device, reader)) << c.what;
        EXPECT_NE(saved.Cache(), VK_NULL_HANDLE) << c.what;
        EXPECT_EQ(saved.Restored(), c.restored) << c.what;
        saved.Close(Instance().m_device, reader);
        EXPECT_EQ(saved.Cache(), VK_NULL_HANDLE) << c.what;
    }
}

TEST_F(VulkanSavedPipelinesTest, WhatTheDriverGaveIsReadByTheNextOpen)
{
    const VkPhysicalDeviceProperties& device = Instance().m_properties;
    ngl::DiskCache disk(m_folder, "test", 1 << 20);
    VK_saved_pipelines first;
    ASSERT_TRUE(first.Open(Instance().m_device, device, disk));
    EXPECT_FALSE(first.Restored());
    first.Close(Instance().m_device, disk);
    // Whether the driver hands out data worth storing is not assumed. The test looks at what Close
    // left on disk and expects the second Open to agree with that, either way.
    const bool stored = disk.Load(VK_saved_pipelines::KeyOf(device)).has_value();
    ngl::DiskCache later(m_folder, "test", 1 << 20);
    VK_saved_pipelines second;
    ASSERT_TRUE(second.Open(Instance().m_device, device, later));
    EXPECT_EQ(second.Restored(), stored);
    second.Close(Instance().m_device, later);
    // A version stamp of another layout reads nothing.
    ngl::DiskCache other_layout(m_folder, "test 2", 1 << 20);
    VK_saved_pipelines third;
    ASSERT_TRUE(third.Open(Instance().m_device, device, other_layout));
    EXPECT_FALSE(third.Restored());
    third.Close(Instance().m_device, other_layout);
}

}  // namespace
