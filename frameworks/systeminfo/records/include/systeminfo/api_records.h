#pragma once
// Records of the graphics and compute programming interfaces. Plain value types like the device
// records. Many field names are the interfaces' own constant names, which are also the archive
// keys: a source file that includes the OpenGL, EGL or OpenCL headers (whose macros carry these
// names) cannot name the fields, so keep the API calls and the record writing in separate files.
//
// Fields without a stated default are always set by the collector that creates the element; they
// start at zero, false or empty.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sysinf {

// (name, value) pairs in appending order; a name may occur more than once.
template <typename Value>
using PairList = std::vector<std::pair<std::string, Value>>;

using TextList = std::vector<std::string>;

// One OpenGL or OpenGL ES implementation.
struct GLInfo {
    std::string GL_VENDOR;
    std::string GL_VERSION;
    std::string GL_RENDERER;
    std::string GL_SHADING_LANGUAGE_VERSION;
    TextList GL_EXTENSIONS;
    // Read from GL_VERSION.
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    // These five groups form one run of twelve consecutive values, in this order.
    std::array<int32_t, 2> GL_ALIASED_LINE_WIDTH_RANGE{-1, -1};
    std::array<int32_t, 2> GL_ALIASED_POINT_SIZE_RANGE{-1, -1};
    std::array<int32_t, 2> GL_MAX_VIEWPORT_DIMS{-1, -1};
    std::array<int32_t, 3> GL_MAX_COMPUTE_WORK_GROUP_COUNT{-1, -1, -1};
    std::array<int32_t, 3> GL_MAX_COMPUTE_WORK_GROUP_SIZE{-1, -1, -1};
    std::string implementationColorReadType;
    std::string implementationColorReadFormat;
    TextList GL_COMPRESSED_TEXTURE_FORMATS;
    TextList GL_PROGRAM_BINARY_FORMATS;
    TextList GL_SHADER_BINARY_FORMATS;
    // Further limits by constant name.
    PairList<int64_t> limits;
    bool GL_SHADER_COMPILER = false;
    // What the window system's renderer query tells of the adapter behind the context
    // (GLX_MESA_query_renderer): its memory in MiB (-1 when not told) and the driver's version,
    // "22.3.6" (empty when not told). Not among the fields sent to the server.
    int64_t rendererVideoMemoryMiB = -1;
    std::string rendererDriverVersion;

    bool operator==(const GLInfo&) const = default;
};

// One frame buffer configuration.
struct EGLConfigInfo {
    int32_t EGL_ALPHA_SIZE = 0;
    int32_t EGL_ALPHA_MASK_SIZE = 0;
    bool EGL_BIND_TO_TEXTURE_RGB = false;
    bool EGL_BIND_TO_TEXTURE_RGBA = false;
    int32_t EGL_BLUE_SIZE = 0;
    int32_t EGL_BUFFER_SIZE = 0;
    std::string EGL_COLOR_BUFFER_TYPE;
    std::string EGL_CONFIG_CAVEAT;
    int32_t EGL_CONFIG_ID = 0;
    std::string EGL_CONFORMANT;
    int32_t EGL_DEPTH_SIZE = 0;
    int32_t EGL_GREEN_SIZE = 0;
    int32_t EGL_LEVEL = 0;
    int32_t EGL_LUMINANCE_SIZE = 0;
    int32_t EGL_MAX_PBUFFER_WIDTH = 0;
    int32_t EGL_MAX_PBUFFER_HEIGHT = 0;
    int32_t EGL_MAX_PBUFFER_PIXELS = 0;
    int32_t EGL_MAX_SWAP_INTERVAL = 0;
    int32_t EGL_MIN_SWAP_INTERVAL = 0;
    bool EGL_NATIVE_RENDERABLE = false;
    int32_t EGL_NATIVE_VISUAL_ID = 0;
    int32_t EGL_NATIVE_VISUAL_TYPE = 0;
    int32_t EGL_RED_SIZE = 0;
    std::string EGL_RENDERABLE_TYPE;
    int32_t EGL_SAMPLE_BUFFERS = 0;
    int32_t EGL_SAMPLES = 0;
    int32_t EGL_STENCIL_SIZE = 0;
    std::string EGL_SURFACE_TYPE;
    std::string EGL_TRANSPARENT_TYPE;
    int32_t EGL_TRANSPARENT_RED_VALUE = 0;
    int32_t EGL_TRANSPARENT_GREEN_VALUE = 0;
    int32_t EGL_TRANSPARENT_BLUE_VALUE = 0;

    bool operator==(const EGLConfigInfo&) const = default;
};

struct EGLInfo {
    std::string EGL_VENDOR;
    std::string EGL_VERSION;
    TextList EGL_CLIENT_APIS;
    TextList EGL_EXTENSIONS;
    std::vector<EGLConfigInfo> configs;

    bool operator==(const EGLInfo&) const = default;
};

// One supported image format; each text names the value the driver reports.
struct CLImageFormat {
    std::string mem_flags;
    std::string mem_object_type;
    std::string channel_order;
    std::string channel_data_type;

    bool operator==(const CLImageFormat&) const = default;
};

