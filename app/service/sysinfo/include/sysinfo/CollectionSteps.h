#pragma once
// The collectors that the gateway runs, as replaceable steps: the platform's by default, scripted
// ones in tests. A step left empty is skipped; an empty lister reports no OpenCL device.

#include <functional>
#include <memory>

#include "systeminfo/device_info_collector.h"
#include "systeminfo/system_info.h"
#include "sysinfo/OpenCLDeviceReport.h"

struct CollectionSteps {
    using Step = std::function<void(sysinf::SystemInfo&)>;

    // Run by `SystemInfoGatewayImpl::collect` in this order; each fills its own members and flag.
    Step collectDirectX;
    // A new collector per collection, destroyed when its step ends.
    std::function<std::unique_ptr<sysinf::DeviceInfoCollector>()> createDeviceCollector;
    Step collectOpenCL;
    Step collectCuda;
    Step collectVulkan;
    Step collectOpenGL;
    // Asked anew for every list of OpenCL configurations.
    sysinf::OpenCLDeviceLister listOpenCLDevices;

    // The platform's collectors and OpenCL driver.
    static CollectionSteps platform();
};
