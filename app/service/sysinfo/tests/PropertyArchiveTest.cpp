/*
 * Pins down how a SystemInfo record is flattened into text properties under slash-separated keys.
 * Each test but the one for trim fills a few fields by hand, passes the record to deviceProperties
 * and compares the resulting keys and texts, so no hardware is involved. Some comparisons take a
 * whole subtree, which also catches keys that should not be there, while others look at single
 * keys. The expected key names are spelled out literally, so renaming a level or a field shows up
 * here.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sysinfo/PropertyArchive.h"

namespace {

using sysinf::SystemInfo;
using Entries = std::map<std::string, std::string>;

// Walks the cursor over the keys below `prefix` and copies them into a sorted map. Keys keep their
// full path, prefix included, and the default empty prefix takes the whole map, so one comparison
// covers both missing and surplus keys.
Entries entries(const sysinf::PropertyMap& properties, const std::string& prefix = "") {
    Entries result;
    for (auto entry = properties.withPrefix(prefix); !entry.atEnd(); entry.next()) {
        result[entry.key()] = entry.value();
    }
    return result;
}

// The marker keeps a missing key apart from a key with empty text; the tests below rely on that
// difference.
std::string value(const sysinf::PropertyMap& properties, const std::string& key) {
    const std::string* text = properties.find(key);
    return text ? *text : "<absent>";
}

TEST(PropertyArchiveTest, DefaultRecordGivesTheFixedKeysAndEmptyListCounts) {
    // This is the complete output for an untouched record. Unknown numbers appear as -1, which the
    // memory texts render as "-1 B", and each empty list still writes its count. No api, multiGpu,
    // features or sensor key may appear, because their flags are off.
    const Entries expected = {
        {"device/major", ""}, {"device/minor", ""}, {"device/image", ""}, {"device/name", ""},
        {"device/manufacturer", ""}, {"device/chipset", ""},
        {"os/major", ""}, {"os/minor", ""}, {"os/name", ""}, {"os/long", ""}, {"os/short", ""},
        {"os/fingerprint", ""}, {"os/arch", ""}, {"os/build", ""},
        {"display/count", "0"}, {"cpu/count", "0"}, {"gpu/count", "0"}, {"storage/count", "0"},
        {"battery/count", "0"}, {"camera/count", "0"},
        {"memory/major", "-1 B"}, {"memory/minor", ""}, {"memory/name", "-1 B"}, {"memory/details", ""},
        {"memory/size", "-1"},
    };
    EXPECT_EQ(entries(sysinf::deviceProperties(SystemInfo())), expected);
}

TEST(PropertyArchiveTest, ListElementsLieBelowTheirIndexWithTranslatedLevels) {
    SystemInfo info;
    // Twelve elements bring in a two-digit index, so "display/11/" has to be written in plain
    // decimal, without padding.
    info.display.resize(12);
    info.display[0].name = "Panel";
    info.display[0].widthPixels = 2560;
    info.display[0].heightPixels = 1440;
    info.display[0].xDpi = 108.79;
    info.display[0].yDpi = 108.79;
    info.display[0].diagonal = 27.0;
    info.display[11].name = "Last";
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    // Comparing the whole subtree shows that widthPixels and xDpi appear only under their
    // translated levels, res/x and dpi/x, and not under their field names as well.
    EXPECT_EQ(entries(properties, "display/0/"), (Entries{
        {"display/0/major", "Panel"}, {"display/0/minor", "2560x1440"}, {"display/0/name", "Panel"},
        {"display/0/diagonal", "27"}, {"display/0/res/x", "2560"}, {"display/0/res/y", "1440"},
        {"display/0/dpi/x", "108.79"}, {"display/0/dpi/y", "108.79"}}));
    EXPECT_EQ(value(properties, "display/count"), "12");
    EXPECT_EQ(value(properties, "display/11/name"), "Last");
    // Index 12 is one past the last element, so nothing may be written there.
    EXPECT_EQ(value(properties, "display/12/name"), "<absent>");
}

TEST(PropertyArchiveTest, DerivedTextsStandInForMissingMajorMinor) {
    SystemInfo info;
    // Exactly 16 * 1024^3 bytes, hence "16 GiB" with no remainder.
    info.memory.size = 17179869184;
    info.storage.resize(1);
    // Divided by 1024^3 this is about 465.76, and the expected "465 GiB" shows that the fraction
    // is cut off, not rounded.
    info.storage[0].size = 500107862016;
    info.storage[0].isRemovable = true;
    info.cpu.resize(1);
    info.cpu[0].cores = 4;
    info.gpu.resize(1);
    info.gpu[0].name = "Adapter";
    info.gpu[0].driver = "31.0";
    info.gpu[0].memory = 8589934592;
    info.device.manufacturer = "Maker";
    info.device.name = "Model";
    info.os.longName = "Debian GNU/Linux 12";
    info.os.build = "6.1.0";
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    EXPECT_EQ(value(properties, "memory/major"), "16 GiB");
    EXPECT_EQ(value(properties, "memory/name"), "16 GiB");
    EXPECT_EQ(value(properties, "memory/size"), "17179869184");
    EXPECT_EQ(value(properties, "storage/0/minor"), "465 GiB");
    EXPECT_EQ(value(properties, "storage/0/is/removable"), "1");
    EXPECT_EQ(value(properties, "cpu/0/minor"), "Number of cores: 4");
    // Only the cores were set, so the thread count keeps its unknown value of -1 and is still
    // written.
    EXPECT_EQ(value(properties, "cpu/0/threads"), "-1");
    EXPECT_EQ(value(properties, "gpu/0/major"), "Adapter");
    EXPECT_EQ(value(properties, "gpu/0/minor"), "31.0");
    EXPECT_EQ(value(properties, "gpu/0/memory"), "8589934592");
    // Major and minor are left unset in these records; the device takes them from manufacturer and
    // name, the system from its long name and build.
    EXPECT_EQ(value(properties, "device/major"), "Maker");
    EXPECT_EQ(value(properties, "device/minor"), "Model");
    EXPECT_EQ(value(properties, "os/major"), "Debian GNU/Linux 12");
    EXPECT_EQ(value(properties, "os/minor"), "6.1.0");

    // With the flag set, the record's own major text wins over the derived one. The name ignores
    // the flag and still comes from the size.
    info.memory.hasMajorMinor = true;
    info.memory.major = "Installed";
    EXPECT_EQ(value(sysinf::deviceProperties(info), "memory/major"), "Installed");
    EXPECT_EQ(value(sysinf::deviceProperties(info), "memory/name"), "16 GiB");
}

TEST(PropertyArchiveTest, TrimRemovesOnlyOuterAsciiWhiteSpace) {
    struct Case { const char* input; const char* trimmed; };
    // The cases cover all six ASCII white space characters on both sides, inner runs that must
    // stay, and texts that trim down to nothing. Byte 0xA0 must survive: it is not ASCII, and in
    // UTF-8 it can be the last byte of a letter, which trimming would cut in half.
    static const Case kCases[] = {
        {"  NVIDIA GeForce  ", "NVIDIA GeForce"},
        {" \t\n\v\f\rword\r\f\v\n\t ", "word"},
        {"inner  \t space", "inner  \t space"},
        {" \t ", ""},
        {"", ""},
        {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(sysinf::trim(c.input), c.trimmed) << c.input;
    }
}

TEST(PropertyArchiveTest, TextsAndTextListsAreTrimmedAndJoinedWithSpaces) {
    SystemInfo info;
    info.gpu.resize(1);
    info.gpu[0].name = "  NVIDIA GeForce  ";
    info.gpu[0].attributes["PNPDeviceID"] = "  PCI\\VEN_10DE  ";
    info.hasGL = true;
    info.gl.GL_EXTENSIONS = {"a", "b c "};
    // Each element is trimmed before joining: "a", " ", "b" become "a", "", "b", and joining with
    // single spaces leaves two spaces in the middle. The blank element also still counts, so the
    // number of formats is 3.
    info.gl.GL_COMPRESSED_TEXTURE_FORMATS = {"a", " ", "b"};
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    EXPECT_EQ(value(properties, "gpu/0/name"), "NVIDIA GeForce");
    EXPECT_EQ(value(properties, "gpu/0/PNPDeviceID"), "PCI\\VEN_10DE");
    EXPECT_EQ(value(properties, "api/gl/features/GL_EXTENSIONS"), "a b c");
    EXPECT_EQ(value(properties, "api/gl/features/GL_COMPRESSED_TEXTURE_FORMATS"), "a  b");
    EXPECT_EQ(value(properties, "api/gl/features/GL_NUM_COMPRESSED_TEXTURE_FORMATS"), "3");
    // An empty list still writes its key with an empty text; a missing key would read "<absent>".
    EXPECT_EQ(value(properties, "api/gl/features/GL_SHADER_BINARY_FORMATS"), "");
}

TEST(PropertyArchiveTest, FixedFieldsOverwriteAttributesOfTheSameKey) {
    SystemInfo info;
    info.display.resize(1);
    info.display[0].name = "Panel";
    info.display[0].widthPixels = 1920;
    // Two attributes clash with fixed fields on purpose. "name" must lose to the field, and
    // "widthPixels" must neither survive under its own key nor change res/x from 1920 to 1. The
    // harmless "hdr" passes through, trimmed.
    info.display[0].attributes = {{"name", "attribute name"}, {"widthPixels", "1"}, {"hdr", " no "}};
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    EXPECT_EQ(value(properties, "display/0/name"), "Panel");
    EXPECT_EQ(value(properties, "display/0/res/x"), "1920");
    EXPECT_EQ(value(properties, "display/0/widthPixels"), "<absent>");
    EXPECT_EQ(value(properties, "display/0/hdr"), "no");
}

TEST(PropertyArchiveTest, OpenCLDataLiesBelowApiWithShortenedParameterNames) {
    SystemInfo info;
    info.hasCL = true;
    info.cl.driverPath = "libOpenCL.so.1";
    info.cl.platforms.resize(1);
    // The references point into the two vectors, so neither may be resized after this; `device` is
    // used again further down to add the error.
    sysinf::CLPlatformInfo& platform = info.cl.platforms[0];
    platform.CL_PLATFORM_VENDOR = "The pocl project";
    platform.CL_PLATFORM_EXTENSIONS = {"cl_khr_icd", "cl_khr_fp64"};
    platform.CL_PLATFORM_MAJOR = 3;
    platform.devices.resize(1);
    sysinf::CLDeviceInfo& device = platform.devices[0];
    device.CL_DEVICE_NAME = "cpu";
    device.CL_DRIVER_VERSION = "3.1";
    device.CL_DEVICE_OPENCL_C_VERSION = "OpenCL C 1.2";
    device.CL_DEVICE_MAX_WORK_ITEM_SIZES = {4096, 4096, 64};
    // Parameters held in the number, text and list maps must end up beside the fixed fields, under
    // the same shortened names.
    device.numberValues["CL_DEVICE_MAX_COMPUTE_UNITS"] = 20;
    device.textValues["CL_DEVICE_GLOBAL_MEM_CACHE_TYPE"] = "READ_WRITE";
    device.listValues["CL_DEVICE_EXTENSIONS"] = {"cl_khr_byte", "cl_khr_fp16"};
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    const std::string d = "api/cl/platforms/0/devices/0/";
    EXPECT_EQ(value(properties, "api/cl/driverPath"), "libOpenCL.so.1");
    EXPECT_EQ(value(properties, "api/cl/platforms/count"), "1");
    EXPECT_EQ(value(properties, "api/cl/platforms/0/vendor"), "The pocl project");
    EXPECT_EQ(value(properties, "api/cl/platforms/0/extensions"), "cl_khr_icd cl_khr_fp64");
    EXPECT_EQ(value(properties, "api/cl/platforms/0/major"), "3");
    EXPECT_EQ(value(properties, "api/cl/platforms/0/devices/count"), "1");
    // The device name is written twice, as the headline under major and under its own key.
    EXPECT_EQ(value(properties, d + "major"), "cpu");
    EXPECT_EQ(value(properties, d + "name"), "cpu");
    // Keys are in lower case and lose the CL_DEVICE_ prefix. CL_DRIVER_VERSION has no such prefix,
    // so it loses just CL_ and becomes driver_version.
    EXPECT_EQ(value(properties, d + "driver_version"), "3.1");
    EXPECT_EQ(value(properties, d + "opencl_c_version"), "OpenCL C 1.2");
    EXPECT_EQ(value(properties, d + "max_work_item_sizes"), "4096 4096 64");
    EXPECT_EQ(value(properties, d + "max_compute_units"), "20");
    EXPECT_EQ(value(properties, d + "global_mem_cache_type"), "READ_WRITE");
    EXPECT_EQ(value(properties, d + "extensions"), "cl_khr_byte cl_khr_fp16");
    EXPECT_EQ(value(properties, d + "image_formats/count"), "0");
    // The error key appears only once there is an error text, unlike most empty texts, which are
    // written as empty.
    EXPECT_EQ(value(properties, d + "error"), "<absent>");

    device.error = "failed";
    // The values fill the members in order; the third, CL_RGBA, is the one read back as
    // channel_order.
    device.image_formats.push_back({"CL_MEM_READ_WRITE", "CL_MEM_OBJECT_IMAGE2D", "CL_RGBA", "CL_UNORM_INT8"});
    const sysinf::PropertyMap withError = sysinf::deviceProperties(info);
    EXPECT_EQ(value(withError, d + "error"), "failed");
    EXPECT_EQ(value(withError, d + "image_formats/0/channel_order"), "CL_RGBA");
}

TEST(PropertyArchiveTest, OpenGLVersionGroupsAppearFrom30And31On) {
    struct Case { int32_t major; int32_t minor; bool hasShadingGroup; bool hasComputeGroup; };
    // The cases sit on both sides of the limits: 0.0 has neither group, 3.0 only the shading
    // group, and 3.1 and later have both.
    static const Case kCases[] = {
        {4, 5, true, true}, {4, 6, true, true}, {3, 0, true, false}, {3, 1, true, true}, {3, 2, true, true}, {0, 0, false, false},
    };
    for (const Case& c : kCases) {
        SystemInfo info;
        info.hasGL = true;
        info.gl.versionMajor = c.major;
        info.gl.versionMinor = c.minor;
        info.gl.GL_MAX_COMPUTE_WORK_GROUP_SIZE = {1024, 1024, 64};
        // GL_MAX_SAMPLES is listed twice on purpose: the later entry overwrites the earlier, so 8
        // is expected and not 4.
        info.gl.limits = {{"GL_MAX_CLIP_DISTANCES", 8}, {"GL_MAX_SAMPLES", 4}, {"GL_MAX_SAMPLES", 8}};
        const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
        const std::string f = "api/gl/features/";
        EXPECT_EQ(properties.has(f + "GL_SHADING_LANGUAGE_VERSION"), c.hasShadingGroup) << c.major << "." << c.minor;
        EXPECT_EQ(properties.has(f + "GL_PROGRAM_BINARY_FORMATS"), c.hasShadingGroup);
        EXPECT_EQ(properties.has(f + "GL_MAX_COMPUTE_WORK_GROUP_COUNT"), c.hasComputeGroup);
        if (c.hasComputeGroup) {
            EXPECT_EQ(value(properties, f + "GL_MAX_COMPUTE_WORK_GROUP_SIZE"), "1024 1024 64");
        }
        // These keys do not depend on the version and must be there even for 0.0. The unset shader
        // compiler flag is written as "0".
        EXPECT_EQ(value(properties, f + "GL_MAX_CLIP_DISTANCES"), "8");
        EXPECT_EQ(value(properties, f + "GL_MAX_SAMPLES"), "8");
        EXPECT_EQ(value(properties, f + "GL_SHADER_COMPILER"), "0");
    }
}

TEST(PropertyArchiveTest, GraphicsDevicesLieBelowApiAndTheirDeviceLists) {
    SystemInfo info;
    info.hasVulkan = true;
    info.vulkan.devices.resize(1);
    info.vulkan.devices[0].deviceName = "llvmpipe";
    // All 64 bits set must print as 18446744073709551615; going through a signed type would give
    // -1.
    info.vulkan.devices[0].luid = 0xFFFFFFFFFFFFFFFFull;
    info.vulkan.devices[0].features = {{"features.geometryShader", true}};
    // A float without a fraction is written without a decimal point, so 15.0 reads "15".
    info.vulkan.devices[0].floatLimits = {{"limits.maxSamplerLodBias", 15.0f}};
    info.vulkan.devices[0].uintLimits = {{"limits.maxImageDimension2D", 16384u}};
    info.vulkan.devices[0].instanceExtensions = {"VK_KHR_surface"};
    info.hasDirectX12 = true;
    // Only the second of the two devices is filled, which shows that values land below their own
    // index.
    info.directx12.devices.resize(2);
    info.directx12.devices[1].name = "Adapter";
    info.directx12.devices[1].featureLevelMajor = 12;
    info.directx12.devices[1].featureLevelMinor = 1;
    info.directx12.devices[1].flagFeatures = {{"WaveOps", true}};
    // The same feature appears twice, and the later value, 44, must be the one that stays.
    info.directx12.devices[1].numberFeatures = {{"MaxGPUVirtualAddressBitsPerResource", 40u},
                                                {"MaxGPUVirtualAddressBitsPerResource", 44u}};
    info.hasCuda = true;
    info.cuda.driverVersion = 11020;
    info.cuda.devices.resize(1);
    info.cuda.devices[0].ccMajor = 7;
    info.cuda.devices[0].ccMinor = 5;
    info.cuda.devices[0].cuDriverGetVersion = 11020;
    info.cuda.devices[0].attributes = {{"CU_DEVICE_ATTRIBUTE_WARP_SIZE", 32}};
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    EXPECT_EQ(value(properties, "api/vulkan/devices/count"), "1");
    EXPECT_EQ(value(properties, "api/vulkan/devices/0/deviceName"), "llvmpipe");
    EXPECT_EQ(value(properties, "api/vulkan/devices/0/luid"), "18446744073709551615");
    EXPECT_EQ(value(properties, "api/vulkan/devices/0/features.geometryShader"), "1");
    EXPECT_EQ(value(properties, "api/vulkan/devices/0/limits.maxSamplerLodBias"), "15");
    EXPECT_EQ(value(properties, "api/vulkan/devices/0/limits.maxImageDimension2D"), "16384");
    EXPECT_EQ(value(properties, "api/vulkan/devices/0/Instance Extensions"), "VK_KHR_surface");
    EXPECT_EQ(value(properties, "api/directx12/devices/count"), "2");
    EXPECT_EQ(value(properties, "api/directx12/devices/1/major"), "Adapter");
    // The two feature level numbers are folded into this text, 12 and 1 giving "12.1", and the
    // name moves to major. That is why the checks below expect no separate name or
    // featureLevelMajor key.
    EXPECT_EQ(value(properties, "api/directx12/devices/1/minor"), "Feature level: 12.1");
    EXPECT_EQ(value(properties, "api/directx12/devices/1/WaveOps"), "1");
    EXPECT_EQ(value(properties, "api/directx12/devices/1/MaxGPUVirtualAddressBitsPerResource"), "44");
    EXPECT_EQ(value(properties, "api/directx12/devices/1/name"), "<absent>");
    EXPECT_EQ(value(properties, "api/directx12/devices/1/featureLevelMajor"), "<absent>");
    EXPECT_EQ(value(properties, "api/cuda/driverVersion"), "11020");
    // Built from ccMajor, ccMinor and the device's own driver version.
    EXPECT_EQ(value(properties, "api/cuda/devices/0/minor"), "CUDA 7.5 (driver version 11020)");
    EXPECT_EQ(value(properties, "api/cuda/devices/0/CU_DEVICE_ATTRIBUTE_WARP_SIZE"), "32");
    // hasDirectX was left off. The closing slash in the prefix matters, since without it the
    // directx12 keys would match too.
    EXPECT_TRUE(entries(properties, "api/directx/").empty());
}

TEST(PropertyArchiveTest, ConditionalMembersWriteNothingWithoutTheirFlag) {
    SystemInfo info;
    info.multiGpu.name = "sli";
    info.features = {{"wifi", true}};
    info.sensor = {{"light", "12"}};
    info.gl.GL_VENDOR = "Mesa";
    // The data is filled in but no flag is set, so the output must equal that of an empty record.
    const Entries withoutFlags = entries(sysinf::deviceProperties(info));
    EXPECT_EQ(withoutFlags, entries(sysinf::deviceProperties(SystemInfo())));

    info.hasMultiGpu = true;
    info.hasFeatures = true;
    // Feature names go into the key as they are, with space and parentheses, and the booleans
    // become "0" and "1".
    info.features = {{"camera (face)", false}, {"wifi", true}};
    info.hasSensors = true;
    info.sensor = {{"thermometer", " 40 "}, {"light", "12"}};
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    // Once the flag is set, the fields nobody filled are written too, with -1 for the unknown GPU
    // count.
    EXPECT_EQ(entries(properties, "multiGpu/"), (Entries{{"multiGpu/name", "sli"}, {"multiGpu/driver", ""},
                                                          {"multiGpu/error", ""}, {"multiGpu/gpuCount", "-1"},
                                                          {"multiGpu/enabled", "0"}}));
    EXPECT_EQ(entries(properties, "features/"), (Entries{{"features/camera (face)", "0"}, {"features/wifi", "1"}}));
    // Sensors are numbered by name, so "light" gets index 0 although it was given second. The
    // entry's key becomes the name and its value, trimmed, the type.
    EXPECT_EQ(entries(properties, "sensor/"), (Entries{{"sensor/0/name", "light"}, {"sensor/0/type", "12"},
                                                        {"sensor/1/name", "thermometer"}, {"sensor/1/type", "40"},
                                                        {"sensor/count", "2"}}));
}

TEST(PropertyArchiveTest, BatteriesAndCamerasUseTheirShortLevels) {
    SystemInfo info;
    info.battery.resize(1);
    info.battery[0].name = "BAT0";
    info.battery[0].level = 0.875;
    info.battery[0].isConnected = true;
    info.camera.resize(1);
    info.camera[0].name = "Webcam";
    info.camera[0].pictureWidthPixels = 1280;
    info.camera[0].pictureResolutionMP = 0.9;
    info.camera[0].hasFlash = true;
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    // Five keys are the whole battery record; the name "BAT0" set above is not written at all.
    EXPECT_EQ(entries(properties, "battery/0/"), (Entries{{"battery/0/level", "0.875"}, {"battery/0/mah", "-1"},
                                                           {"battery/0/technology", ""}, {"battery/0/is/charging", "0"},
                                                           {"battery/0/is/connected", "1"}}));
    EXPECT_EQ(value(properties, "camera/0/major"), "Webcam");
    // The camera's name supplies major, but nothing is derived for minor, which stays present and
    // empty.
    EXPECT_EQ(value(properties, "camera/0/minor"), "");
    EXPECT_EQ(value(properties, "camera/0/pic/x"), "1280");
    EXPECT_EQ(value(properties, "camera/0/pic/mp"), "0.9");
    EXPECT_EQ(value(properties, "camera/0/has/flash"), "1");
    EXPECT_EQ(value(properties, "camera/0/has/face_detection"), "0");
    EXPECT_EQ(value(properties, "camera/0/vid/y"), "-1");
    // Unset camera fields are written as well, so the count is fixed at sixteen and a new or lost
    // key fails here.
    EXPECT_EQ(entries(properties, "camera/0/").size(), 16u);
}

TEST(PropertyArchiveTest, EmbeddedAndMetalRecordsHaveTheirOwnLevels) {
    SystemInfo info;
    info.hasEGL = true;
    info.egl.EGL_VENDOR = "Mesa";
    info.egl.configs.resize(1);
    // One size is enough, because each configuration writes its full set of 32 keys whether or not
    // they were filled.
    info.egl.configs[0].EGL_RED_SIZE = 8;
    info.hasGLES = true;
    info.gles.GL_RENDERER = "ES renderer";
    info.hasMetal = true;
    info.metal.devices.resize(1);
    info.metal.devices[0].DEVICE_NAME = "GPU";
    info.metal.devices[0].TESSELLATION_SUPPORT = true;
    info.metal.devices[0].values = {{"max_entries_buffer", 31}};
    const sysinf::PropertyMap properties = sysinf::deviceProperties(info);
    EXPECT_EQ(value(properties, "api/egl/features/EGL_VENDOR"), "Mesa");
    EXPECT_EQ(value(properties, "api/egl/features/configs/count"), "1");
    EXPECT_EQ(value(properties, "api/egl/features/configs/0/EGL_RED_SIZE"), "8");
    EXPECT_EQ(entries(properties, "api/egl/features/configs/0/").size(), 32u);
    EXPECT_EQ(value(properties, "api/gles/features/GL_RENDERER"), "ES renderer");
    // For Metal the device name is the source of minor, next to its own DEVICE_NAME key.
    EXPECT_EQ(value(properties, "api/metal/devices/0/minor"), "GPU");
    EXPECT_EQ(value(properties, "api/metal/devices/0/DEVICE_NAME"), "GPU");
    EXPECT_EQ(value(properties, "api/metal/devices/0/max_entries_buffer"), "31");
    // The field is set to true above, yet no key of that name may be written.
    EXPECT_EQ(value(properties, "api/metal/devices/0/TESSELLATION_SUPPORT"), "<absent>");
    // The total of 23 keys per device has to be adjusted whenever a Metal key is added or removed.
    EXPECT_EQ(entries(properties, "api/metal/devices/0/").size(), 1u + 4u + 18u);
}

} // namespace
