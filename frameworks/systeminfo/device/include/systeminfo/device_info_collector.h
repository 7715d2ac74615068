#pragma once
// The platform's description of the machine's hardware. Each query gathers its data afresh and
// returns one record, or a list in the order the platform delivered the items, by value.
// Everything runs on the caller's thread; an implementation keeps no state between calls.

#include <map>
#include <string>
#include <vector>

#include "systeminfo/system_info.h"

namespace sysinf {

class DeviceInfoCollector {
public:
    virtual ~DeviceInfoCollector() = default;

    virtual DeviceInfo getDeviceInfo() = 0;
    virtual OsInfo getOsInfo() = 0;
    virtual std::vector<DisplayInfo> getDisplayInfo() = 0;
    virtual std::vector<CpuInfo> getCpuInfo() = 0;
    virtual std::vector<GpuInfo> getGpuInfo() = 0;
    virtual MultiGpuInfo getMultiGpuInfo() = 0;
    virtual MemoryInfo getMemoryInfo() = 0;
    virtual std::vector<StorageInfo> getStorageInfo() = 0;
    virtual std::vector<BatteryInfo> getBatteryInfo() = 0;
    virtual std::vector<CameraInfo> getCameraInfo() = 0;
    // Feature name to present.
    virtual std::map<std::string, bool> getFeatures() = 0;
    // Sensor name to value.
    virtual std::map<std::string, std::string> getSensors() = 0;

    // Runs the twelve queries once each, in the order above, moving each result into its member
    // of `info` in place of what it held; then sets `hasMultiGpu` from the multi-GPU record's
    // `enabled`, and `hasFeatures` and `hasSensors` from whether their maps hold anything.
    // An exception from a query leaves the members of the queries before it stored and the
    // rest, flags included, untouched.
    void collect(SystemInfo& info);
};

} // namespace sysinf
