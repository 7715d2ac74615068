// Writes the OpenCL record; the OpenCL calls themselves are in cl_api.cpp.
#include <exception>
#include <sstream>

#include "cl_api.h"
#include "enum_name.h"
#include "systeminfo/api_collectors.h"

#include <hexrt/log.h>

namespace sysinf {
namespace {

// Information codes of the OpenCL registry.
constexpr uint32_t kPlatformProfile = 0x900;
constexpr uint32_t kPlatformVersion = 0x901;
constexpr uint32_t kPlatformName = 0x902;
constexpr uint32_t kPlatformVendor = 0x903;
constexpr uint32_t kPlatformExtensions = 0x904;
// The device codes named here answer with text, an array, a bit field or an enumeration, so each
// gets its own handling in describeDevice. Codes with a plain number as answer belong in
// kNumberQueries.
constexpr uint32_t kDeviceType = 0x1000;
constexpr uint32_t kDeviceMaxWorkItemSizes = 0x1005;
constexpr uint32_t kDeviceGlobalMemCacheType = 0x101C;
constexpr uint32_t kDeviceLocalMemType = 0x1022;
constexpr uint32_t kDeviceName = 0x102B;
constexpr uint32_t kDeviceVendor = 0x102C;
constexpr uint32_t kDriverVersion = 0x102D;
constexpr uint32_t kDeviceProfile = 0x102E;
constexpr uint32_t kDeviceVersion = 0x102F;
constexpr uint32_t kDeviceExtensions = 0x1030;
constexpr uint32_t kDeviceOpenCLCVersion = 0x103D;

// A build brand whose OpenCL driver is not to be touched.
constexpr const char* kBuildBrandKey = "build_details/ORQPD_OS_BUILD_BRAND";
// Matched as a case-sensitive substring, so a longer brand text that contains it is skipped too.
constexpr const char* kSkippedBrand = "VEGA";

// In this and the next two tables the entry with the null name comes last; add new names before
// it.
const EnumName kDeviceTypeNames[] = {
    {"CL_DEVICE_TYPE_CPU", 2}, {"CL_DEVICE_TYPE_GPU", 4}, {"CL_DEVICE_TYPE_ACCELERATOR", 8},
    {"CL_DEVICE_TYPE_DEFAULT", 1}, {nullptr, 0},
};
const EnumName kCacheTypeNames[] = {
    {"CL_NONE", 0}, {"CL_READ_ONLY_CACHE", 1}, {"CL_READ_WRITE_CACHE", 2}, {nullptr, 0},
};
const EnumName kLocalMemTypeNames[] = {{"CL_LOCAL", 1}, {"CL_GLOBAL", 2}, {nullptr, 0}};

// Pairs an information code with the key its answer gets in numberValues.
struct NumberQuery {
    uint32_t info;
    const char* name;
};
// The order has no effect on the record, because the answers go into a map sorted by name. To
// collect another number, add a row; its answer must fit the 8 bytes that clDeviceInfoNumber
// reads.
const NumberQuery kNumberQueries[] = {
    {0x1001, "CL_DEVICE_VENDOR_ID"},
    {0x1002, "CL_DEVICE_MAX_COMPUTE_UNITS"},
    {0x1003, "CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS"},
    {0x1004, "CL_DEVICE_MAX_WORK_GROUP_SIZE"},
    {0x1006, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR"},
    {0x1007, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT"},
    {0x1008, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT"},
    {0x1009, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG"},
    {0x100A, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT"},
    {0x100B, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE"},
    {0x1034, "CL_DEVICE_PREFERRED_VECTOR_WIDTH_HALF"},
    {0x100C, "CL_DEVICE_MAX_CLOCK_FREQUENCY"},
    {0x100D, "CL_DEVICE_ADDRESS_BITS"},
    {0x100E, "CL_DEVICE_MAX_READ_IMAGE_ARGS"},
    {0x100F, "CL_DEVICE_MAX_WRITE_IMAGE_ARGS"},
    {0x1010, "CL_DEVICE_MAX_MEM_ALLOC_SIZE"},
    {0x1011, "CL_DEVICE_IMAGE2D_MAX_WIDTH"},
    {0x1012, "CL_DEVICE_IMAGE2D_MAX_HEIGHT"},
    {0x1013, "CL_DEVICE_IMAGE3D_MAX_WIDTH"},
    {0x1014, "CL_DEVICE_IMAGE3D_MAX_HEIGHT"},
    {0x1015, "CL_DEVICE_IMAGE3D_MAX_DEPTH"},
    {0x1016, "CL_DEVICE_IMAGE_SUPPORT"},
    {0x1017, "CL_DEVICE_MAX_PARAMETER_SIZE"},
    {0x1018, "CL_DEVICE_MAX_SAMPLERS"},
    {0x1019, "CL_DEVICE_MEM_BASE_ADDR_ALIGN"},
    {0x101A, "CL_DEVICE_MIN_DATA_TYPE_ALIGN_SIZE"},
    {0x101D, "CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE"},
    {0x101E, "CL_DEVICE_GLOBAL_MEM_CACHE_SIZE"},
    {0x101F, "CL_DEVICE_GLOBAL_MEM_SIZE"},
    {0x1020, "CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE"},
    {0x1021, "CL_DEVICE_MAX_CONSTANT_ARGS"},
    {0x1023, "CL_DEVICE_LOCAL_MEM_SIZE"},
    {0x1024, "CL_DEVICE_ERROR_CORRECTION_SUPPORT"},
    {0x1025, "CL_DEVICE_PROFILING_TIMER_RESOLUTION"},
    {0x1026, "CL_DEVICE_ENDIAN_LITTLE"},
    {0x1027, "CL_DEVICE_AVAILABLE"},
    {0x1028, "CL_DEVICE_COMPILER_AVAILABLE"},
    {0x1035, "CL_DEVICE_HOST_UNIFIED_MEMORY"},
};

// Splits at any run of white space, so doubled or trailing spaces give no empty entries:
// "cl_khr_fp64  cl_khr_icd " yields two words, and an empty text yields an empty list.
TextList words(const std::string& text) {
    TextList list;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        list.push_back(word);
    return list;
}

// The single character at `position` read as a number; 0 when it is not a digit.
int32_t digitAt(const std::string& text, std::size_t position) {
    int32_t number = 0;
    // substr throws when the position lies past the end of the text, so the caller checks the
    // length first. A failed extraction stores 0.
    std::istringstream(text.substr(position, 1)) >> number;
    return number;
}

// Needs the build details already in the record; when the key is absent the brand counts as not
// skipped and collection goes on.
bool isSkippedBrand(const OsInfo& os) {
    auto it = os.attributes.find(kBuildBrandKey);
    return it != os.attributes.end() && it->second.find(kSkippedBrand) != std::string::npos;
}

// Builds the record from queries that report failure by their result instead of raising an
// exception. A text that cannot be read is left empty, and a failed number or enumeration query
// adds no key, so a missing key differs from a reported 0.
CLDeviceInfo describeDevice(CLDeviceHandle handle) {
    CLDeviceInfo device;
    device.CL_DEVICE_NAME = clDeviceInfoString(handle, kDeviceName);
    device.CL_DEVICE_VENDOR = clDeviceInfoString(handle, kDeviceVendor);
    device.CL_DEVICE_VERSION = clDeviceInfoString(handle, kDeviceVersion);
    device.CL_DEVICE_OPENCL_C_VERSION = clDeviceInfoString(handle, kDeviceOpenCLCVersion);
    device.CL_DRIVER_VERSION = clDeviceInfoString(handle, kDriverVersion);
    device.CL_DEVICE_PROFILE = clDeviceInfoString(handle, kDeviceProfile);

    // OpenCL refuses a buffer smaller than the answer, so a device with more dimensions than the
    // array holds fails here. The reset then clears whatever the failed call may have left in the
    // array.
    if (!clDeviceInfoValue(handle, kDeviceMaxWorkItemSizes, device.CL_DEVICE_MAX_WORK_ITEM_SIZES.data(),
                           sizeof device.CL_DEVICE_MAX_WORK_ITEM_SIZES))
        device.CL_DEVICE_MAX_WORK_ITEM_SIZES = {};

    // OpenCL's device type is a 64-bit field, so a 4-byte buffer would be refused. The names in
    // the table need only the low 32 bits: an answer of 4 is looked up as CL_DEVICE_TYPE_GPU.
    uint64_t type = 0;
    if (clDeviceInfoValue(handle, kDeviceType, &type, sizeof type))
        device.CL_DEVICE_TYPE = enumName(kDeviceTypeNames, static_cast<int32_t>(static_cast<uint32_t>(type)));
    uint32_t cacheType = 0;
    if (clDeviceInfoValue(handle, kDeviceGlobalMemCacheType, &cacheType, sizeof cacheType))
        device.textValues["CL_DEVICE_GLOBAL_MEM_CACHE_TYPE"] =
            enumName(kCacheTypeNames, static_cast<int32_t>(cacheType));
    uint32_t localMemType = 0;
    if (clDeviceInfoValue(handle, kDeviceLocalMemType, &localMemType, sizeof localMemType))
        device.textValues["CL_DEVICE_LOCAL_MEM_TYPE"] =
            enumName(kLocalMemTypeNames, static_cast<int32_t>(localMemType));

    // This key is set even when the query fails, with an empty list as its value.
    device.listValues["CL_DEVICE_EXTENSIONS"] = words(clDeviceInfoString(handle, kDeviceExtensions));
    // A 4-byte answer lands in the low half of the zeroed 8-byte value, which reads correctly on a
    // little-endian machine.
    for (const NumberQuery& query : kNumberQueries)
        clDeviceInfoNumber(handle, query.info, query.name, device.numberValues);
    return device;
}

// Any failing platform text raises an exception out of this method, so the caller gets either a
// whole record or none. Failing device queries do not have that effect.
CLPlatformInfo describePlatform(CLPlatformHandle handle) {
    CLPlatformInfo platform;
    platform.CL_PLATFORM_VENDOR = getPlatformInfoString(handle, kPlatformVendor);
    platform.CL_PLATFORM_NAME = getPlatformInfoString(handle, kPlatformName);
    platform.CL_PLATFORM_VERSION = getPlatformInfoString(handle, kPlatformVersion);
    platform.CL_PLATFORM_PROFILE = getPlatformInfoString(handle, kPlatformProfile);
    // "OpenCL <major>.<minor> ...": the version digits stand at positions 7 and 9.
    if (platform.CL_PLATFORM_VERSION.size() >= 10) {
        // The shortest text that passes the length test is like "OpenCL 3.0", exactly 10
        // characters, giving 3 and 0. A shorter text leaves both numbers at their defaults.
        platform.CL_PLATFORM_MAJOR = digitAt(platform.CL_PLATFORM_VERSION, 7);
        platform.CL_PLATFORM_MINOR = digitAt(platform.CL_PLATFORM_VERSION, 9);
    }
    platform.CL_PLATFORM_EXTENSIONS = words(getPlatformInfoString(handle, kPlatformExtensions));
    // A platform without devices, or whose device count query fails, is still recorded, with an
    // empty device list.
    for (CLDeviceHandle device : clDeviceHandles(handle))
        platform.devices.push_back(describeDevice(device));
    return platform;
}

} // namespace

void collectCLInfo(SystemInfo& info) {
    // Cleared before the first early return, so a skipped brand or a library that does not load
    // leaves the flag false. The brand test comes before loading because loading alone would
    // already touch the driver.
    info.hasCL = false;
    if (isSkippedBrand(info.os))
        return;
    if (loadOpenCLLibrary(info.cl.driverPath) != 0)
        return;

    uint32_t count = 0;
    const int32_t result = clPlatformCount(count);
    if (result != 0)
        hexrt::log::Logger::log(hexrt::log::Warning, "clGetPlatformIDs returned %s (platform #: %s)", result, count);
    // A failed count query is only logged; what follows depends on the count it left. With 0 there
    // is no second query, and the loop below does nothing.
    const std::vector<CLPlatformHandle> handles = count > 0 ? clPlatformHandles(count) : std::vector<CLPlatformHandle>{};

    for (std::size_t index = 0; index < handles.size(); ++index) {
        // A driver whose platform query fails costs that platform's record, never the collection.
        try {
            // The record is complete before it is appended, so an exception leaves no partial
            // entry in the list.
            info.cl.platforms.push_back(describePlatform(handles[index]));
        } catch (const std::exception& error) {
            hexrt::log::Logger::log(hexrt::log::Warning, "OpenCL platform %s skipped: %s", index, error.what());
        }
    }
    // Reached even when no platform was found or each one was skipped: the flag tells that the
    // library loaded, not that a device exists. Readers must look at the platform list for that.
    info.hasCL = true;
}

} // namespace sysinf
