#pragma once
// Records of the machine's parts as the operating system lists them. Plain value types: copies
// are deep, moves take the lists and maps over and leave the source empty.
//
// Numbers that a collector may fail to determine default to -1 (or -1.0), so an unknown value
// stays apart from zero. While `hasMajorMinor` is false, `major` and `minor` are empty and the
// archives build the title and subtitle from other fields.

#include <cstdint>
#include <map>
#include <string>

namespace sysinf {

// Further properties by attribute name, ordered by name.
using AttributeMap = std::map<std::string, std::string>;

// The computer as a whole.
struct DeviceInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    std::string image;
    std::string manufacturer;
    std::string chipset;
    AttributeMap attributes;

    bool operator==(const DeviceInfo&) const = default;
};

struct OsInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    // Archived as "long" and "short", which are keywords here.
    std::string longName;
    std::string shortName;
    std::string fingerprint;
    std::string arch;
    std::string build;
    // Build details by key.
    AttributeMap attributes;

    bool operator==(const OsInfo&) const = default;
};

struct DisplayInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    double diagonal = -1.0;
    int32_t widthPixels = -1;
    int32_t heightPixels = -1;
    double xDpi = -1.0;
    double yDpi = -1.0;
    AttributeMap attributes;

    bool operator==(const DisplayInfo&) const = default;
};

struct CpuInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    int32_t cores = -1;
    int32_t threads = -1;
    // Maximum clock in MHz.
    double frequency = -1.0;
    AttributeMap attributes;

    bool operator==(const CpuInfo&) const = default;
};

// One graphics adapter as the operating system lists it.
struct GpuInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    std::string driver;
    std::string vendor;
    std::string ids;
    // Video memory in bytes.
    int64_t memory = -1;
    std::string pcie;
    AttributeMap attributes;

    bool operator==(const GpuInfo&) const = default;
};

// State of linked adapters. While `hasMajorMinor` is false the title and subtitle are `name`
// and `driver`.
struct MultiGpuInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    // "sli" or "crossfire".
    std::string name;
    std::string driver;
    // Why the state could not be read; empty when it was read.
    std::string error;
    int32_t gpuCount = -1;
    bool enabled = false;

    bool operator==(const MultiGpuInfo&) const = default;
};

struct MemoryInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    // Memory type and speed.
    std::string details;
    // Installed memory in bytes.
    int64_t size = -1;

    bool operator==(const MemoryInfo&) const = default;
};

// One disk drive.
struct StorageInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    // Capacity in bytes.
    int64_t size = -1;
    bool isRemovable = false;
    AttributeMap attributes;

    bool operator==(const StorageInfo&) const = default;
};

struct BatteryInfo {
    std::string name;
    // Charge as a fraction between 0 and 1.
    double level = -1.0;
    double mah = -1.0;
    std::string technology;
    bool isCharging = false;
    bool isConnected = false;

    bool operator==(const BatteryInfo&) const = default;
};

struct CameraInfo {
    bool hasMajorMinor = false;
    std::string major;
    std::string minor;
    std::string name;
    // Position, such as "CAMERA_TYPE_FRONT".
    std::string type;
    int32_t pictureWidthPixels = -1;
    int32_t pictureHeightPixels = -1;
    double pictureResolutionMP = -1.0;
    int32_t videoWidthPixels = -1;
    int32_t videoHeightPixels = -1;
    double videoResolutionMP = -1.0;
    bool hasAutofocus = false;
    bool hasFlash = false;
    bool hasFaceDetection = false;
    bool hasHdr = false;
    bool hasTouchFocus = false;
    std::string flat;
    AttributeMap attributes;

    bool operator==(const CameraInfo&) const = default;
};

} // namespace sysinf
