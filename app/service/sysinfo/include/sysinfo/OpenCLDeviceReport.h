#pragma once
// What the configurations read of each OpenCL device. Free of the device record, so that the
// code that asks the OpenCL driver (whose headers define macros named like record fields) can
// include it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sysinf {

// The device type bits of the OpenCL interface.
inline constexpr uint64_t kOpenCLDeviceTypeCpu = 1u << 1;
inline constexpr uint64_t kOpenCLDeviceTypeGpu = 1u << 2;
inline constexpr uint64_t kOpenCLDeviceTypeAccelerator = 1u << 3;

// One OpenCL device as the driver reports it; the texts as read, up to their first zero byte.
struct OpenCLDeviceReport {
    std::string name;
    std::string vendor;
    std::string version;
    uint64_t typeBits = 0;
    bool hasHostUnifiedMemory = false;
};

// Asks for the devices of every platform, in the driver's order; empty when there is no OpenCL
// library.
using OpenCLDeviceLister = std::function<std::vector<OpenCLDeviceReport>()>;

// The lister over the system's OpenCL library, loaded on first use and kept loaded.
std::vector<OpenCLDeviceReport> listOpenCLDevices();

} // namespace sysinf
