#pragma once
// The collector of the machine's hardware: management queries (wmi), the operating system's
// version and power readers, and the vendors' multi-adapter kits (vendorgpu). Every call
// gathers its data afresh; the object keeps nothing but where to read the machine from.

#include "systeminfo/device_info_collector.h"
#include "wmi/sources.h"

namespace sysinf {

class WindowsDeviceInfoCollector : public DeviceInfoCollector {
public:
    // The running machine.
    WindowsDeviceInfoCollector();
    // A machine laid out below `sources.root` (fixture trees in tests).
    explicit WindowsDeviceInfoCollector(wmi::Sources sources);

    DeviceInfo getDeviceInfo() override;
    OsInfo getOsInfo() override;
    std::vector<DisplayInfo> getDisplayInfo() override;
    std::vector<CpuInfo> getCpuInfo() override;
    std::vector<GpuInfo> getGpuInfo() override;
    MultiGpuInfo getMultiGpuInfo() override;
    MemoryInfo getMemoryInfo() override;
    std::vector<StorageInfo> getStorageInfo() override;
    std::vector<BatteryInfo> getBatteryInfo() override;
    std::vector<CameraInfo> getCameraInfo() override;
    std::map<std::string, bool> getFeatures() override;
    // Always empty: the platform names no sensors.
    std::map<std::string, std::string> getSensors() override;

private:
    wmi::Sources sources_;
};

} // namespace sysinf
