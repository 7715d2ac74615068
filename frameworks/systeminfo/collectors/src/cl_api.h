#pragma once
// The OpenCL calls of the OpenCL information collector, behind plain types: the OpenCL headers
// define macros with the names of the record's fields, so only cl_api.cpp includes them. Every
// call goes through the loader's table and needs a loaded library.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sysinf {

using CLPlatformHandle = void*;
using CLDeviceHandle = void*;

// clewLoad without a path; the path loaded goes to `driverPath`. 0 when the library is loaded.
int loadOpenCLLibrary(std::string& driverPath);

// The platform count query: its result, with the count the call left in `count`.
int32_t clPlatformCount(uint32_t& count);
// `count` platform handles, the result unchecked.
std::vector<CLPlatformHandle> clPlatformHandles(uint32_t count);
// A platform text up to its first zero byte; a failing call raises the requirement exception.
std::string getPlatformInfoString(CLPlatformHandle platform, uint32_t info);
// Every device of the platform; none when the count query fails.
std::vector<CLDeviceHandle> clDeviceHandles(CLPlatformHandle platform);

// A device text without its terminating zero; "" when the size query fails or answers 0.
std::string clDeviceInfoString(CLDeviceHandle device, uint32_t info);
// Reads up to `size` bytes of a device value into `value` (zeroed first); true when the call
// succeeds and reports a non-zero size.
bool clDeviceInfoValue(CLDeviceHandle device, uint32_t info, void* value, std::size_t size);
// An 8-byte read of a device value, stored under `name` when clDeviceInfoValue succeeds.
void clDeviceInfoNumber(CLDeviceHandle device, uint32_t info, const char* name,
                        std::map<std::string, uint64_t>& numberValues);

} // namespace sysinf
