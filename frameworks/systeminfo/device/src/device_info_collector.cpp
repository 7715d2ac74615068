/*
 * Fills a SystemInfo by running the queries one after another on the caller's thread; the three
 * flags come last because they are derived from the multi-GPU, feature and sensor members stored
 * before them.
 */
#include "systeminfo/device_info_collector.h"

namespace sysinf {

void DeviceInfoCollector::collect(SystemInfo& info)
{
    info.device = getDeviceInfo();
    info.os = getOsInfo();
    info.display = getDisplayInfo();
    info.cpu = getCpuInfo();
    info.gpu = getGpuInfo();
    info.multiGpu = getMultiGpuInfo();
    info.memory = getMemoryInfo();
    info.storage = getStorageInfo();
    info.battery = getBatteryInfo();
    info.camera = getCameraInfo();
    info.features = getFeatures();
    info.sensor = getSensors();
    info.hasMultiGpu = info.multiGpu.enabled;
    info.hasFeatures = !info.features.empty();
    info.hasSensors = !info.sensor.empty();
}

} // namespace sysinf
