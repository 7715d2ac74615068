#include "cl_api.h"

#include <cstdlib>
#include <cstring>

#include <hexrt/require.h>

#include "systeminfo/clew.h"

namespace sysinf {
namespace {

// The CPU OpenCL driver sets HWLOC_PLUGINS_PATH on its first platform query, on whatever thread
// collects. Adding a variable reallocates the environment under any thread reading it at that
// moment (a graphics driver's getenv while a window is made), which crashed. Defined here, before
// any thread starts, the driver's setenv replaces the value in place; the value is the driver's own.
[[maybe_unused]] const bool kHwlocPluginPathDefined = ::setenv("HWLOC_PLUGINS_PATH", "/dev/null", 0) == 0;

} // namespace

int loadOpenCLLibrary(std::string& driverPath) { return clewLoad(nullptr, &driverPath); }

int32_t clPlatformCount(uint32_t& count) {
    count = 0;
    return clewFunctions.clGetPlatformIDs(0, nullptr, &count);
}

std::vector<CLPlatformHandle> clPlatformHandles(uint32_t count) {
    std::vector<cl_platform_id> platforms(count, nullptr);
    clewFunctions.clGetPlatformIDs(count, platforms.data(), nullptr);
    return {platforms.begin(), platforms.end()};
}

std::string getPlatformInfoString(CLPlatformHandle platform, uint32_t info) {
    const auto id = static_cast<cl_platform_id>(platform);
    const auto clGetPlatformInfo = clewFunctions.clGetPlatformInfo;
    size_t bufferLength = 0;
    HEXRT_REQUIRE(CL_SUCCESS == clGetPlatformInfo(id, info, 0, NULL, &bufferLength));
    if (bufferLength == 0)
        return {};
    std::vector<char> buffer(bufferLength, '\0');
    HEXRT_REQUIRE(CL_SUCCESS == clGetPlatformInfo(id, info, buffer.size(), buffer.data(), NULL));
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::vector<CLDeviceHandle> clDeviceHandles(CLPlatformHandle platform) {
    const auto id = static_cast<cl_platform_id>(platform);
    cl_uint count = 0;
    if (clewFunctions.clGetDeviceIDs(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &count) != CL_SUCCESS)
        count = 0;
    std::vector<cl_device_id> devices(count, nullptr);
    if (count > 0)
        clewFunctions.clGetDeviceIDs(id, CL_DEVICE_TYPE_ALL, count, devices.data(), nullptr);
    return {devices.begin(), devices.end()};
}

std::string clDeviceInfoString(CLDeviceHandle device, uint32_t info) {
    const auto id = static_cast<cl_device_id>(device);
    size_t size = 0;
    if (clewFunctions.clGetDeviceInfo(id, info, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return {};
    std::string text(size, '\0');
    size_t written = 0;
    clewFunctions.clGetDeviceInfo(id, info, text.size(), text.data(), &written);
    if (written == 0)
        return {};
    text.pop_back();
    return text;
}

bool clDeviceInfoValue(CLDeviceHandle device, uint32_t info, void* value, std::size_t size) {
    std::memset(value, 0, size);
    size_t written = 0;
    const cl_int result = clewFunctions.clGetDeviceInfo(static_cast<cl_device_id>(device), info, size, value, &written);
    return result == CL_SUCCESS && written != 0;
}

void clDeviceInfoNumber(CLDeviceHandle device, uint32_t info, const char* name,
                        std::map<std::string, uint64_t>& numberValues) {
    uint64_t value = 0;
    if (clDeviceInfoValue(device, info, &value, sizeof value))
        numberValues[name] = value;
}

} // namespace sysinf
