// Includes the OpenCL headers: names no field of the device records.
#include "sysinfo/OpenCLDeviceReport.h"

#include "systeminfo/clew.h"

namespace sysinf {

namespace {

// The text up to its first zero byte; empty when the driver gives no size.
std::string deviceText(cl_device_id device, cl_device_info parameter) {
    std::size_t size = 0;
    // The first call asks for the size alone, the second fetches that many bytes. A failure in
    // either gives an empty text, so callers can't tell it from a driver that reports an empty
    // one.
    if (clewFunctions.clGetDeviceInfo(device, parameter, 0, nullptr, &size) != CL_SUCCESS || size == 0) {
        return std::string();
    }
    std::string bytes(size, '\0');
    if (clewFunctions.clGetDeviceInfo(device, parameter, size, bytes.data(), nullptr) != CL_SUCCESS) {
        return std::string();
    }
    return std::string(bytes.c_str());
}

template <typename Value>
Value deviceValue(cl_device_id device, cl_device_info parameter) {
    // The status is not looked at; the zero start value stands in when the query writes nothing,
    // which reads as no type bits or as no unified memory. `Value` must be the exact type OpenCL
    // defines for the parameter, as its size is passed along.
    Value value{};
    clewFunctions.clGetDeviceInfo(device, parameter, sizeof value, &value, nullptr);
    return value;
}

} // namespace

std::vector<OpenCLDeviceReport> listOpenCLDevices() {
    std::vector<OpenCLDeviceReport> reports;
    // The function table may be used only after clew has loaded the library. A machine without
    // OpenCL ends here with an empty list, not with an error.
    if (!clewIsLoaded() && clewLoad(nullptr, nullptr) != 0) {
        return reports;
    }
    cl_uint platformCount = 0;
    clewFunctions.clGetPlatformIDs(0, nullptr, &platformCount);
    std::vector<cl_platform_id> platforms(platformCount);
    if (platformCount > 0) {
        clewFunctions.clGetPlatformIDs(platformCount, platforms.data(), nullptr);
    }
    for (cl_platform_id platform : platforms) {
        // Starts at 0 so that a platform whose count call writes nothing is skipped like one
        // without devices.
        cl_uint deviceCount = 0;
        clewFunctions.clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &deviceCount);
        if (deviceCount == 0) {
            continue;
        }
        std::vector<cl_device_id> devices(deviceCount);
        clewFunctions.clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, deviceCount, devices.data(), nullptr);
        for (cl_device_id device : devices) {
            OpenCLDeviceReport report;
            report.name = deviceText(device, CL_DEVICE_NAME);
            report.vendor = deviceText(device, CL_DEVICE_VENDOR);
            report.version = deviceText(device, CL_DEVICE_VERSION);
            // All device types are listed, CPUs included; the type bits let the consumer filter
            // them.
            report.typeBits = deviceValue<cl_device_type>(device, CL_DEVICE_TYPE);
            report.hasHostUnifiedMemory = deviceValue<cl_bool>(device, CL_DEVICE_HOST_UNIFIED_MEMORY) != CL_FALSE;
            reports.push_back(report);
        }
    }
    return reports;
}

} // namespace sysinf
