/*
 * Assigns the sysinf collector functions to the collection steps; nothing is collected here, only
 * when a caller invokes a step.
 */
#include "sysinfo/CollectionSteps.h"

#include "sysinf/api_collectors.h"

CollectionSteps CollectionSteps::platform() {
    CollectionSteps steps;
    steps.collectDirectX = sysinf::collectDXInfo;
    steps.collectOpenCL = sysinf::collectCLInfo;
    steps.collectCuda = sysinf::collectCudaInfo;
    steps.collectVulkan = sysinf::collectVulkanInfo;
    steps.collectOpenGL = sysinf::collectGLInfo;
    steps.listOpenCLDevices = sysinf::listOpenCLDevices;
    return steps;
}
