/*
 * Describes the device record once for two output shapes. The overload for the whole record passes
 * its parts to the archive's record and list writers; those decide on titles or paths and call
 * back into the overload of the part's type, which writes the fields. Free attributes go out
 * before fixed fields, and "major" and "minor" carry the two headline lines. Field names act as an
 * interface: the archives compare, rename or strip them, so a changed name changes keys and
 * possibly behaviour.
 */
#pragma once
// One `serialize` per record: hands every field with its name to an archive, in a fixed order.
// The item archive (device page) and the property archive (flat keys) give the names their
// meaning; both offer the same writers:
//   writeString, writeInt, writeUInt, writeInt64, writeUInt64, writeDouble, writeBool,
//   writeTextList, writeIntList, writeUInt64List, writeRecordList;
// for the whole record also writeRecord, writeFeatures and writeTextMap.

#include <string>

#include "systeminfo/system_info.h"
#include "sysinfo/ItemArchive.h"

namespace sysinf {

// "Number of cores: 8, Number of logical processors: 16"; a negative count is left out.
std::string processorText(const CpuInfo& cpu);
// "1920x1080".
std::string displayText(const DisplayInfo& display);
// "CUDA 7.5 (driver version 11020)".
std::string cudaText(const CudaDeviceInfo& device);
// "Feature level: 12.1".
std::string direct3DText(const DXDeviceInfo& device);

// The names are data and may equal a fixed one. Running this first matters then: on an item, a
// "major" from the attributes is replaced by the fixed "major" written afterwards.
template <typename Archive>
void writeAttributes(Archive& archive, const AttributeMap& attributes) {
    for (const auto& [name, text] : attributes) {
        archive.writeString(name, text);
    }
}

template <typename Archive>
void serialize(const DeviceInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    // The flag alone chooses, for both lines together: when it is set, the record's own pair is
    // used even if one half is empty; otherwise the lines are made from other fields. The records
    // below with this flag follow the same rule.
    archive.writeString("major", record.hasMajorMinor ? record.major : record.manufacturer);
    archive.writeString("minor", record.hasMajorMinor ? record.minor : record.name);
    archive.writeString("image", record.image);
    archive.writeString("name", record.name);
    archive.writeString("manufacturer", record.manufacturer);
    archive.writeString("chipset", record.chipset);
}

template <typename Archive>
void serialize(const OsInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    // Without a pair of its own the system shows its long name over its build; both also go out
    // under their own names further down.
    archive.writeString("major", record.hasMajorMinor ? record.major : record.longName);
    archive.writeString("minor", record.hasMajorMinor ? record.minor : record.build);
    archive.writeString("name", record.name);
    archive.writeString("long", record.longName);
    archive.writeString("short", record.shortName);
    archive.writeString("fingerprint", record.fingerprint);
    archive.writeString("arch", record.arch);
    archive.writeString("build", record.build);
}

template <typename Archive>
void serialize(const DisplayInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    archive.writeString("major", record.hasMajorMinor ? record.major : record.name);
    // For a width of 1920 and a height of 1080 the fallback is "1920x1080". The two numbers are
    // written again separately below, for readers that need values instead of text.
    archive.writeString("minor", record.hasMajorMinor ? record.minor : displayText(record));
    archive.writeString("name", record.name);
    archive.writeDouble("diagonal", record.diagonal);
    // The property archive knows this name and the three after it, leaving "diagonal" aside, and
    // turns them into paths: this one into "res/x", "xDpi" into "dpi/x".
    archive.writeInt("widthPixels", record.widthPixels);
    archive.writeInt("heightPixels", record.heightPixels);
    archive.writeDouble("xDpi", record.xDpi);
    archive.writeDouble("yDpi", record.yDpi);
}

template <typename Archive>
void serialize(const CpuInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    archive.writeString("major", record.hasMajorMinor ? record.major : record.name);
    // The fallback sentence leaves out a negative count, while the two integers below are written
    // as they are, negative ones included.
    archive.writeString("minor", record.hasMajorMinor ? record.minor : processorText(record));
    archive.writeString("name", record.name);
    archive.writeInt("cores", record.cores);
    archive.writeInt("threads", record.threads);
    archive.writeDouble("frequency", record.frequency);
}

template <typename Archive>
void serialize(const GpuInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    archive.writeString("major", record.hasMajorMinor ? record.major : record.name);
    // The second line falls back to the driver. It stays empty for an adapter derived from Vulkan
    // alone, unless GpuInfo starts with a driver text.
    archive.writeString("minor", record.hasMajorMinor ? record.minor : record.driver);
    archive.writeString("name", record.name);
    archive.writeString("driver", record.driver);
    archive.writeString("vendor", record.vendor);
    archive.writeString("ids", record.ids);
    // Plain bytes in 64 bits, not a formatted size as for memory and storage. The value goes out
    // even when no size was found.
    archive.writeInt64("memory", record.memory);
    archive.writeString("pcie", record.pcie);
}

// No "major" and "minor": the selected pair goes under "name" and "driver".
template <typename Archive>
void serialize(const MultiGpuInfo& record, Archive& archive) {
    // As nothing here is called "major" or "minor", an item for this record keeps the headline it
    // was created with, and the chosen pair shows among its attributes.
    archive.writeString("name", record.hasMajorMinor ? record.major : record.name);
    archive.writeString("driver", record.hasMajorMinor ? record.minor : record.driver);
    archive.writeString("error", record.error);
    archive.writeInt("gpuCount", record.gpuCount);
    archive.writeBool("enabled", record.enabled);
}

template <typename Archive>
void serialize(const MemoryInfo& record, Archive& archive) {
    // Formatted once and used twice, as the fallback headline and as "name". The exact byte count
    // follows under "size", so nothing is lost to rounding.
    const std::string sizeText = formatByteSize(record.size);
    archive.writeString("major", record.hasMajorMinor ? record.major : sizeText);
    archive.writeString("minor", record.hasMajorMinor ? record.minor : record.details);
    archive.writeString("name", sizeText);
    archive.writeString("details", record.details);
    archive.writeInt64("size", record.size);
}

template <typename Archive>
void serialize(const StorageInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    archive.writeString("major", record.hasMajorMinor ? record.major : record.name);
    // The readable size is a fallback for the second line only; "size" below carries the bytes.
    archive.writeString("minor", record.hasMajorMinor ? record.minor : formatByteSize(record.size));
    archive.writeString("name", record.name);
    archive.writeInt64("size", record.size);
    // Becomes "is/removable" in the property keys; on an item it is the integer 1 or 0.
    archive.writeBool("isRemovable", record.isRemovable);
}

// The name is never written.
template <typename Archive>
void serialize(const BatteryInfo& record, Archive& archive) {
    // The raw fraction, with a negative level passed on unchanged. The percentage and the
    // "Unknown" text belong to the item archive, which also supplies both headline lines, since
    // this record has none.
    archive.writeDouble("level", record.level);
    archive.writeDouble("mah", record.mah);
    archive.writeString("technology", record.technology);
    archive.writeBool("isCharging", record.isCharging);
    archive.writeBool("isConnected", record.isConnected);
}

template <typename Archive>
void serialize(const CameraInfo& record, Archive& archive) {
    writeAttributes(archive, record.attributes);
    // The item archive clears this line after the call, so for cameras it matters to the property
    // keys.
    archive.writeString("major", record.hasMajorMinor ? record.major : record.name);
    // There is no natural second line for a camera, so an empty text is written and the key exists
    // in either case.
    archive.writeString("minor", record.hasMajorMinor ? record.minor : std::string());
    archive.writeString("name", record.name);
    archive.writeString("type", record.type);
    // The picture and video sizes are renamed to short paths in the property keys: this one to
    // "pic/x", the video width to "vid/x".
    archive.writeInt("pictureWidthPixels", record.pictureWidthPixels);
    archive.writeInt("pictureHeightPixels", record.pictureHeightPixels);
    archive.writeDouble("pictureResolutionMP", record.pictureResolutionMP);
    archive.writeInt("videoWidthPixels", record.videoWidthPixels);
    archive.writeInt("videoHeightPixels", record.videoHeightPixels);
    archive.writeDouble("videoResolutionMP", record.videoResolutionMP);
    archive.writeBool("hasAutofocus", record.hasAutofocus);
    archive.writeBool("hasFlash", record.hasFlash);
    archive.writeBool("hasFaceDetection", record.hasFaceDetection);
    archive.writeBool("hasHdr", record.hasHdr);
    archive.writeBool("hasTouchFocus", record.hasTouchFocus);
    archive.writeString("flat", record.flat);
}

// Reached through the property archive alone: formats sit in a list inside a device, and the
// item's field archive drops nested lists.
template <typename Archive>
void serialize(const CLImageFormat& record, Archive& archive) {
    archive.writeString("mem_flags", record.mem_flags);
    archive.writeString("mem_object_type", record.mem_object_type);
    archive.writeString("channel_order", record.channel_order);
    archive.writeString("channel_data_type", record.channel_data_type);
}

template <typename Archive>
void serialize(const CLDeviceInfo& record, Archive& archive) {
    // Name and version go out twice: here as the headline, below under their OpenCL names, which
    // become "name" and "version" in the property keys.
    archive.writeString("major", record.CL_DEVICE_NAME);
    archive.writeString("minor", record.CL_DEVICE_VERSION);
    archive.writeString("CL_DEVICE_NAME", record.CL_DEVICE_NAME);
    archive.writeString("CL_DEVICE_VENDOR", record.CL_DEVICE_VENDOR);
    archive.writeString("CL_DEVICE_TYPE", record.CL_DEVICE_TYPE);
    archive.writeString("CL_DRIVER_VERSION", record.CL_DRIVER_VERSION);
    archive.writeString("CL_DEVICE_PROFILE", record.CL_DEVICE_PROFILE);
    archive.writeString("CL_DEVICE_VERSION", record.CL_DEVICE_VERSION);
    archive.writeString("CL_DEVICE_OPENCL_C_VERSION", record.CL_DEVICE_OPENCL_C_VERSION);
    // One value per dimension, joined to a single text: separate lines on an item, blanks between
    // them in the property map.
    archive.writeUInt64List("CL_DEVICE_MAX_WORK_ITEM_SIZES", record.CL_DEVICE_MAX_WORK_ITEM_SIZES);
    archive.writeRecordList("image_formats", record.image_formats);
    // Written only when something went wrong, so the presence of the "error" field is itself the
    // signal.
    if (!record.error.empty()) {
        archive.writeString("error", record.error);
    }
    // The remaining device parameters are kept in three maps by type, so each reaches the writer
    // that fits it. Their names come from the maps and get the same prefix translation as the
    // fixed ones.
    for (const auto& [name, text] : record.textValues) {
        archive.writeString(name, text);
    }
    for (const auto& [name, list] : record.listValues) {
        archive.writeTextList(name, list);
    }
    for (const auto& [name, number] : record.numberValues) {
        archive.writeUInt64(name, number);
    }
}

// The devices go into the property archive only; the device page shows one item per device.
template <typename Archive>
void serialize(const CLPlatformInfo& record, Archive& archive) {
    archive.writeString("CL_PLATFORM_VENDOR", record.CL_PLATFORM_VENDOR);
    archive.writeString("CL_PLATFORM_NAME", record.CL_PLATFORM_NAME);
    archive.writeString("CL_PLATFORM_VERSION", record.CL_PLATFORM_VERSION);
    archive.writeString("CL_PLATFORM_PROFILE", record.CL_PLATFORM_PROFILE);
    archive.writeTextList("CL_PLATFORM_EXTENSIONS", record.CL_PLATFORM_EXTENSIONS);
    // Not the headline: an item tests for the exact name "major", so this stays an attribute. In
    // the property keys the stripped prefix turns it into "major" below the platform.
    archive.writeInt("CL_PLATFORM_MAJOR", record.CL_PLATFORM_MAJOR);
    archive.writeInt("CL_PLATFORM_MINOR", record.CL_PLATFORM_MINOR);
    archive.writeRecordList("devices", record.devices);
}

template <typename Archive>
void serialize(const CLInfo& record, Archive& archive) {
    // Shows up in the property map alone; the item archive takes the platforms out of this record
    // itself and does not call this overload.
    archive.writeString("driverPath", record.driverPath);
    archive.writeRecordList("platforms", record.platforms);
}

template <typename Archive>
void serialize(const CudaDeviceInfo& record, Archive& archive) {
    archive.writeString("major", record.cuDeviceGetName);
    // Capability and driver version in one sentence for display. The same numbers follow one by
    // one, the capability as two integers rather than as "7.5".
    archive.writeString("minor", cudaText(record));
    archive.writeString("cuDeviceGetName", record.cuDeviceGetName);
    archive.writeInt("cuDriverGetVersion", record.cuDriverGetVersion);
    archive.writeInt("ccMajor", record.ccMajor);
    archive.writeInt("ccMinor", record.ccMinor);
    // Further device attributes are integers throughout and are written under the names the map
    // holds.
    for (const auto& [name, value] : record.attributes) {
        archive.writeInt(name, value);
    }
}

template <typename Archive>
void serialize(const CudaInfo& record, Archive& archive) {
    // The driver version of the API as a whole, at "api/cuda/driverVersion" in the property map;
    // each device also reports its own.
    archive.writeInt("driverVersion", record.driverVersion);
    archive.writeRecordList("devices", record.devices);
}

// A context version at or above `major`.`minor`.
inline bool glVersionAtLeast(const GLInfo& record, int32_t major, int32_t minor) {
    // The minor number counts only when the major ones are equal: for a limit of 3.1, version 4.0
    // passes by its major, 3.2 by its minor, and 3.0 fails.
    return record.versionMajor > major || (record.versionMajor == major && record.versionMinor >= minor);
}

// The shading-language and program-binary group from 3.0 on, the compute group from 3.1 on.
template <typename Archive>
void serialize(const GLInfo& record, Archive& archive) {
    // The vendor holds the first line at this point. The item archive puts the renderer over it;
    // the property archive keeps it.
    archive.writeString("major", record.GL_VENDOR);
    archive.writeString("minor", record.GL_VERSION);
    archive.writeString("GL_VENDOR", record.GL_VENDOR);
    archive.writeString("GL_VERSION", record.GL_VERSION);
    archive.writeString("GL_RENDERER", record.GL_RENDERER);
    archive.writeTextList("GL_EXTENSIONS", record.GL_EXTENSIONS);
    archive.writeIntList("GL_ALIASED_LINE_WIDTH_RANGE", record.GL_ALIASED_LINE_WIDTH_RANGE);
    archive.writeIntList("GL_ALIASED_POINT_SIZE_RANGE", record.GL_ALIASED_POINT_SIZE_RANGE);
    archive.writeIntList("GL_MAX_VIEWPORT_DIMS", record.GL_MAX_VIEWPORT_DIMS);
    // Counts are taken from the lists themselves, so the number and the names after it can't
    // disagree.
    archive.writeUInt64("GL_NUM_COMPRESSED_TEXTURE_FORMATS", record.GL_COMPRESSED_TEXTURE_FORMATS.size());
    archive.writeTextList("GL_COMPRESSED_TEXTURE_FORMATS", record.GL_COMPRESSED_TEXTURE_FORMATS);
    archive.writeUInt64("GL_NUM_SHADER_BINARY_FORMATS", record.GL_SHADER_BINARY_FORMATS.size());
    archive.writeTextList("GL_SHADER_BINARY_FORMATS", record.GL_SHADER_BINARY_FORMATS);
    // A lower context leaves these names out entirely instead of writing empty values: 2.1 gets
    // neither group, 3.0 this one, 3.1 both. OpenGL and OpenGL ES share the record and so the same
    // limits.
    if (glVersionAtLeast(record, 3, 0)) {
        archive.writeString("GL_SHADING_LANGUAGE_VERSION", record.GL_SHADING_LANGUAGE_VERSION);
        archive.writeUInt64("GL_NUM_PROGRAM_BINARY_FORMATS", record.GL_PROGRAM_BINARY_FORMATS.size());
        archive.writeTextList("GL_PROGRAM_BINARY_FORMATS", record.GL_PROGRAM_BINARY_FORMATS);
    }
    if (glVersionAtLeast(record, 3, 1)) {
        archive.writeIntList("GL_MAX_COMPUTE_WORK_GROUP_COUNT", record.GL_MAX_COMPUTE_WORK_GROUP_COUNT);
        archive.writeIntList("GL_MAX_COMPUTE_WORK_GROUP_SIZE", record.GL_MAX_COMPUTE_WORK_GROUP_SIZE);
    }
    // Limits use the 64-bit writer whatever their size, and are not tied to the version checks
    // above: what the map holds is written.
    for (const auto& [name, value] : record.limits) {
        archive.writeInt64(name, value);
    }
    archive.writeBool("GL_SHADER_COMPILER", record.GL_SHADER_COMPILER);
}

// One entry of the "configs" list, again seen by the property archive alone, for example at
// "api/egl/features/configs/0/EGL_CONFIG_ID".
template <typename Archive>
void serialize(const EGLConfigInfo& record, Archive& archive) {
    archive.writeInt("EGL_ALPHA_SIZE", record.EGL_ALPHA_SIZE);
    archive.writeInt("EGL_ALPHA_MASK_SIZE", record.EGL_ALPHA_MASK_SIZE);
    archive.writeBool("EGL_BIND_TO_TEXTURE_RGB", record.EGL_BIND_TO_TEXTURE_RGB);
    archive.writeBool("EGL_BIND_TO_TEXTURE_RGBA", record.EGL_BIND_TO_TEXTURE_RGBA);
    archive.writeInt("EGL_BLUE_SIZE", record.EGL_BLUE_SIZE);
    archive.writeInt("EGL_BUFFER_SIZE", record.EGL_BUFFER_SIZE);
    // The enumerated values, such as this one, the caveat and the surface type, are held as text
    // in the record; sizes and ids are integers. "EGL_NATIVE_VISUAL_TYPE" is an integer despite
    // its name.
    archive.writeString("EGL_COLOR_BUFFER_TYPE", record.EGL_COLOR_BUFFER_TYPE);
    archive.writeString("EGL_CONFIG_CAVEAT", record.EGL_CONFIG_CAVEAT);
    archive.writeInt("EGL_CONFIG_ID", record.EGL_CONFIG_ID);
    archive.writeString("EGL_CONFORMANT", record.EGL_CONFORMANT);
    archive.writeInt("EGL_DEPTH_SIZE", record.EGL_DEPTH_SIZE);
    archive.writeInt("EGL_GREEN_SIZE", record.EGL_GREEN_SIZE);
    archive.writeInt("EGL_LEVEL", record.EGL_LEVEL);
    archive.writeInt("EGL_LUMINANCE_SIZE", record.EGL_LUMINANCE_SIZE);
    archive.writeInt("EGL_MAX_PBUFFER_WIDTH", record.EGL_MAX_PBUFFER_WIDTH);
    archive.writeInt("EGL_MAX_PBUFFER_HEIGHT", record.EGL_MAX_PBUFFER_HEIGHT);
    archive.writeInt("EGL_MAX_PBUFFER_PIXELS", record.EGL_MAX_PBUFFER_PIXELS);
    archive.writeInt("EGL_MAX_SWAP_INTERVAL", record.EGL_MAX_SWAP_INTERVAL);
    archive.writeInt("EGL_MIN_SWAP_INTERVAL", record.EGL_MIN_SWAP_INTERVAL);
    archive.writeBool("EGL_NATIVE_RENDERABLE", record.EGL_NATIVE_RENDERABLE);
    archive.writeInt("EGL_NATIVE_VISUAL_ID", record.EGL_NATIVE_VISUAL_ID);
    archive.writeInt("EGL_NATIVE_VISUAL_TYPE", record.EGL_NATIVE_VISUAL_TYPE);
    archive.writeInt("EGL_RED_SIZE", record.EGL_RED_SIZE);
    archive.writeString("EGL_RENDERABLE_TYPE", record.EGL_RENDERABLE_TYPE);
    archive.writeInt("EGL_SAMPLE_BUFFERS", record.EGL_SAMPLE_BUFFERS);
    archive.writeInt("EGL_SAMPLES", record.EGL_SAMPLES);
    archive.writeInt("EGL_STENCIL_SIZE", record.EGL_STENCIL_SIZE);
    archive.writeString("EGL_SURFACE_TYPE", record.EGL_SURFACE_TYPE);
    archive.writeString("EGL_TRANSPARENT_TYPE", record.EGL_TRANSPARENT_TYPE);
    archive.writeInt("EGL_TRANSPARENT_RED_VALUE", record.EGL_TRANSPARENT_RED_VALUE);
    archive.writeInt("EGL_TRANSPARENT_GREEN_VALUE", record.EGL_TRANSPARENT_GREEN_VALUE);
    archive.writeInt("EGL_TRANSPARENT_BLUE_VALUE", record.EGL_TRANSPARENT_BLUE_VALUE);
}

template <typename Archive>
void serialize(const EGLInfo& record, Archive& archive) {
    archive.writeString("major", record.EGL_VENDOR);
    archive.writeString("minor", record.EGL_VERSION);
    archive.writeString("EGL_VENDOR", record.EGL_VENDOR);
    archive.writeString("EGL_VERSION", record.EGL_VERSION);
    archive.writeTextList("EGL_CLIENT_APIS", record.EGL_CLIENT_APIS);
    archive.writeTextList("EGL_EXTENSIONS", record.EGL_EXTENSIONS);
    // On an item this call does nothing, so EGL gives a single item without its configurations.
    archive.writeRecordList("configs", record.configs);
}

template <typename Archive>
void serialize(const VulkanDeviceInfo& record, Archive& archive) {
    // Both lines are taken from the record as they stand, with no flag and no fallback.
    archive.writeString("major", record.major);
    archive.writeString("minor", record.minor);
    archive.writeString("apiVersion", record.apiVersion);
    archive.writeString("deviceName", record.deviceName);
    archive.writeString("deviceType", record.deviceType);
    archive.writeUInt("driverVersion", record.driverVersion);
    // Ids are written as numbers here. The hexadecimal form belongs to the adapter list that is
    // derived from these devices.
    archive.writeUInt("vendorID", record.vendorID);
    archive.writeUInt("deviceID", record.deviceID);
    // The same number that the graphics rows append to the device name after the ";".
    archive.writeUInt64("luid", record.luid);
    // The blank in these two names is kept in the property keys, as the translation leaves names
    // without a known prefix or table entry alone.
    archive.writeTextList("Instance Extensions", record.instanceExtensions);
    archive.writeTextList("Device Extensions", record.deviceExtensions);
    // Features and limits lie in one map per value type, so the loops below differ in the writer
    // they call. Within a loop the map sets the order.
    for (const auto& [name, flag] : record.features) {
        archive.writeBool(name, flag);
    }
    for (const auto& [name, value] : record.intLimits) {
        archive.writeInt(name, value);
    }
    for (const auto& [name, value] : record.uintLimits) {
        archive.writeUInt(name, value);
    }
    for (const auto& [name, value] : record.int64Limits) {
        archive.writeInt64(name, value);
    }
    for (const auto& [name, value] : record.floatLimits) {
        // The archives have no writer for float; widening to double keeps the value exactly.
        archive.writeDouble(name, static_cast<double>(value));
    }
}

template <typename Archive>
void serialize(const VulkanInfo& record, Archive& archive) {
    archive.writeRecordList("devices", record.devices);
}

template <typename Archive>
void serialize(const DXDeviceInfo& record, Archive& archive) {
    // The adapter's name goes out under "major" and no other name, so a reader of the property map
    // finds it there.
    archive.writeString("major", record.name);
    // The feature level is written in this text form alone, for example "Feature level: 12.1"; its
    // two numbers are not written separately.
    archive.writeString("minor", direct3DText(record));
    archive.writeUInt("vendorID", record.vendorID);
    archive.writeUInt("deviceID", record.deviceID);
    archive.writeUInt64("luid", record.luid);
    for (const auto& [name, text] : record.textFeatures) {
        archive.writeString(name, text);
    }
    for (const auto& [name, flag] : record.flagFeatures) {
        archive.writeBool(name, flag);
    }
    for (const auto& [name, value] : record.numberFeatures) {
        archive.writeUInt(name, value);
    }
}

template <typename Archive>
void serialize(const DXInfo& record, Archive& archive) {
    // Serves Direct3D 11 and 12 alike. The level pushed by the caller keeps them apart:
    // "api/directx/devices/0" against "api/directx12/devices/0".
    archive.writeRecordList("devices", record.devices);
}

// TESSELLATION_SUPPORT is not written.
template <typename Archive>
void serialize(const MetalDeviceInfo& record, Archive& archive) {
    // The values come ahead of the headline for the same reason as free attributes do elsewhere:
    // on an item, a fixed line replaces an equally named value.
    for (const auto& [name, value] : record.values) {
        archive.writeInt(name, value);
    }
    // The feature set is the first line and the device name the second, the other way round from
    // the records that lead with their name.
    archive.writeString("major", record.FEATURE_SET);
    archive.writeString("minor", record.DEVICE_NAME);
    archive.writeString("FEATURE_SET", record.FEATURE_SET);
    archive.writeString("DEVICE_NAME", record.DEVICE_NAME);
    archive.writeBool("PROGRAMMABLE_BLENDING_SUPPORT", record.PROGRAMMABLE_BLENDING_SUPPORT);
    archive.writeBool("PVRTC_SUPPORT", record.PVRTC_SUPPORT);
    archive.writeBool("ETC_SUPPORT", record.ETC_SUPPORT);
    archive.writeBool("BC_SUPPORT", record.BC_SUPPORT);
    archive.writeBool("CUBEMAP_TEXTURE_ARRAY_SUPPORT", record.CUBEMAP_TEXTURE_ARRAY_SUPPORT);
    archive.writeBool("TEXTURE_BARRIER_SUPPORT", record.TEXTURE_BARRIER_SUPPORT);
    archive.writeBool("LAYERED_RENDERING_SUPPORT", record.LAYERED_RENDERING_SUPPORT);
    archive.writeBool("SAMPLER_COMPARISON_FUNCTION_SUPPORT", record.SAMPLER_COMPARISON_FUNCTION_SUPPORT);
    archive.writeBool("COUNTING_OCCLUSION_QUERY_SUPPORT", record.COUNTING_OCCLUSION_QUERY_SUPPORT);
    archive.writeBool("BASE_VERTEX_SUPPORT", record.BASE_VERTEX_SUPPORT);
    archive.writeBool("INDIRECT_DRAWING_SUPPORT", record.INDIRECT_DRAWING_SUPPORT);
    archive.writeBool("INDIRECT_PROCESSING_SUPPORT", record.INDIRECT_PROCESSING_SUPPORT);
    archive.writeBool("MSAA_DEPTH_RESOLVE_SUPPORT", record.MSAA_DEPTH_RESOLVE_SUPPORT);
    archive.writeBool("ASTC_SUPPORT", record.ASTC_SUPPORT);
    archive.writeBool("METAL_PERFORMANCE_SHADER_SUPPORT", record.METAL_PERFORMANCE_SHADER_SUPPORT);
    archive.writeBool("isLowPower", record.isLowPower);
    archive.writeBool("isHeadless", record.isHeadless);
    // The flag that also decides, together with the memory size, whether a Metal configuration
    // gets the "memory2gb" feature.
    archive.writeBool("isMobile", record.isMobile);
}

template <typename Archive>
void serialize(const MetalInfo& record, Archive& archive) {
    archive.writeRecordList("devices", record.devices);
}

// The whole device record, its parts in this order, the absent ones left out. Each archive gives
// the batteries, cameras, API records, features and sensors their own shape.
template <typename Archive>
void serialize(const SystemInfo& info, Archive& archive) {
    // The sequence of these calls is the sequence of the items, and item ids are positions in it.
    // Moving a call or adding one in the middle shifts the ids after it.
    archive.writeRecord("device", info.device);
    archive.writeRecord("os", info.os);
    // Lists are passed on even when empty. That adds no item, but the property map still gets a
    // count of 0, so "none found" can be read from it.
    archive.writeRecordList("display", info.display);
    archive.writeRecordList("cpu", info.cpu);
    archive.writeRecordList("gpu", info.gpu);
    // Optional parts are tested by flag and skipped whole. Their keys are then missing, which
    // differs from a part that is present with empty fields.
    if (info.hasMultiGpu) {
        archive.writeRecord("multiGpu", info.multiGpu);
    }
    archive.writeRecord("memory", info.memory);
    archive.writeRecordList("storage", info.storage);
    archive.writeRecordList("battery", info.battery);
    archive.writeRecordList("camera", info.camera);
    // From here to "metal" the names are those the property archive looks up to place a part under
    // "api/", so they must agree with its list.
    if (info.hasCL) {
        archive.writeRecord("cl", info.cl);
    }
    if (info.hasCuda) {
        archive.writeRecord("cuda", info.cuda);
    }
    if (info.hasEGL) {
        archive.writeRecord("egl", info.egl);
    }
    if (info.hasGLES) {
        archive.writeRecord("gles", info.gles);
    }
    if (info.hasGL) {
        archive.writeRecord("gl", info.gl);
    }
    if (info.hasVulkan) {
        archive.writeRecord("vulkan", info.vulkan);
    }
    if (info.hasDirectX) {
        archive.writeRecord("directx", info.directx);
    }
    // The item archive compares this exact name to choose between its two DirectX titles.
    if (info.hasDirectX12) {
        archive.writeRecord("directx12", info.directx12);
    }
    if (info.hasMetal) {
        archive.writeRecord("metal", info.metal);
    }
    if (info.hasFeatures) {
        archive.writeFeatures(info.features);
    }
    if (info.hasSensors) {
        // The item archive makes one item of the map, with the keys as attribute names; the
        // property archive numbers the entries instead.
        archive.writeTextMap("sensor", info.sensor);
    }
}

} // namespace sysinf
