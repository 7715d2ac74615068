/*
 * Binds the collection steps to their Windows implementations without running any: six steps are
 * plain functions, and the device collector is a factory that makes a new object at each call.
 */
#include "sysinfo/CollectionSteps.h"

#include "systeminfo/api_collectors.h"
#include "systeminfo/windows_device_info_collector.h"

CollectionSteps CollectionSteps::platform() {
    CollectionSteps steps;
    steps.collectDirectX = sysinf::collectDXInfo;
    steps.createDeviceCollector = [] { return std::make_unique<sysinf::WindowsDeviceInfoCollector>(); };
    steps.collectOpenCL = sysinf::collectCLInfo;
    steps.collectCuda = sysinf::collectCudaInfo;
    steps.collectVulkan = sysinf::collectVulkanInfo;
    steps.collectOpenGL = sysinf::collectGLInfo;
    steps.listOpenCLDevices = sysinf::listOpenCLDevices;
    return steps;
}
