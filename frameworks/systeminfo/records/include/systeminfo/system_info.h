#pragma once
// The device record: everything the collectors found about the machine. A member guarded by a
// presence flag counts as filled only while its flag is true; default construction leaves every
// member at its defaults and all twelve flags false.

#include <map>
#include <string>
#include <vector>

#include "systeminfo/api_records.h"
#include "systeminfo/device_records.h"

namespace sysinf {

struct SystemInfo {
    DeviceInfo device;
    OsInfo os;
    std::vector<DisplayInfo> display;
    std::vector<CpuInfo> cpu;
    std::vector<GpuInfo> gpu;
    bool hasMultiGpu = false;
    MultiGpuInfo multiGpu;
    MemoryInfo memory;
    std::vector<StorageInfo> storage;
    std::vector<BatteryInfo> battery;
    std::vector<CameraInfo> camera;
    bool hasFeatures = false;
    // Feature name to present.
    std::map<std::string, bool> features;
    bool hasSensors = false;
    // Sensor name to value.
    std::map<std::string, std::string> sensor;
    GLInfo gl;
    EGLInfo egl;
    GLInfo gles;
    CLInfo cl;
    CudaInfo cuda;
    MetalInfo metal;
    DXInfo directx;
    DXInfo directx12;
    VulkanInfo vulkan;
    bool hasGL = false;
    bool hasEGL = false;
    bool hasGLES = false;
    bool hasCL = false;
    bool hasCuda = false;
    bool hasMetal = false;
    bool hasDirectX = false;
    bool hasDirectX12 = false;
    bool hasVulkan = false;

    bool operator==(const SystemInfo&) const = default;
};

} // namespace sysinf
