/*
 * Pins down the value behaviour of the SystemInfo record and its parts: defaults, equality,
 * copying, moving, and how lists of pairs differ from maps. filledRecord() builds the same
 * populated record on each call, so a test can change or move one instance and compare it with a
 * fresh one. containerSizes() and flags() flatten parts of a record into vectors for the tests to
 * loop over. A container or flag added to SystemInfo is seen by those loops only once it is added
 * to the helpers too. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "systeminfo/system_info.h"

using sysinf::SystemInfo;

namespace {

// A record with something in every list and map, and every flag set.
SystemInfo filledRecord() {
    SystemInfo info;
    info.device.name = "Workstation";
    info.device.attributes["board"] = "B1";
    info.os.longName = "Long OS";
    info.os.attributes["kernel"] = "6.1";
    info.display.push_back({});
    info.display.back().widthPixels = 1920;
    info.display.back().attributes["hdr"] = "no";
    info.cpu.push_back({});
    info.cpu.back().cores = 8;
    info.gpu.push_back({});
    // 8589934592 is 2^33 and the memory size below is 2^34, so both need fields wider than 32
    // bits; a 32-bit field would keep only the low bits, which are 0.
    info.gpu.back().memory = 8589934592;
    info.multiGpu.gpuCount = 2;
    info.memory.size = 17179869184;
    info.storage.push_back({});
    info.storage.back().isRemovable = true;
    info.battery.push_back({});
    info.battery.back().level = 0.5;
    info.camera.push_back({});
    info.camera.back().type = "CAMERA_TYPE_FRONT";
    info.features["wifi"] = true;
    info.sensor["light"] = "12";
    info.gl.GL_EXTENSIONS = {"GL_ARB_a", "GL_ARB_b"};
    info.gl.limits = {{"GL_MAX_SAMPLES", 4}};
    info.gl.GL_MAX_VIEWPORT_DIMS = {16384, 16384};
    info.egl.configs.push_back({});
    info.egl.configs.back().EGL_RED_SIZE = 8;
    info.gles.GL_VENDOR = "ES vendor";
    info.cl.platforms.push_back({});
    info.cl.platforms.back().devices.push_back({});
    info.cl.platforms.back().devices.back().image_formats.push_back({"r", "2d", "RGBA", "UNORM_INT8"});
    info.cl.platforms.back().devices.back().listValues["CL_DEVICE_EXTENSIONS"] = {"cl_khr_fp64"};
    info.cuda.devices.push_back({});
    info.cuda.devices.back().attributes = {{"WARP_SIZE", 32}};
    info.metal.devices.push_back({});
    info.metal.devices.back().values = {{"max", 1}};
    info.directx.devices.push_back({});
    info.directx.devices.back().flagFeatures = {{"tiled", true}};
    info.directx12.devices.push_back({});
    info.directx12.devices.back().numberFeatures = {{"tier", 3u}};
    info.vulkan.devices.push_back({});
    info.vulkan.devices.back().floatLimits = {{"limits.maxSamplerLodBias", 15.0f}};
    info.vulkan.devices.back().deviceExtensions = {"VK_KHR_swapchain"};
    // Pointers let one loop set the flags in place, where a list of plain bools would hold copies.
    // The same flags are listed in flags(), and a new one belongs in both.
    for (bool* flag : {&info.hasMultiGpu, &info.hasFeatures, &info.hasSensors, &info.hasGL, &info.hasEGL,
                       &info.hasGLES, &info.hasCL, &info.hasCuda, &info.hasMetal, &info.hasDirectX,
                       &info.hasDirectX12, &info.hasVulkan}) {
        *flag = true;
    }
    return info;
}

// Lists and maps of the record in one place, so each test checks all of them.
std::vector<std::size_t> containerSizes(const SystemInfo& info) {
    // Containers inside list elements, such as the attributes of a display, are not counted,
    // because an empty outer list has none.
    return {info.device.attributes.size(), info.os.attributes.size(), info.display.size(), info.cpu.size(),
            info.gpu.size(),               info.storage.size(),       info.battery.size(), info.camera.size(),
            info.features.size(),          info.sensor.size(),        info.gl.GL_EXTENSIONS.size(),
            info.gl.limits.size(),         info.egl.configs.size(),   info.cl.platforms.size(),
            info.cuda.devices.size(),      info.metal.devices.size(), info.directx.devices.size(),
            info.directx12.devices.size(), info.vulkan.devices.size()};
}

// The defaults test expects exactly 12 entries here, so adding a flag means changing that number
// too.
std::vector<bool> flags(const SystemInfo& info) {
    return {info.hasMultiGpu, info.hasFeatures, info.hasSensors, info.hasGL, info.hasEGL, info.hasGLES,
            info.hasCL, info.hasCuda, info.hasMetal, info.hasDirectX, info.hasDirectX12, info.hasVulkan};
}

// Run on both info.gl and info.gles. The version defaults to 0.0 while the ranges default to -1,
// so code looking for an unset value has to treat the two differently.
void expectGLDefaults(const sysinf::GLInfo& gl) {
    EXPECT_EQ(gl.versionMajor, 0);
    EXPECT_EQ(gl.versionMinor, 0);
    // Each element is checked because an array initialiser of {-1} would set only the first one
    // and leave the rest at 0.
    for (int32_t value : gl.GL_ALIASED_LINE_WIDTH_RANGE) EXPECT_EQ(value, -1);
    for (int32_t value : gl.GL_ALIASED_POINT_SIZE_RANGE) EXPECT_EQ(value, -1);
    for (int32_t value : gl.GL_MAX_VIEWPORT_DIMS) EXPECT_EQ(value, -1);
    for (int32_t value : gl.GL_MAX_COMPUTE_WORK_GROUP_COUNT) EXPECT_EQ(value, -1);
    for (int32_t value : gl.GL_MAX_COMPUTE_WORK_GROUP_SIZE) EXPECT_EQ(value, -1);
    EXPECT_FALSE(gl.GL_SHADER_COMPILER);
    EXPECT_TRUE(gl.GL_EXTENSIONS.empty());
    EXPECT_TRUE(gl.limits.empty());
}

} // namespace

TEST(SystemInfo, DefaultsAreEmptyUnknownAndAbsent) {
    const SystemInfo info;
    for (std::size_t size : containerSizes(info)) EXPECT_EQ(size, 0u);
    for (bool flag : flags(info)) EXPECT_FALSE(flag);
    EXPECT_EQ(flags(info).size(), 12u);
    EXPECT_EQ(info.multiGpu.gpuCount, -1);
    EXPECT_FALSE(info.multiGpu.enabled);
    EXPECT_EQ(info.memory.size, -1);
    expectGLDefaults(info.gl);
    expectGLDefaults(info.gles);
    EXPECT_TRUE(info.device.name.empty());
    EXPECT_FALSE(info.device.hasMajorMinor);
    EXPECT_FALSE(info.os.hasMajorMinor);
}

TEST(SystemInfo, ElementRecordDefaults) {
    // A const object with no initialiser compiles only while the type itself supplies defaults for
    // its plain members, so the declarations in this test are checks as well.
    const sysinf::DisplayInfo display;
    EXPECT_EQ(display.widthPixels, -1);
    EXPECT_EQ(display.heightPixels, -1);
    // Exact comparison is fine for these doubles, since -1.0 is stored without rounding and
    // nothing is computed from it.
    EXPECT_EQ(display.diagonal, -1.0);
    EXPECT_EQ(display.xDpi, -1.0);
    EXPECT_EQ(display.yDpi, -1.0);

    const sysinf::CpuInfo cpu;
    EXPECT_EQ(cpu.cores, -1);
    EXPECT_EQ(cpu.threads, -1);
    EXPECT_EQ(cpu.frequency, -1.0);

    const sysinf::GpuInfo gpu;
    EXPECT_EQ(gpu.memory, -1);
    EXPECT_TRUE(gpu.pcie.empty());

    const sysinf::StorageInfo storage;
    EXPECT_EQ(storage.size, -1);
    EXPECT_FALSE(storage.isRemovable);

    const sysinf::BatteryInfo battery;
    EXPECT_EQ(battery.level, -1.0);
    EXPECT_EQ(battery.mah, -1.0);
    EXPECT_FALSE(battery.isCharging);
    EXPECT_FALSE(battery.isConnected);

    const sysinf::CameraInfo camera;
    EXPECT_FALSE(camera.hasMajorMinor);
    EXPECT_EQ(camera.pictureWidthPixels, -1);
    EXPECT_EQ(camera.pictureHeightPixels, -1);
    EXPECT_EQ(camera.pictureResolutionMP, -1.0);
    EXPECT_EQ(camera.videoWidthPixels, -1);
    EXPECT_EQ(camera.videoHeightPixels, -1);
    EXPECT_EQ(camera.videoResolutionMP, -1.0);
    for (bool flag : {camera.hasAutofocus, camera.hasFlash, camera.hasFaceDetection, camera.hasHdr,
                      camera.hasTouchFocus}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_TRUE(camera.flat.empty());
    EXPECT_TRUE(camera.attributes.empty());

    const sysinf::CLDeviceInfo clDevice;
    // These sizes are unsigned and cannot hold -1, so their default is 0.
    for (uint64_t size : clDevice.CL_DEVICE_MAX_WORK_ITEM_SIZES) EXPECT_EQ(size, 0u);
    EXPECT_TRUE(clDevice.error.empty());
}

TEST(SystemInfo, GLRangesFormOneRunOfTwelveValues) {
    // Checked while compiling, so a broken layout stops the build. With 4-byte values the run is
    // 48 bytes: the last array holds 3 values, or 12 bytes, and must start 36 bytes after the
    // first array. A member or padding put in between makes the sum too large.
    static_assert(offsetof(sysinf::GLInfo, GL_MAX_COMPUTE_WORK_GROUP_SIZE) + 3 * sizeof(int32_t) -
                      offsetof(sysinf::GLInfo, GL_ALIASED_LINE_WIDTH_RANGE) ==
                  12 * sizeof(int32_t));
}

TEST(SystemInfo, CopiesAreDeepAndIndependent) {
    SystemInfo source = filledRecord();
    // Copy construction and copy assignment are separate operations, so each gets its own target.
    const SystemInfo copied(source);
    SystemInfo assigned;
    assigned = source;
    EXPECT_EQ(copied, source);
    EXPECT_EQ(assigned, source);

    // The edits reach different depths: an element of a list, a list three levels down in the
    // OpenCL data, a list inside a Vulkan device, a map value and a plain flag. A copy sharing
    // storage at one of these places would change with the source.
    source.display.front().widthPixels = 800;
    source.cl.platforms.front().devices.front().image_formats.clear();
    source.vulkan.devices.front().deviceExtensions.push_back("VK_EXT_more");
    source.features["wifi"] = false;
    source.hasVulkan = false;

    const SystemInfo expected = filledRecord();
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(assigned, expected);
    // Proves that the edits reached the source and that comparison notices them; otherwise the two
    // checks above could pass on an unchanged record.
    EXPECT_NE(source, expected);
}

TEST(SystemInfo, MovesTakeContainersOverAndLeaveSourceEmpty) {
    SystemInfo source = filledRecord();
    // Taken before the move, because the address shows afterwards whether the buffer was handed
    // over or its elements were copied into a new one.
    const auto* firstDisplay = source.display.data();
    SystemInfo moved(std::move(source));
    EXPECT_EQ(moved, filledRecord());
    EXPECT_EQ(moved.display.data(), firstDisplay);
    // Only container sizes are asked of the moved-from record; its strings, numbers and flags are
    // left open.
    for (std::size_t size : containerSizes(source)) EXPECT_EQ(size, 0u);

    SystemInfo assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned, filledRecord());
    for (std::size_t size : containerSizes(moved)) EXPECT_EQ(size, 0u);

    // The moved-from record is still usable.
    moved = filledRecord();
    EXPECT_EQ(moved, assigned);
}

TEST(SystemInfo, PairListsKeepDuplicatesMapsKeepOneEntryPerKey) {
    sysinf::GLInfo gl;
    gl.limits.push_back({"GL_MAX_SAMPLES", 4});
    gl.limits.push_back({"GL_MAX_SAMPLES", 8});
    // ASSERT ends the test here on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(gl.limits.size(), 2u);
    EXPECT_EQ(gl.limits[0].second, 4);
    EXPECT_EQ(gl.limits[1].second, 8);

    sysinf::CpuInfo cpu;
    cpu.attributes["b"] = "1";
    cpu.attributes["a"] = "2";
    cpu.attributes["b"] = "3";
    ASSERT_EQ(cpu.attributes.size(), 2u);
    // "b" was inserted first, yet "a" comes first, so iteration follows the key and not the order
    // of insertion.
    EXPECT_EQ(cpu.attributes.begin()->first, "a");
    EXPECT_EQ(cpu.attributes["b"], "3");
}