struct CLDeviceInfo {
    std::string CL_DEVICE_NAME;
    std::string CL_DEVICE_VENDOR;
    std::string CL_DEVICE_TYPE;
    std::string CL_DRIVER_VERSION;
    std::string CL_DEVICE_PROFILE;
    std::string CL_DEVICE_VERSION;
    std::string CL_DEVICE_OPENCL_C_VERSION;
    // Why the device could not be fully queried.
    std::string error;
    std::array<uint64_t, 3> CL_DEVICE_MAX_WORK_ITEM_SIZES{};
    std::vector<CLImageFormat> image_formats;
    // Further parameters by parameter name, by the kind of their value.
    std::map<std::string, std::string> textValues;
    std::map<std::string, TextList> listValues;
    std::map<std::string, uint64_t> numberValues;

    bool operator==(const CLDeviceInfo&) const = default;
};

struct CLPlatformInfo {
    std::string CL_PLATFORM_VENDOR;
    std::string CL_PLATFORM_NAME;
    std::string CL_PLATFORM_VERSION;
    std::string CL_PLATFORM_PROFILE;
    TextList CL_PLATFORM_EXTENSIONS;
    std::vector<CLDeviceInfo> devices;
    // Read from CL_PLATFORM_VERSION.
    int32_t CL_PLATFORM_MAJOR = 0;
    int32_t CL_PLATFORM_MINOR = 0;

    bool operator==(const CLPlatformInfo&) const = default;
};

struct CLInfo {
    // The driver library that was loaded.
    std::string driverPath;
    std::vector<CLPlatformInfo> platforms;

    bool operator==(const CLInfo&) const = default;
};

struct CudaDeviceInfo {
    std::string cuDeviceGetName;
    int32_t cuDriverGetVersion = 0;
    // Compute capability.
    int32_t ccMajor = 0;
    int32_t ccMinor = 0;
    PairList<int32_t> attributes;

    bool operator==(const CudaDeviceInfo&) const = default;
};

struct CudaInfo {
    int32_t driverVersion = 0;
    // In device-ordinal order.
    std::vector<CudaDeviceInfo> devices;

    bool operator==(const CudaInfo&) const = default;
};

struct MetalDeviceInfo {
    std::string FEATURE_SET;
    std::string DEVICE_NAME;
    bool PROGRAMMABLE_BLENDING_SUPPORT = false;
    bool PVRTC_SUPPORT = false;
    bool ETC_SUPPORT = false;
    bool BC_SUPPORT = false;
    bool CUBEMAP_TEXTURE_ARRAY_SUPPORT = false;
    bool TEXTURE_BARRIER_SUPPORT = false;
    bool LAYERED_RENDERING_SUPPORT = false;
    bool SAMPLER_COMPARISON_FUNCTION_SUPPORT = false;
    bool COUNTING_OCCLUSION_QUERY_SUPPORT = false;
    bool BASE_VERTEX_SUPPORT = false;
    bool INDIRECT_DRAWING_SUPPORT = false;
    bool INDIRECT_PROCESSING_SUPPORT = false;
    bool MSAA_DEPTH_RESOLVE_SUPPORT = false;
    bool ASTC_SUPPORT = false;
    bool TESSELLATION_SUPPORT = false;
    bool METAL_PERFORMANCE_SHADER_SUPPORT = false;
    bool isLowPower = false;
    bool isHeadless = false;
    bool isMobile = false;
    PairList<int32_t> values;

    bool operator==(const MetalDeviceInfo&) const = default;
};

struct MetalInfo {
    std::vector<MetalDeviceInfo> devices;

    bool operator==(const MetalInfo&) const = default;
};

// One adapter as one Direct3D version sees it.
struct DXDeviceInfo {
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint64_t luid = 0;
    // Adapter description.
    std::string name;
    int32_t featureLevelMajor = 0;
    int32_t featureLevelMinor = 0;
    PairList<std::string> textFeatures;
    PairList<bool> flagFeatures;
    PairList<uint32_t> numberFeatures;

    bool operator==(const DXDeviceInfo&) const = default;
};

// Serves both Direct3D 11 and Direct3D 12; devices in adapter order.
struct DXInfo {
    std::vector<DXDeviceInfo> devices;

    bool operator==(const DXInfo&) const = default;
};

// One physical device. The names in the five pair lists carry their group prefix
// ("features.", "limits.", "sparseProperties.").
struct VulkanDeviceInfo {
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint64_t luid = 0;
    std::string major;
    std::string minor;
    uint32_t driverVersion = 0;
    std::string deviceType;
    std::string deviceName;
    int32_t apiVersionMajor = 0;
    int32_t apiVersionMinor = 0;
    std::string apiVersion;
    bool textureCompressionASTC_LDR = false;
    bool textureCompressionETC2 = false;
    bool textureCompressionBC = false;
    PairList<int32_t> intLimits;
    PairList<uint32_t> uintLimits;
    PairList<int64_t> int64Limits;
    PairList<float> floatLimits;
    PairList<bool> features;
    TextList instanceExtensions;
    TextList deviceExtensions;

    bool operator==(const VulkanDeviceInfo&) const = default;
};

// Devices in the order the loader enumerates them.
struct VulkanInfo {
    std::vector<VulkanDeviceInfo> devices;

    bool operator==(const VulkanInfo&) const = default;
};

} // namespace sysinf
