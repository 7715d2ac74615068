/*
 * Checks how a SystemInfo record is turned into the flat list of titled items, each with an id, a
 * major and a minor text and typed attributes. Most tests fill a few fields, call
 * systemInfoItems() and look items up by title with onlyItem() or by position. Positions depend on
 * the fixed record order: the device, os and memory items are present even in an empty record, so
 * the first storage, battery or camera item has index 3 when nothing else is set. The helpers
 * return pointers and references into the list, so the list has to outlive them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sysinfo/ItemArchive.h"
#include "sysinfo/PropertyArchive.h"

namespace {

using sysinf::SystemInfo;

// Gives the item names in list order, so one comparison checks presence, number and sequence of
// the items.
std::vector<std::string> titles(const std::vector<SystemInfoItem>& items) {
    std::vector<std::string> result;
    for (const SystemInfoItem& item : items) {
        result.push_back(item.name);
    }
    return result;
}

std::vector<std::string> attributeNames(const SystemInfoItem& item) {
    std::vector<std::string> result;
    for (const SystemInfoAttribute& attribute : item.attributes) {
        result.push_back(attribute.name);
    }
    return result;
}

// Returns the first attribute with that name, or null when there is none; several tests rely on
// the null to show that an attribute was left out. The pointer refers into the item.
const SystemInfoAttribute* attribute(const SystemInfoItem& item, const std::string& name) {
    for (const SystemInfoAttribute& candidate : item.attributes) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// Finds the item with a title that should occur once. The result refers into the given vector, so
// callers that keep the reference must hold the list in a variable; a temporary list is enough
// only within a single expression.
const SystemInfoItem& onlyItem(const std::vector<SystemInfoItem>& items, const std::string& title) {
    const SystemInfoItem* found = nullptr;
    for (const SystemInfoItem& item : items) {
        if (item.name == title) {
            // A duplicate is reported without ending the test, and the search goes on with the
            // later item.
            EXPECT_EQ(found, nullptr) << "more than one " << title;
            found = &item;
        }
    }
    if (!found) {
        ADD_FAILURE() << "no item " << title;
        // ADD_FAILURE does not leave the function, so something must be returned. The static empty
        // item keeps the reference valid while the test runs on.
        static const SystemInfoItem kNone;
        return kNone;
    }
    return *found;
}

TEST(ItemArchiveTest, DefaultRecordGivesDeviceOsAndMemory) {
    // Ids start at 0, so the memory item, third in the list, has id 2. Its size is unknown and
    // appears as \"-1 B\" rather than as an empty text.
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(SystemInfo(), "");
    ASSERT_EQ(titles(items), (std::vector<std::string>{"device", "os", "memory"}));
    EXPECT_EQ(items[2].id, 2);
    EXPECT_EQ(items[2].major, "-1 B");
    EXPECT_EQ(items[2].minor, "");
    EXPECT_EQ(attributeNames(items[0]), (std::vector<std::string>{"image", "name", "manufacturer", "chipset"}));
    EXPECT_EQ(attributeNames(items[1]), (std::vector<std::string>{"name", "long", "short", "fingerprint", "arch", "build"}));
    EXPECT_EQ(attributeNames(items[2]), (std::vector<std::string>{"name", "details", "size"}));
}

// The fields are filled in a different order from the expected one, for example features before
// the battery and Vulkan before CUDA. The list must follow the record order and not the order of
// assignment.
TEST(ItemArchiveTest, MembersComeInRecordOrderWithGaplessIdsAndTheImageFolder) {
    SystemInfo info;
    info.display.resize(2);
    info.cpu.resize(1);
    info.gpu.resize(1);
    info.storage.resize(2);
    info.camera.resize(1);
    info.hasMultiGpu = true;
    info.hasGL = true;
    info.vulkan.devices.resize(2);
    info.hasVulkan = true;
    info.directx.devices.resize(1);
    info.hasDirectX = true;
    info.directx12.devices.resize(1);
    info.hasDirectX12 = true;
    info.cuda.devices.resize(1);
    info.hasCuda = true;
    info.features["wifi"] = true;
    info.hasFeatures = true;
    info.sensor["light"] = "12";
    info.hasSensors = true;
    info.battery.resize(1);

    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "asset:/images");
    EXPECT_EQ(titles(items),
              (std::vector<std::string>{"device", "os", "display", "display", "cpu", "gpu", "multiGpu", "memory", "storage",
                                        "storage", "battery", "backCamera", "Cuda device", "gl", "Vulkan device",
                                        "Vulkan device", "DirectX 11 device", "DirectX 12 device", "features", "sensor"}));
    // Ids equal positions across the different kinds of items, and the image folder given by the
    // caller is passed on to each item unchanged.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, static_cast<int64_t>(i));
        EXPECT_EQ(items[i].imagePrefix, "asset:/images");
    }
}

// Data without its has-flag is ignored even when it is filled in. Displays, processors, storage
// and batteries work differently: the tests above and below get items for them from the list size
// alone.
TEST(ItemArchiveTest, MembersWithoutTheirFlagGiveNoItem) {
    SystemInfo info;
    info.multiGpu.name = "sli";
    info.gl.GL_VENDOR = "Mesa";
    info.cl.platforms.resize(1);
    info.cl.platforms[0].devices.resize(1);
    info.vulkan.devices.resize(1);
    info.features["wifi"] = true;
    info.sensor["light"] = "1";
    EXPECT_EQ(titles(sysinf::systemInfoItems(info, "")), (std::vector<std::string>{"device", "os", "memory"}));
}

TEST(ItemArchiveTest, DisplayTextsFollowTheMajorMinorFlag) {
    SystemInfo info;
    info.display.resize(2);
    info.display[0].name = "Panel";
    info.display[0].widthPixels = 2560;
    info.display[0].heightPixels = 1440;
    // The second display is a copy that differs just in the flag, so the differing texts below can
    // come from nothing else.
    info.display[1] = info.display[0];
    info.display[1].hasMajorMinor = true;
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    EXPECT_EQ(items[2].major, "Panel");
    EXPECT_EQ(items[2].minor, "2560x1440");
    // With the flag set the stored major and minor texts are used as they are, even though both
    // are empty here. Without it they are derived from the name and the resolution, 2560x1440.
    EXPECT_EQ(items[3].major, "");
    EXPECT_EQ(items[3].minor, "");
    EXPECT_EQ(attributeNames(items[2]),
              (std::vector<std::string>{"name", "diagonal", "widthPixels", "heightPixels", "xDpi", "yDpi"}));
    EXPECT_EQ(attribute(items[2], "widthPixels")->value.type, CursorValue::TYPE_INTEGER);
    EXPECT_EQ(attribute(items[2], "widthPixels")->value.integer, 2560);
    EXPECT_EQ(attribute(items[2], "diagonal")->value.type, CursorValue::TYPE_REAL);
    // An unknown real value is kept as -1.0 in the attribute instead of being left out.
    EXPECT_EQ(attribute(items[2], "diagonal")->value.real, -1.0);
}

// A count of -1 means unknown and its part is omitted together with the separator. Zero counts as
// known and is printed, so {0, 0} and {-1, -1} give different texts.
TEST(ItemArchiveTest, ProcessorMinorTextNamesTheCountsItKnows) {
    struct Case { int32_t cores; int32_t threads; const char* minor; };
    static const Case kCases[] = {
        {8, 16, "Number of cores: 8, Number of logical processors: 16"},
        {-1, 16, "Number of logical processors: 16"},
        {4, -1, "Number of cores: 4"},
        {0, 0, "Number of cores: 0, Number of logical processors: 0"},
        {-1, -1, ""},
    };
    for (const Case& c : kCases) {
        SystemInfo info;
        info.cpu.resize(1);
        info.cpu[0].cores = c.cores;
        info.cpu[0].threads = c.threads;
        EXPECT_EQ(onlyItem(sysinf::systemInfoItems(info, ""), "cpu").minor, c.minor) << c.cores << " " << c.threads;
    }
}

// The size is cut down to a whole number and not rounded: 1536 bytes are 1.5 KiB and give \"1
// KiB\", and 500107862016 bytes are about 465.8 GiB and give \"465 GiB\". INT64_MAX is one byte
// short of 8 EiB and so shows 7. Negative values stay in bytes whatever their magnitude.
TEST(ItemArchiveTest, ByteSizesTakeTheLargestWholeBinaryUnit) {
    struct Case { int64_t bytes; const char* text; };
    static const Case kCases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KiB"},
        {1536, "1 KiB"},
        {int64_t{1} << 34, "16 GiB"},
        {500107862016, "465 GiB"},
        {INT64_MAX, "7 EiB"},
        {-1, "-1 B"},
        {-5000, "-5000 B"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(sysinf::formatByteSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(ItemArchiveTest, MemoryAndStorageShowSizeTexts) {
    SystemInfo info;
    info.memory.size = int64_t{1} << 34;
    info.memory.details = "DDR5";
    // The third storage entry keeps its default size, which covers the text for an unknown size.
    info.storage.resize(3);
    info.storage[0].size = 1023;
    info.storage[1].size = 1536;
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& memory = onlyItem(items, "memory");
    EXPECT_EQ(memory.major, "16 GiB");
    EXPECT_EQ(memory.minor, "DDR5");
    // The memory name is the formatted size, while the size attribute keeps the exact number of
    // bytes for later use.
    EXPECT_EQ(attribute(memory, "name")->value.text, "16 GiB");
    EXPECT_EQ(attribute(memory, "size")->value.integer, int64_t{1} << 34);
    // Storage follows memory in the list, so its three entries have the indices 3 to 5.
    EXPECT_EQ(items[3].minor, "1023 B");
    EXPECT_EQ(items[4].minor, "1 KiB");
    EXPECT_EQ(items[5].minor, "-1 B");
    EXPECT_EQ(attribute(items[3], "isRemovable")->value.integer, 0);
}

// The minor text joins the charge and the connection state. A level is a fraction, so 0.5 becomes
// \"50%\" and 0.875 becomes \"87.5%\", with decimals shown just where they are needed.
TEST(ItemArchiveTest, BatteryShowsTechnologyAndChargeInPercent) {
    SystemInfo info;
    info.battery.resize(3);
    info.battery[0].level = 0.5;
    info.battery[0].technology = "Li-ion";
    info.battery[1].level = 0.875;
    info.battery[1].isConnected = true;
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    ASSERT_EQ(items[3].name, "battery");
    EXPECT_EQ(items[3].major, "Li-ion");
    EXPECT_EQ(items[3].minor, "50%, disconnected");
    EXPECT_EQ(items[4].minor, "87.5%, connected");
    // The third battery has no level set, so the charge reads \"Unknown\"; the connection state is
    // still given.
    EXPECT_EQ(items[5].minor, "Unknown, disconnected");
    EXPECT_EQ(attributeNames(items[3]),
              (std::vector<std::string>{"level", "mah", "technology", "isCharging", "isConnected"}));
    // Flags are stored as the integers 0 and 1, while the level attribute keeps the fraction and
    // not the percentage.
    EXPECT_EQ(attribute(items[3], "isConnected")->value.type, CursorValue::TYPE_INTEGER);
    EXPECT_EQ(attribute(items[3], "isConnected")->value.integer, 0);
    EXPECT_EQ(attribute(items[3], "level")->value.real, 0.5);
}

TEST(ItemArchiveTest, CamerasAreFrontOnlyForTheExactFrontTypeAndHaveNoMajorText) {
    SystemInfo info;
    // The lower-case spelling and the empty type are there to show that anything but the exact
    // text counts as a back camera.
    for (const char* type : {"CAMERA_TYPE_BACK", "", "camera_type_front", "CAMERA_TYPE_FRONT"}) {
        sysinf::CameraInfo camera;
        camera.type = type;
        camera.name = "Cam";
        camera.hasMajorMinor = true;
        camera.major = "Major";
        camera.minor = "Minor";
        info.camera.push_back(camera);
    }
    // Clearing the flag on the first camera separates the two cases: its minor text is dropped,
    // while the second camera shows \"Minor\".
    info.camera[0].hasMajorMinor = false;
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(titles(items), (std::vector<std::string>{"device", "os", "memory", "backCamera", "backCamera",
                                                       "backCamera", "frontCamera"}));
    for (std::size_t i = 3; i < items.size(); ++i) {
        // The stored text \"Major\" is not shown for a camera even where the flag is set, unlike
        // for a display.
        EXPECT_EQ(items[i].major, "");
    }
    EXPECT_EQ(items[3].minor, "");
    EXPECT_EQ(items[4].minor, "Minor");
    EXPECT_EQ(attribute(items[6], "hasFlash")->value.integer, 0);
    EXPECT_EQ(attribute(items[6], "pictureResolutionMP")->value.type, CursorValue::TYPE_REAL);
}

TEST(ItemArchiveTest, OpenCLItemsPerDeviceStartWithTheirPlatform) {
    SystemInfo info;
    info.hasCL = true;
    info.cl.driverPath = "/usr/lib/libOpenCL.so.1";
    // The second platform has no devices and so gives no item, since items are made per device and
    // not per platform.
    info.cl.platforms.resize(2);
    // This reference points into the vector, so the list of platforms must not be resized while it
    // is in use.
    sysinf::CLPlatformInfo& platform = info.cl.platforms[0];
    platform.CL_PLATFORM_VENDOR = "Vendor";
    platform.CL_PLATFORM_EXTENSIONS = {"cl_khr_icd", "cl_khr_fp64"};
    platform.CL_PLATFORM_MAJOR = 3;
    platform.devices.resize(2);
    platform.devices[0].CL_DEVICE_NAME = "First";
    platform.devices[0].CL_DEVICE_VERSION = "OpenCL 3.0";
    platform.devices[0].CL_DEVICE_MAX_WORK_ITEM_SIZES = {4096, 4096, 64};
    platform.devices[0].numberValues["CL_DEVICE_MAX_COMPUTE_UNITS"] = 20;
    platform.devices[0].listValues["CL_DEVICE_EXTENSIONS"] = {"a", "b"};
    platform.devices[0].image_formats.resize(3);
    platform.devices[1].CL_DEVICE_NAME = "Second";
    platform.devices[1].error = "query failed";

    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    ASSERT_EQ(titles(items), (std::vector<std::string>{"device", "os", "memory", "OpenCL device", "OpenCL device"}));
    const std::vector<std::string> platformNames = {"CL_PLATFORM_VENDOR", "CL_PLATFORM_NAME", "CL_PLATFORM_VERSION",
                                                    "CL_PLATFORM_PROFILE", "CL_PLATFORM_EXTENSIONS",
                                                    "CL_PLATFORM_MAJOR", "CL_PLATFORM_MINOR"};
    // Both devices repeat the seven attributes of their platform ahead of their own, so an item
    // can be read without its neighbours.
    for (const SystemInfoItem* item : {&items[3], &items[4]}) {
        const std::vector<std::string> names = attributeNames(*item);
        // The comparison below forms begin() + 7, which is valid only when there are at least
        // seven names.
        ASSERT_GE(names.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7), platformNames);
        EXPECT_EQ(attribute(*item, "CL_PLATFORM_VENDOR")->value.text, "Vendor");
        // Lists become one text with a line break between the entries; the work item sizes 4096,
        // 4096 and 64 are joined the same way.
        EXPECT_EQ(attribute(*item, "CL_PLATFORM_EXTENSIONS")->value.text, "cl_khr_icd\ncl_khr_fp64");
    }
    EXPECT_EQ(items[3].major, "First");
    EXPECT_EQ(items[3].minor, "OpenCL 3.0");
    // An empty error gives no attribute at all, so the presence of \"error\" by itself marks a
    // device whose query failed.
    EXPECT_EQ(attribute(items[3], "error"), nullptr);
    EXPECT_EQ(attribute(items[3], "CL_DEVICE_MAX_WORK_ITEM_SIZES")->value.text, "4096\n4096\n64");
    EXPECT_EQ(attribute(items[3], "CL_DEVICE_MAX_COMPUTE_UNITS")->value.integer, 20);
    EXPECT_EQ(attribute(items[3], "CL_DEVICE_EXTENSIONS")->value.text, "a\nb");
    // Image formats are left out of the item even though three are set.
    EXPECT_EQ(attribute(items[3], "image_formats"), nullptr);
    EXPECT_EQ(attribute(items[4], "error")->value.text, "query failed");
}

TEST(ItemArchiveTest, MultiGpuItemHasNoTextsAndStartsWithNameAndDriver) {
    SystemInfo info;
    info.hasMultiGpu = true;
    info.multiGpu.name = "sli";
    info.multiGpu.driver = "551.23";
    // A major text without its flag has no effect: the name attribute stays \"sli\" and both item
    // texts stay empty.
    info.multiGpu.major = "SLI";
    info.multiGpu.enabled = true;
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& multiGpu = onlyItem(items, "multiGpu");
    EXPECT_EQ(multiGpu.major, "");
    EXPECT_EQ(multiGpu.minor, "");
    EXPECT_EQ(attributeNames(multiGpu), (std::vector<std::string>{"name", "driver", "error", "gpuCount", "enabled"}));
    EXPECT_EQ(multiGpu.attributes[0].value.text, "sli");
    EXPECT_EQ(multiGpu.attributes[4].value.integer, 1);

    info.multiGpu.hasMajorMinor = true;
    // With the flag set, the stored major text \"SLI\" replaces the name in the first attribute.
    EXPECT_EQ(onlyItem(sysinf::systemInfoItems(info, ""), "multiGpu").attributes[0].value.text, "SLI");
}

// The shading group needs version 3.0 and the compute group 3.1. The case 2.1 shows that the minor
// number counts only after the major one, since its 1 alone does not bring in the compute group.
TEST(ItemArchiveTest, OpenGLVersionGroupsAppearFrom30And31On) {
    struct Case { int32_t major; int32_t minor; bool hasShadingGroup; bool hasComputeGroup; };
    static const Case kCases[] = {
        {4, 5, true, true}, {4, 6, true, true}, {3, 0, true, false}, {3, 1, true, true}, {3, 2, true, true}, {2, 1, false, false},
    };
    for (const Case& c : kCases) {
        SystemInfo info;
        info.hasGL = true;
        info.gl.versionMajor = c.major;
        info.gl.versionMinor = c.minor;
        // The number of formats is not a field that the test sets; it is derived from the length
        // of this list, hence the expected 2.
        info.gl.GL_PROGRAM_BINARY_FORMATS = {"a", "b"};
        const std::vector<SystemInfoItem> glItems = sysinf::systemInfoItems(info, "");
        const SystemInfoItem& gl = onlyItem(glItems, "gl");
        EXPECT_EQ(attribute(gl, "GL_SHADING_LANGUAGE_VERSION") != nullptr, c.hasShadingGroup) << c.major << c.minor;
        EXPECT_EQ(attribute(gl, "GL_NUM_PROGRAM_BINARY_FORMATS") != nullptr, c.hasShadingGroup);
        EXPECT_EQ(attribute(gl, "GL_MAX_COMPUTE_WORK_GROUP_SIZE") != nullptr, c.hasComputeGroup);
        if (c.hasShadingGroup) {
            EXPECT_EQ(attribute(gl, "GL_NUM_PROGRAM_BINARY_FORMATS")->value.integer, 2);
        }
    }
}

// No version is set here, so the version groups are absent and the complete attribute list can be
// compared. The limits keep the order in which they were given, GL_MAX_SAMPLES first, although
// that is not alphabetical.
TEST(ItemArchiveTest, OpenGLItemListsLimitsAfterTheFixedFields) {
    SystemInfo info;
    info.hasGL = true;
    info.gl.GL_VENDOR = "Mesa";
    info.gl.GL_VERSION = "4.5 (Core Profile) Mesa 22.3.6";
    info.gl.GL_MAX_VIEWPORT_DIMS = {16384, 8192};
    info.gl.GL_COMPRESSED_TEXTURE_FORMATS = {"GL_COMPRESSED_RGB_S3TC_DXT1_EXT"};
    info.gl.limits = {{"GL_MAX_SAMPLES", 4}, {"GL_MAX_CLIP_DISTANCES", 8}};
    info.gl.GL_SHADER_COMPILER = true;
    const std::vector<SystemInfoItem> glItems = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& gl = onlyItem(glItems, "gl");
    // The renderer is empty in this record, so the headline falls back to the vendor.
    EXPECT_EQ(gl.major, "Mesa");
    EXPECT_EQ(gl.minor, "4.5 (Core Profile) Mesa 22.3.6");
    EXPECT_EQ(attributeNames(gl),
              (std::vector<std::string>{"GL_VENDOR", "GL_VERSION", "GL_RENDERER", "GL_EXTENSIONS",
                                        "GL_ALIASED_LINE_WIDTH_RANGE", "GL_ALIASED_POINT_SIZE_RANGE",
                                        "GL_MAX_VIEWPORT_DIMS", "GL_NUM_COMPRESSED_TEXTURE_FORMATS",
                                        "GL_COMPRESSED_TEXTURE_FORMATS", "GL_NUM_SHADER_BINARY_FORMATS",
                                        "GL_SHADER_BINARY_FORMATS", "GL_MAX_SAMPLES", "GL_MAX_CLIP_DISTANCES",
                                        "GL_SHADER_COMPILER"}));
    EXPECT_EQ(attribute(gl, "GL_MAX_VIEWPORT_DIMS")->value.text, "16384\n8192");
    EXPECT_EQ(attribute(gl, "GL_EXTENSIONS")->value.type, CursorValue::TYPE_TEXT);
    // An empty list still gives an attribute with empty text, unlike the empty OpenCL error, which
    // is dropped.
    EXPECT_EQ(attribute(gl, "GL_EXTENSIONS")->value.text, "");
    EXPECT_EQ(attribute(gl, "GL_NUM_COMPRESSED_TEXTURE_FORMATS")->value.integer, 1);
    EXPECT_EQ(attribute(gl, "GL_SHADER_COMPILER")->value.integer, 1);
}

// The same record is written in two ways. The item shows the renderer as its major text, while the
// property map keeps the vendor under its major key, so a change to one must not carry over to the
// other.
TEST(ItemArchiveTest, TheOpenGLHeadlineNamesTheRendererWhileTheServerKeepsTheVendor) {
    SystemInfo info;
    info.hasGL = true;
    info.gl.GL_VENDOR = "Mesa/X.org";
    info.gl.GL_RENDERER = "llvmpipe (LLVM 15.0.6, 256 bits)";
    info.gl.GL_VERSION = "4.5 (Compatibility Profile) Mesa 22.3.6";
    const std::vector<SystemInfoItem> glItems = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& gl = onlyItem(glItems, "gl");
    EXPECT_EQ(gl.major, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(gl.minor, "4.5 (Compatibility Profile) Mesa 22.3.6");
    EXPECT_EQ(attribute(gl, "GL_VENDOR")->value.text, "Mesa/X.org");
    EXPECT_EQ(sysinf::deviceProperties(info).getString("api/gl/features/major", ""), "Mesa/X.org");
}

TEST(ItemArchiveTest, OnlyExactMajorAndMinorNamesFillTheTexts) {
    SystemInfo info;
    info.cpu.resize(1);
    info.cpu[0].name = "Processor";
    // The names differ in the case of the first letter alone. \"Major\" stays an ordinary
    // attribute, whereas \"major\" is taken as the item text and vanishes from the attributes.
    info.cpu[0].attributes = {{"Major", "capital"}, {"major", "from attributes"}, {"socket", "AM5"}};
    const std::vector<SystemInfoItem> cpuItems = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& cpu = onlyItem(cpuItems, "cpu");
    // The processor's name wins over the text supplied through the attributes.
    EXPECT_EQ(cpu.major, "Processor");
    EXPECT_EQ(attributeNames(cpu), (std::vector<std::string>{"Major", "socket", "name", "cores", "threads", "frequency"}));
    EXPECT_EQ(cpu.attributes[0].value.text, "capital");
}

// Attributes hold signed 64-bit integers, so a value from 2^63 upwards turns negative with the
// same bits, as the luid does. A 32-bit value is widened without its sign, so 0xFFFFFFFF reads
// 4294967295 and not -1.
TEST(ItemArchiveTest, UnsignedNumbersKeepTheirBits) {
    SystemInfo info;
    info.hasVulkan = true;
    info.vulkan.devices.resize(1);
    sysinf::VulkanDeviceInfo& device = info.vulkan.devices[0];
    device.luid = 0x8000000000000001ull;
    device.vendorID = 0xFFFFFFFFu;
    device.major = "lavapipe";
    device.features = {{"features.geometryShader", true}};
    device.floatLimits = {{"limits.maxSamplerLodBias", 15.5f}};
    device.instanceExtensions = {"VK_KHR_surface", "VK_KHR_xlib_surface"};
    const std::vector<SystemInfoItem> vulkanItems = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& vulkan = onlyItem(vulkanItems, "Vulkan device");
    EXPECT_EQ(vulkan.major, "lavapipe");
    EXPECT_EQ(attribute(vulkan, "luid")->value.integer, static_cast<int64_t>(0x8000000000000001ull));
    EXPECT_LT(attribute(vulkan, "luid")->value.integer, 0);
    EXPECT_EQ(attribute(vulkan, "vendorID")->value.integer, 4294967295);
    EXPECT_EQ(attribute(vulkan, "Instance Extensions")->value.text, "VK_KHR_surface\nVK_KHR_xlib_surface");
    EXPECT_EQ(attribute(vulkan, "Device Extensions")->value.text, "");
    EXPECT_EQ(attribute(vulkan, "features.geometryShader")->value.integer, 1);
    // 15.5 has an exact binary form, so the exact comparison still holds after the change from
    // float to double.
    EXPECT_EQ(attribute(vulkan, "limits.maxSamplerLodBias")->value.real, 15.5);
}

// The CUDA text is put together from the compute capability and the driver number. The Direct3D
// text comes from the feature level unless a feature named \"minor\" supplies its own.
TEST(ItemArchiveTest, ComputeAndDirect3DItemsDeriveTheirTexts) {
    SystemInfo info;
    info.hasCuda = true;
    info.cuda.devices.resize(1);
    info.cuda.devices[0].cuDeviceGetName = "GeForce";
    info.cuda.devices[0].ccMajor = 8;
    info.cuda.devices[0].ccMinor = 6;
    info.cuda.devices[0].cuDriverGetVersion = 12020;
    info.cuda.devices[0].attributes = {{"WARP_SIZE", 32}};
    info.hasDirectX12 = true;
    info.directx12.devices.resize(1);
    info.directx12.devices[0].name = "Adapter";
    info.directx12.devices[0].featureLevelMajor = 12;
    info.directx12.devices[0].featureLevelMinor = 1;
    // This feature bears the reserved name \"minor\", so it replaces the derived text \"Feature
    // level: 12.1\".
    info.directx12.devices[0].textFeatures = {{"minor", "from a feature"}};
    info.directx12.devices[0].numberFeatures = {{"Tier", 0xFFFFFFFFu}};
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& cuda = onlyItem(items, "Cuda device");
    EXPECT_EQ(cuda.major, "GeForce");
    EXPECT_EQ(cuda.minor, "CUDA 8.6 (driver version 12020)");
    EXPECT_EQ(attributeNames(cuda),
              (std::vector<std::string>{"cuDeviceGetName", "cuDriverGetVersion", "ccMajor", "ccMinor", "WARP_SIZE"}));
    const SystemInfoItem& dx = onlyItem(items, "DirectX 12 device");
    EXPECT_EQ(dx.major, "Adapter");
    EXPECT_EQ(dx.minor, "from a feature");
    EXPECT_EQ(attribute(dx, "Tier")->value.integer, 4294967295);
    // Without that feature the derived text returns, which shows that the feature level had been
    // overridden and not lost.
    info.directx12.devices[0].textFeatures.clear();
    EXPECT_EQ(onlyItem(sysinf::systemInfoItems(info, ""), "DirectX 12 device").minor, "Feature level: 12.1");
}

TEST(ItemArchiveTest, AMetalDeviceIsOneItemWithItsFeatureSetAndName) {
    SystemInfo info;
    info.hasMetal = true;
    info.metal.devices.resize(2);
    info.metal.devices[0].FEATURE_SET = "macOS_GPUFamily2_v1";
    info.metal.devices[0].DEVICE_NAME = "GPU";
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    // The second Metal device has no fields set and still gets its item, so the number of items
    // follows the number of devices.
    ASSERT_EQ(titles(items), (std::vector<std::string>{"device", "os", "memory", "Metal device", "Metal device"}));
    EXPECT_EQ(items[3].major, "macOS_GPUFamily2_v1");
    EXPECT_EQ(items[3].minor, "GPU");
}

// Features and sensors are gathered into one item per group, with an attribute for each entry,
// instead of one item per entry.
TEST(ItemArchiveTest, FeaturesAndSensorsAreOneItemEachInNameOrder) {
    SystemInfo info;
    info.hasFeatures = true;
    // The entries are given out of order and come back sorted by name. A feature that is absent,
    // such as bluetooth, is listed with the value 0 and not skipped.
    info.features = {{"wifi", true}, {"bluetooth", false}, {"camera (face)", true}};
    info.hasSensors = true;
    info.sensor = {{"thermometer", "40"}, {"minor", "sensor text"}};
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    const SystemInfoItem& features = onlyItem(items, "features");
    EXPECT_EQ(features.major, "");
    EXPECT_EQ(attributeNames(features), (std::vector<std::string>{"bluetooth", "camera (face)", "wifi"}));
    EXPECT_EQ(features.attributes[0].value.integer, 0);
    EXPECT_EQ(features.attributes[2].value.integer, 1);
    const SystemInfoItem& sensor = onlyItem(items, "sensor");
    // The sensor named \"minor\" fills the item text and is therefore missing from the attributes,
    // which leaves the thermometer alone.
    EXPECT_EQ(sensor.minor, "sensor text");
    ASSERT_EQ(attributeNames(sensor), (std::vector<std::string>{"thermometer"}));
    // A reading that looks like a number stays text, because sensors are stored as strings.
    EXPECT_EQ(sensor.attributes[0].value.type, CursorValue::TYPE_TEXT);
    EXPECT_EQ(sensor.attributes[0].value.text, "40");
}

TEST(ItemArchiveTest, TextsAreNotTrimmedAndNumbersUseTheClassicFormat) {
    SystemInfo info;
    info.device.hasMajorMinor = true;
    info.device.major = "  padded  ";
    info.device.name = " name ";
    info.hasVulkan = true;
    info.vulkan.devices.resize(1);
    // Numeric limits with the reserved names also fill the item texts, which is how the test gets
    // to see how numbers are written as text.
    info.vulkan.devices[0].intLimits = {{"major", -5}};
    info.vulkan.devices[0].floatLimits = {{"minor", 1234567.0f}};
    const std::vector<SystemInfoItem> items = sysinf::systemInfoItems(info, "");
    // Leading and trailing spaces survive in both the item text and the attribute, unlike in the
    // OpenCL configuration rows, where white space is collapsed.
    EXPECT_EQ(items[0].major, "  padded  ");
    EXPECT_EQ(attribute(items[0], "name")->value.text, " name ");
    const SystemInfoItem& vulkan = onlyItem(items, "Vulkan device");
    EXPECT_EQ(vulkan.major, "-5");
    // Floating-point numbers are written with six significant digits, the default of C++ streams,
    // so 1234567 turns into 1.23457e+06 and loses its last digit.
    EXPECT_EQ(vulkan.minor, "1.23457e+06");
}

} // namespace
