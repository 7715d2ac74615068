#pragma once
// The graphics adapters that the programming interfaces found, for a machine whose system lists
// none (no display controller on a bus, as under a software renderer).

#include <vector>

#include "systeminfo/system_info.h"

namespace sysinf {

// The OpenGL renderer first, with the driver version and memory that the window system tells and
// the ids of the Vulkan device of the same name; then each Vulkan device of another name, with
// its ids. Empty when neither interface was collected. Numbers not told keep the record's -1.
std::vector<GpuInfo> adaptersFromInterfaces(const SystemInfo& info);

} // namespace sysinf
