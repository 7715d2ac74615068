#pragma once
// The configurations that tests can run on: one row per OpenCL device, CUDA device and graphics
// interface on an adapter, disabled with a status identifier where the device fails a rule.

#include <string>
#include <vector>

#include "cursors/Configuration.h"
#include "sysinfo/OpenCLDeviceReport.h"
#include "systeminfo/system_info.h"
#include "testfw/api_definition.h"

namespace sysinf {

// One row per graphics interface and adapter: OpenGL ES, OpenGL, Direct3D 11, Direct3D 12,
// Vulkan, Metal, each with one API definition; every row lists "battery" when the device has one.
std::vector<Configuration> graphicsConfigurations(const SystemInfo& info);

// The first OpenGL or OpenGL ES definition of the graphics rows; the default definition (type
// GL, version -1.-1, device "no device") when there is none.
tfw::ApiDefinition graphicsDefinition(const std::vector<Configuration>& graphicsRows);

// One row per CUDA device of the record, after the graphics definition; disabled with
// "STATUS_CUDA_LOWER_30" below compute capability 3.
std::vector<Configuration> cudaConfigurations(const SystemInfo& info);

// One row per OpenCL device that is not a CPU, named "<vendor>: <device>", after the graphics
// definition, with the feature "single_context"; the last rule that fails gives the error.
std::vector<Configuration> openCLConfigurations(const std::vector<OpenCLDeviceReport>& devices,
                                                const tfw::ApiDefinition& graphics);

// Leading and trailing characters of `set` removed, every inner run of them replaced by
// `replacement`.
std::string collapseWhitespace(const std::string& text, const std::string& replacement, const std::string& set);

// "CPU", "iGPU" (a GPU with host-unified memory), "dGPU", "ACC" or empty, in that order of tests.
std::string clDeviceTypeText(const OpenCLDeviceReport& device);

} // namespace sysinf
