/*
 * Gives every part of the property map one shared spelling, so that writers and readers of a value
 * meet at the same key. Namespaces follow the segments of the keys, and both forms occur side by
 * side: a text that starts with its area's root is complete, while a shorter one has to go through
 * join() first. The type is the same for both, so the compiler cannot notice a relative name used
 * alone or a full key joined a second time. The variables are inline, which gives the program a
 * single object for each, however many source files include the header.
 */
#pragma once
// The key vocabulary of the property map. A key is segments joined by "/". Full keys are used as
// they stand; relative names are joined below a parent key, after a list index where the parent
// is a list: join(cl::kRoot, cl::kConfigurationCount) is "api/cl/configuration_count".
// Only the texts matter; compare and join them, never their addresses.

#include <cstddef>
#include <string>

namespace sysinf::keys {

// parent + "/" + name.
inline std::string join(const std::string& parent, const std::string& name) { return parent + "/" + name; }

// list + "/" + index + "/" + name.
inline std::string join(const std::string& list, std::size_t index, const std::string& name) {
    // The index is plain decimal without padding: join("cpu", 10, "cores") is "cpu/10/cores",
    // which sorts as text before "cpu/2/cores". Nothing is checked or escaped, so an empty name
    // leaves a trailing "/" and a name that contains "/" adds further segments.
    return list + "/" + std::to_string(index) + "/" + name;
}

// The 3D API.
namespace api3d {
// Parent of the two keys below, which already contain it; joining kRoot and kMajor would give
// "api/3d/api/3d/major".
inline const std::string kRoot = "api/3d";
inline const std::string kMajor = "api/3d/major";
inline const std::string kMinor = "api/3d/minor";
} // namespace api3d

// OpenCL, below "api/cl". The names in `configuration`, `device` and `platform` follow a list
// index below "configurations", "devices" and "platforms".
namespace cl {
// The only complete key of this namespace. Everything else in cl is relative and means nothing
// until it is joined below this one.
inline const std::string kRoot = "api/cl";
inline const std::string kAvailable = "available";
// Takes two joins to reach an entry: join(kRoot, kConfigurations) is "api/cl/configurations", and
// join of that with 0 and configuration::kName is "api/cl/configurations/0/name".
inline const std::string kConfigurations = "configurations";
// Stands beside the list and not inside it, and uses the singular "configuration".
inline const std::string kConfigurationCount = "configuration_count";
namespace configuration {
// The same text "name" is also declared in device and platform. Only the list it is joined to
// tells them apart, so a mix-up between the three compiles and even works until one text changes.
inline const std::string kName = "name";
inline const std::string kType = "type";
} // namespace configuration
inline const std::string kDevices = "devices";
namespace device {
// First of the device names; for device 0 the full key is "api/cl/devices/0/address_bits".
inline const std::string kAddressBits = "address_bits";
inline const std::string kCompilerAvailable = "compiler_available";
// Belongs to a single list element, unlike kOverallDeviceCount further down, which sits directly
// below "api/cl".
inline const std::string kDeviceCount = "device_count";
// One of three floating-point names, with kHalfFpConfig and kSingleFpConfig; the alphabetical
// order of the list keeps them apart.
inline const std::string kDoubleFpConfig = "double_fp_config";
inline const std::string kDriverVersion = "driver_version";
inline const std::string kEndianLittle = "endian_little";
inline const std::string kErrorCorrectionSupport = "error_correction_support";
inline const std::string kExecutionCapabilities = "execution_capabilities";
inline const std::string kExtensions = "extensions";
// Easily confused with the next name: this one is the size of a cache line, the next the size of
// the whole cache.
inline const std::string kGlobalMemCachelineSize = "global_mem_cacheline_size";
inline const std::string kGlobalMemCacheSize = "global_mem_cache_size";
inline const std::string kGlobalMemCacheType = "global_mem_cache_type";
inline const std::string kGlobalMemSize = "global_mem_size";
inline const std::string kHalfFpConfig = "half_fp_config";
inline const std::string kHostUnifiedMemory = "host_unified_memory";
// The dimension is written without a separator, "image2d" and "image3d"; the 3D group adds a depth
// that the 2D group lacks.
inline const std::string kImage2dMaxHeight = "image2d_max_height";
inline const std::string kImage2dMaxWidth = "image2d_max_width";
inline const std::string kImage3dMaxDepth = "image3d_max_depth";
inline const std::string kImage3dMaxHeight = "image3d_max_height";
inline const std::string kImage3dMaxWidth = "image3d_max_width";
inline const std::string kImageSupport = "image_support";
inline const std::string kLocalMemSize = "local_mem_size";
inline const std::string kLocalMemType = "local_mem_type";
inline const std::string kMaxClockFrequency = "max_clock_frequency";
inline const std::string kMaxComputeUnits = "max_compute_units";
inline const std::string kMaxConstantArgs = "max_constant_args";
inline const std::string kMaxConstantBufferSize = "max_constant_buffer_size";
inline const std::string kMaxMemAllocSize = "max_mem_alloc_size";
inline const std::string kMaxParameterSize = "max_parameter_size";
inline const std::string kMaxReadImageArgs = "max_read_image_args";
inline const std::string kMaxSamplers = "max_samplers";
inline const std::string kMaxWorkGroupSize = "max_work_group_size";
inline const std::string kMaxWorkItemDimensions = "max_work_item_dimensions";
// OpenCL reports one size per work-item dimension, but there is a single key for them all, while
// kMaxWorkItemDimensions holds how many there are.
inline const std::string kMaxWorkItemSizes = "max_work_item_sizes";
inline const std::string kMaxWriteImageArgs = "max_write_image_args";
inline const std::string kMemBaseAddrAlign = "mem_base_addr_align";
inline const std::string kMinDataTypeAlignSize = "min_data_type_align_size";
inline const std::string kName = "name";
// Start of seven native widths, char to short, mirrored by seven preferred widths below. A scalar
// type added to one group needs its partner in the other.
inline const std::string kNativeVectorWidthChar = "native_vector_width_char";
inline const std::string kNativeVectorWidthDouble = "native_vector_width_double";
inline const std::string kNativeVectorWidthFloat = "native_vector_width_float";
inline const std::string kNativeVectorWidthHalf = "native_vector_width_half";
inline const std::string kNativeVectorWidthInt = "native_vector_width_int";
inline const std::string kNativeVectorWidthLong = "native_vector_width_long";
inline const std::string kNativeVectorWidthShort = "native_vector_width_short";
// Version of the OpenCL C language. The device's own version is kVersion and the driver's is
// kDriverVersion, so three version names share this element.
inline const std::string kOpenclCVersion = "opencl_c_version";
inline const std::string kPreferredVectorWidthChar = "preferred_vector_width_char";
inline const std::string kPreferredVectorWidthDouble = "preferred_vector_width_double";
inline const std::string kPreferredVectorWidthFloat = "preferred_vector_width_float";
inline const std::string kPreferredVectorWidthHalf = "preferred_vector_width_half";
inline const std::string kPreferredVectorWidthInt = "preferred_vector_width_int";
inline const std::string kPreferredVectorWidthLong = "preferred_vector_width_long";
inline const std::string kPreferredVectorWidthShort = "preferred_vector_width_short";
inline const std::string kProfile = "profile";
inline const std::string kProfilingTimerResolution = "profiling_timer_resolution";
inline const std::string kQueueProperties = "queue_properties";
inline const std::string kSingleFpConfig = "single_fp_config";
// This name and the next have no OpenCL device parameter of the same name, unlike the entries
// around them.
inline const std::string kTestBuildLog = "test_build_log";
inline const std::string kTestBuildStatus = "test_build_status";
inline const std::string kType = "type";
inline const std::string kVendor = "vendor";
inline const std::string kVendorId = "vendor_id";
inline const std::string kVersion = "version";
} // namespace device
// Joined to the root without an index: "api/cl/overall_device_count".
inline const std::string kOverallDeviceCount = "overall_device_count";
inline const std::string kPlatforms = "platforms";
inline const std::string kPlatformCount = "platform_count";
namespace platform {
// Same text as device::kExtensions; below "platforms" it names the platform's extensions, as in
// "api/cl/platforms/0/extensions".
inline const std::string kExtensions = "extensions";
inline const std::string kName = "name";
inline const std::string kProfile = "profile";
inline const std::string kVendor = "vendor";
inline const std::string kVersion = "version";
} // namespace platform
} // namespace cl

// Direct3D.
namespace dx {
// Unlike in cl, the names that follow are complete, so look them up directly.
inline const std::string kRoot = "api/dx";
inline const std::string kName = "api/dx/name";
inline const std::string kVersion = "api/dx/version";
} // namespace dx

// EGL.
namespace egl {
// Complete keys again, at two depths: general ones directly below this root and the driver's own
// below "api/egl/features".
inline const std::string kRoot = "api/egl";
namespace features {
// The last segment keeps the upper-case EGL spelling. Keys are compared as text, so the case
// matters.
inline const std::string kConfigs = "api/egl/features/EGL_CONFIGS";
inline const std::string kExtensions = "api/egl/features/EGL_EXTENSIONS";
} // namespace features
inline const std::string kName = "api/egl/name";
namespace features {
// Reopens the features namespace from above; both blocks add to the same one.
inline const std::string kVendor = "api/egl/features/EGL_VENDOR";
inline const std::string kVersion = "api/egl/features/EGL_VERSION";
} // namespace features
// Not the same key as features::kVersion, which is "api/egl/features/EGL_VERSION". The qualifier
// decides which one is used.
inline const std::string kVersion = "api/egl/version";
} // namespace egl

// OpenGL. The names in `configuration` follow an index below "api/gl/configurations".
namespace gl {
// This area mixes both forms: kName and kVersion are complete, the two configuration names after
// them are relative.
inline const std::string kRoot = "api/gl";
inline const std::string kName = "api/gl/name";
inline const std::string kVersion = "api/gl/version";
// Has to be joined to kRoot before an index can follow: "api/gl/configurations", then
// "api/gl/configurations/0/name".
inline const std::string kConfigurations = "configurations";
inline const std::string kConfigurationCount = "configuration_count";
namespace configuration {
inline const std::string kName = "name";
inline const std::string kType = "type";
} // namespace configuration
namespace features {
// OpenGL returns the line width range as two numbers under one constant. Each end has its own key
// here, so the last segment is not an OpenGL constant name; the point sizes below are split in the
// same way.
inline const std::string kAliasedLineWidthMax = "api/gl/features/GL_ALIASED_LINE_WIDTH_MAX";
inline const std::string kAliasedLineWidthMin = "api/gl/features/GL_ALIASED_LINE_WIDTH_MIN";
inline const std::string kAliasedPointSizeMax = "api/gl/features/GL_ALIASED_POINT_SIZE_MAX";
inline const std::string kAliasedPointSizeMin = "api/gl/features/GL_ALIASED_POINT_SIZE_MIN";
inline const std::string kAlphaBits = "api/gl/features/GL_ALPHA_BITS";
inline const std::string kBlueBits = "api/gl/features/GL_BLUE_BITS";
inline const std::string kDepthBits = "api/gl/features/GL_DEPTH_BITS";
inline const std::string kExtensions = "api/gl/features/GL_EXTENSIONS";
inline const std::string kGreenBits = "api/gl/features/GL_GREEN_BITS";
inline const std::string kMax3dTextureSize = "api/gl/features/GL_MAX_3D_TEXTURE_SIZE";
inline const std::string kMaxArrayTextureLayers = "api/gl/features/GL_MAX_ARRAY_TEXTURE_LAYERS";
inline const std::string kMaxColorAttachments = "api/gl/features/GL_MAX_COLOR_ATTACHMENTS";
inline const std::string kMaxCombinedFragmentUniformComponents = "api/gl/features/GL_MAX_COMBINED_FRAGMENT_UNIFORM_COMPONENTS";
inline const std::string kMaxCombinedTextureImageUnits = "api/gl/features/GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS";
inline const std::string kMaxCombinedUniformBlocks = "api/gl/features/GL_MAX_COMBINED_UNIFORM_BLOCKS";
inline const std::string kMaxCombinedVertexUniformComponents = "api/gl/features/GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS";
inline const std::string kMaxCubeMapTextureSize = "api/gl/features/GL_MAX_CUBE_MAP_TEXTURE_SIZE";
inline const std::string kMaxDrawBuffers = "api/gl/features/GL_MAX_DRAW_BUFFERS";
// Differs from kMaxElementIndex by little more than a plural: this is the recommended number of
// indices in a draw call, the other the largest index value.
inline const std::string kMaxElementsIndices = "api/gl/features/GL_MAX_ELEMENTS_INDICES";
inline const std::string kMaxElementsVertices = "api/gl/features/GL_MAX_ELEMENTS_VERTICES";
inline const std::string kMaxElementIndex = "api/gl/features/GL_MAX_ELEMENT_INDEX";
inline const std::string kMaxFragmentInputComponents = "api/gl/features/GL_MAX_FRAGMENT_INPUT_COMPONENTS";
inline const std::string kMaxFragmentUniformBlocks = "api/gl/features/GL_MAX_FRAGMENT_UNIFORM_BLOCKS";
// Counts single components, while the next key counts vectors of four; 1024 vectors correspond to
// 4096 components. The vertex uniform and varying pairs below differ in the same way.
inline const std::string kMaxFragmentUniformComponents = "api/gl/features/GL_MAX_FRAGMENT_UNIFORM_COMPONENTS";
inline const std::string kMaxFragmentUniformVectors = "api/gl/features/GL_MAX_FRAGMENT_UNIFORM_VECTORS";
inline const std::string kMaxProgramTexelOffset = "api/gl/features/GL_MAX_PROGRAM_TEXEL_OFFSET";
inline const std::string kMaxRenderbufferSize = "api/gl/features/GL_MAX_RENDERBUFFER_SIZE";
inline const std::string kMaxSamples = "api/gl/features/GL_MAX_SAMPLES";
// OpenGL defines this limit as a 64-bit count of nanoseconds, so a 32-bit value may be too small
// for it.
inline const std::string kMaxServerWaitTimeout = "api/gl/features/GL_MAX_SERVER_WAIT_TIMEOUT";
inline const std::string kMaxTextureImageUnits = "api/gl/features/GL_MAX_TEXTURE_IMAGE_UNITS";
inline const std::string kMaxTextureSize = "api/gl/features/GL_MAX_TEXTURE_SIZE";
inline const std::string kMaxTransformFeedbackInterleavedComponents = "api/gl/features/GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS";
inline const std::string kMaxTransformFeedbackSeparateAttribs = "api/gl/features/GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS";
inline const std::string kMaxTransformFeedbackSeparateComponents = "api/gl/features/GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS";
inline const std::string kMaxUniformBlockSize = "api/gl/features/GL_MAX_UNIFORM_BLOCK_SIZE";
inline const std::string kMaxUniformBufferBindings = "api/gl/features/GL_MAX_UNIFORM_BUFFER_BINDINGS";
inline const std::string kMaxVaryingComponents = "api/gl/features/GL_MAX_VARYING_COMPONENTS";
inline const std::string kMaxVaryingVectors = "api/gl/features/GL_MAX_VARYING_VECTORS";
inline const std::string kMaxVertexAttribs = "api/gl/features/GL_MAX_VERTEX_ATTRIBS";
inline const std::string kMaxVertexOutputComponents = "api/gl/features/GL_MAX_VERTEX_OUTPUT_COMPONENTS";
inline const std::string kMaxVertexTextureImageUnits = "api/gl/features/GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS";
inline const std::string kMaxVertexUniformBlocks = "api/gl/features/GL_MAX_VERTEX_UNIFORM_BLOCKS";
inline const std::string kMaxVertexUniformComponents = "api/gl/features/GL_MAX_VERTEX_UNIFORM_COMPONENTS";
inline const std::string kMaxVertexUniformVectors = "api/gl/features/GL_MAX_VERTEX_UNIFORM_VECTORS";
// Height and width are the two halves of OpenGL's GL_MAX_VIEWPORT_DIMS, which returns width first,
// whereas the keys stand in alphabetical order.
inline const std::string kMaxViewportHeight = "api/gl/features/GL_MAX_VIEWPORT_HEIGHT";
inline const std::string kMaxViewportWidth = "api/gl/features/GL_MAX_VIEWPORT_WIDTH";
// The one minimum among the texel and texture limits. OpenGL allows it to be negative, so it needs
// a signed value.
inline const std::string kMinProgramTexelOffset = "api/gl/features/GL_MIN_PROGRAM_TEXEL_OFFSET";
inline const std::string kNumCompressedTextureFormats = "api/gl/features/GL_NUM_COMPRESSED_TEXTURE_FORMATS";
inline const std::string kRedBits = "api/gl/features/GL_RED_BITS";
inline const std::string kRenderer = "api/gl/features/GL_RENDERER";
inline const std::string kStencilBits = "api/gl/features/GL_STENCIL_BITS";
inline const std::string kVendor = "api/gl/features/GL_VENDOR";
// The driver's own entry, separate from gl::kVersion, which is "api/gl/version".
inline const std::string kVersion = "api/gl/features/GL_VERSION";
} // namespace features
} // namespace gl

// Metal.
namespace metal {
// Same layout as gl, but the feature names are lower case with underscores.
inline const std::string kRoot = "api/metal";
inline const std::string kName = "api/metal/name";
namespace features {
inline const std::string kAstcSupport = "api/metal/features/astc_support";
inline const std::string kMaxColorAttachmentPerPassdesc = "api/metal/features/max_color_attachment_per_passdesc";
inline const std::string kMaxColorOutPerSamplePerPass = "api/metal/features/max_color_out_per_sample_per_pass";
inline const std::string kMaxEntriesBuffer = "api/metal/features/max_entries_buffer";
inline const std::string kMaxEntriesSamplerstate = "api/metal/features/max_entries_samplerstate";
inline const std::string kMaxEntriesTexture = "api/metal/features/max_entries_texture";
inline const std::string kMaxTextureDescDepth = "api/metal/features/max_texture_desc_depth";
// One key serves both height and width, while depth has its own above.
inline const std::string kMaxTextureDescHeightWidth = "api/metal/features/max_texture_desc_height_width";
inline const std::string kMaxThreadgroupMemAlloc = "api/metal/features/max_threadgroup_mem_alloc";
inline const std::string kMinAttachmentSize = "api/metal/features/min_attachment_size";
inline const std::string kThreadgroupMemoryAllocSizeInc = "api/metal/features/threadgroup_memory_alloc_size_inc";
} // namespace features
} // namespace metal

// The application, written by the benchmark service.
namespace appinfo {
// This area declares no root constant; each key is complete as it stands.
inline const std::string kBenchmarkId = "appinfo/benchmark_id";
inline const std::string kInstallername = "appinfo/installername";
inline const std::string kLocale = "appinfo/locale";
inline const std::string kPackagename = "appinfo/packagename";
inline const std::string kPlatform = "appinfo/platform";
inline const std::string kStorename = "appinfo/storename";
inline const std::string kVersion = "appinfo/version";
} // namespace appinfo

// Battery.
namespace battery {
// Doubles as parent of the flat keys and as the list itself, so "battery/level" and
// "battery/0/mah" live below the same segment. A reader that walks the children has to tell names
// from indices.
inline const std::string kRoot = "battery";
inline const std::string kCount = "battery/count";
// "is" is a segment of its own, so the key has three segments, not a name with a slash in it.
inline const std::string kIsCharging = "battery/is/charging";
inline const std::string kIsConnected = "battery/is/connected";
inline const std::string kLevel = "battery/level";
inline const std::string kMah = "battery/mah";
inline const std::string kMajor = "battery/major";
inline const std::string kMinor = "battery/minor";
inline const std::string kTechnology = "battery/technology";
// The names of the server's battery list, after an index below "battery".
namespace element {
// Same identifier as battery::kMah but relative. join(battery::kRoot, 0, element::kMah) is
// "battery/0/mah"; with battery::kMah it would become "battery/0/battery/mah".
inline const std::string kMah = "mah";
inline const std::string kName = "name";
inline const std::string kTechnology = "technology";
} // namespace element
} // namespace battery

// Cameras; the names in `element` follow an index below "camera".
namespace camera {
// The list needs no extra segment: the index comes straight after the root, as in "camera/0/type".
inline const std::string kRoot = "camera";
inline const std::string kCount = "camera/count";
namespace element {
inline const std::string kFlat = "flat";
// Contains a "/", so the joined key gains two segments: "camera/0/has/autofocus".
inline const std::string kHasAutofocus = "has/autofocus";
inline const std::string kHasFaceDetection = "has/face_detection";
inline const std::string kHasFlash = "has/flash";
// CameraInfo has no member for this one, in contrast to the other "has" names here.
inline const std::string kHasGeoTagging = "has/geo_tagging";
inline const std::string kHasHdr = "has/hdr";
inline const std::string kHasTouchFocus = "has/touch_focus";
inline const std::string kMajor = "major";
inline const std::string kMinor = "minor";
inline const std::string kName = "name";
// Still pictures use "pic" and video uses "vid", each with megapixels, x and y; keep the two
// groups parallel.
inline const std::string kPicMp = "pic/mp";
inline const std::string kPicX = "pic/x";
inline const std::string kPicY = "pic/y";
inline const std::string kServer = "server";
inline const std::string kType = "type";
inline const std::string kVidMp = "vid/mp";
inline const std::string kVidX = "vid/x";
inline const std::string kVidY = "vid/y";
} // namespace element
} // namespace camera

// Chipset.
namespace chipset {
// Separate from device::kChipset, which is the single key "device/chipset".
inline const std::string kRoot = "chipset";
inline const std::string kMajor = "chipset/major";
inline const std::string kMinor = "chipset/minor";
inline const std::string kName = "chipset/name";
} // namespace chipset

// The edition flag, written by the benchmark service.
inline const std::string kIsCorporate = "is_corporate";

// Processors; the names in `element` follow an index below "cpu".
namespace cpu {
inline const std::string kRoot = "cpu";
inline const std::string kCount = "cpu/count";
namespace element {
inline const std::string kCores = "cores";
inline const std::string kFeatures = "features";
// Distinct from kFrequencyMHz right below. Neither stands in for the other in a lookup, and the
// capitals in the second belong to its text.
inline const std::string kFrequency = "frequency";
inline const std::string kFrequencyMHz = "frequencyMHz";
inline const std::string kMajor = "major";
inline const std::string kMinor = "minor";
inline const std::string kName = "name";
inline const std::string kThreads = "threads";
} // namespace element
} // namespace cpu

// The computer as a whole.
namespace device {
// There is one computer, so nothing here takes an index or a count.
inline const std::string kRoot = "device";
inline const std::string kChipset = "device/chipset";
inline const std::string kImage = "device/image";
inline const std::string kMajor = "device/major";
inline const std::string kManufacturer = "device/manufacturer";
inline const std::string kMinor = "device/minor";
inline const std::string kName = "device/name";
} // namespace device

// Displays; the names in `element` follow an index below "display".
namespace display {
inline const std::string kRoot = "display";
inline const std::string kCount = "display/count";
// Exists twice on purpose of depth: this complete key is "display/diagonal", while
// element::kDiagonal becomes "display/0/diagonal" for the first display.
inline const std::string kDiagonal = "display/diagonal";
inline const std::string kDpiX = "display/dpi/x";
inline const std::string kDpiY = "display/dpi/y";
inline const std::string kMajor = "display/major";
inline const std::string kMinor = "display/minor";
inline const std::string kResX = "display/res/x";
inline const std::string kResY = "display/res/y";
namespace element {
inline const std::string kDiagonal = "diagonal";
inline const std::string kDpiX = "dpi/x";
inline const std::string kDpiY = "dpi/y";
inline const std::string kMajor = "major";
inline const std::string kMinor = "minor";
inline const std::string kName = "name";
// Horizontal resolution after joining: "display/1/res/x" for the second display, since indices
// start at 0.
inline const std::string kResX = "res/x";
inline const std::string kResY = "res/y";
} // namespace element
} // namespace display

// Device features.
namespace features {
inline const std::string kRoot = "features";
inline const std::string kAccelerometer = "features/accelerometer";
inline const std::string kAltimeter = "features/altimeter";
inline const std::string kBarometer = "features/barometer";
inline const std::string kBluetooth = "features/bluetooth";
// This key and the next contain a blank and brackets. Code that takes keys apart may split at "/"
// only and must not expect identifier characters.
inline const std::string kCameraFace = "features/camera (face)";
inline const std::string kCameraRear = "features/camera (rear)";
inline const std::string kCompass = "features/compass";
inline const std::string kGps = "features/gps";
inline const std::string kGyroscope = "features/gyroscope";
inline const std::string kLightsensor = "features/lightsensor";
// Title and subtitle keys sit among the feature names, so whoever walks everything below
// "features" meets them, and kServer, as well.
inline const std::string kMajor = "features/major";
inline const std::string kMinor = "features/minor";
inline const std::string kNfc = "features/nfc";
inline const std::string kPedometer = "features/pedometer";
inline const std::string kProximity = "features/proximity";
inline const std::string kServer = "features/server";
inline const std::string kSimcards = "features/simcards";
inline const std::string kThermometer = "features/thermometer";
inline const std::string kWifi = "features/wifi";
} // namespace features

// Graphics adapters; the names in `element` follow an index below "gpu".
namespace gpu {
// List root, with the index directly behind it: "gpu/0/driver".
inline const std::string kRoot = "gpu";
inline const std::string kCount = "gpu/count";
namespace element {
inline const std::string kDriver = "driver";
inline const std::string kIds = "ids";
inline const std::string kMajor = "major";
// Becomes "gpu/0/memory" and has nothing to do with the top-level "memory" area.
inline const std::string kMemory = "memory";
inline const std::string kMinor = "minor";
inline const std::string kName = "name";
inline const std::string kPcie = "pcie";
inline const std::string kVendor = "vendor";
} // namespace element
} // namespace gpu

// Memory.
namespace memory {
// No index level here: the machine's memory is described as a whole.
inline const std::string kRoot = "memory";
inline const std::string kDetails = "memory/details";
inline const std::string kMajor = "memory/major";
inline const std::string kMinor = "memory/minor";
inline const std::string kSize = "memory/size";
} // namespace memory

// Linked adapters.
namespace multigpu {
// The text has an underscore that the namespace name lacks.
inline const std::string kRoot = "multi_gpu";
inline const std::string kCrossfire = "multi_gpu/crossfire";
// Crossfire alone has this key; driver, enabled, error and gpu_count exist for both technologies
// and should stay in step.
inline const std::string kCrossfireCatalyst = "multi_gpu/crossfire/catalyst";
inline const std::string kCrossfireDriver = "multi_gpu/crossfire/driver";
inline const std::string kCrossfireEnabled = "multi_gpu/crossfire/enabled";
inline const std::string kCrossfireError = "multi_gpu/crossfire/error";
inline const std::string kCrossfireGpuCount = "multi_gpu/crossfire/gpu_count";
// Also the parent segment of the four keys after it, just as kCrossfire is for its own.
inline const std::string kSli = "multi_gpu/sli";
inline const std::string kSliDriver = "multi_gpu/sli/driver";
inline const std::string kSliEnabled = "multi_gpu/sli/enabled";
inline const std::string kSliError = "multi_gpu/sli/error";
inline const std::string kSliGpuCount = "multi_gpu/sli/gpu_count";
} // namespace multigpu

// The operating system.
namespace os {
inline const std::string kRoot = "os";
inline const std::string kArch = "os/arch";
inline const std::string kBuild = "os/build";
inline const std::string kFingerprint = "os/fingerprint";
// The text is a C++ keyword, as is "short" below, which the "k" prefix keeps out of the
// identifiers.
inline const std::string kLong = "os/long";
inline const std::string kMajor = "os/major";
inline const std::string kMinor = "os/minor";
inline const std::string kName = "os/name";
// OsInfo has no member of this name, unlike the arch, build and fingerprint keys.
inline const std::string kRelease = "os/release";
inline const std::string kShort = "os/short";
} // namespace os

// The sensors; the online service answers them below "sensor/server".
namespace sensor {
inline const std::string kRoot = "sensor";
inline const std::string kServer = "sensor/server";
} // namespace sensor

// Disk drives; the names in `element` follow an index below "storage".
namespace storage {
// Flat title keys and indexed drives share this root: "storage/major" is for the area,
// "storage/0/major" for the first drive.
inline const std::string kRoot = "storage";
inline const std::string kCount = "storage/count";
inline const std::string kMajor = "storage/major";
inline const std::string kMinor = "storage/minor";
namespace element {
// Two segments once more, giving "storage/0/is/removable".
inline const std::string kIsRemovable = "is/removable";
inline const std::string kMajor = "major";
inline const std::string kMinor = "minor";
inline const std::string kName = "name";
inline const std::string kSize = "size";
} // namespace element
} // namespace storage

// Keys of the online service's answer; a restriction key is the prefix, "/" and a test name.
namespace server {
// Here "server" is the first segment; in the camera, features and sensor areas it is the last.
inline const std::string kNotSupported = "server/not_supported";
// Used as a prefix: join(kRestrictionReason, test) puts the test's name behind it, so the bare
// text is not the key of any one restriction.
inline const std::string kRestrictionReason = "server/restriction_reason";
} // namespace server

// Other.
inline const std::string kWmi = "wmi";

} // namespace sysinf::keys
