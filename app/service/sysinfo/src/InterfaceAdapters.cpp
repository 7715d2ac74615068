/*
 * Derives a list of graphics adapters from what the OpenGL and Vulkan parts of the record report.
 * The OpenGL renderer comes first, completed with the ids of the Vulkan device of the same name;
 * the Vulkan devices with other names follow in their own order.
 */
#include "sysinfo/InterfaceAdapters.h"

#include <cstdio>
#include <string>

namespace sysinf {

namespace {

constexpr int64_t kBytesPerMiB = 1024 * 1024;

// "0x10DE": the id as the system lists a bus device's, four hexadecimal digits at least.
std::string hexId(uint32_t id) {
    char text[16];
    // At most "0x", eight digits and the terminator, 11 bytes, so 16 are enough. 26 becomes
    // "0x001A".
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

void takeVulkanIds(const VulkanDeviceInfo& device, GpuInfo& gpu) {
    gpu.vendor = hexId(device.vendorID);
    gpu.ids = hexId(device.deviceID);
}

} // namespace

std::vector<GpuInfo> adaptersFromInterfaces(const SystemInfo& info) {
    std::vector<GpuInfo> adapters;
    const bool hasRenderer = info.hasGL && !info.gl.GL_RENDERER.empty();
    if (hasRenderer) {
        GpuInfo gpu;
        gpu.name = info.gl.GL_RENDERER;
        gpu.driver = info.gl.rendererDriverVersion;
        // A negative size means none was reported, and `memory` keeps its default. 2048 MiB become
        // 2147483648 bytes, computed in 64 bits.
        if (info.gl.rendererVideoMemoryMiB >= 0) {
            gpu.memory = info.gl.rendererVideoMemoryMiB * kBytesPerMiB;
        }
        if (info.hasVulkan) {
            for (const VulkanDeviceInfo& device : info.vulkan.devices) {
                if (device.deviceName == gpu.name) {
                    takeVulkanIds(device, gpu);
                    break;
                }
            }
        }
        adapters.push_back(std::move(gpu));
    }
    if (info.hasVulkan) {
        for (const VulkanDeviceInfo& device : info.vulkan.devices) {
            // The renderer's entry already stands for this name.
            if (hasRenderer && device.deviceName == info.gl.GL_RENDERER) {
                continue;
            }
            GpuInfo gpu;
            gpu.name = device.deviceName;
            takeVulkanIds(device, gpu);
            adapters.push_back(std::move(gpu));
        }
    }
    return adapters;
}

} // namespace sysinf
