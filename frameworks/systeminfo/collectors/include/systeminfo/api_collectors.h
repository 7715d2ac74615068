#pragma once
// Collectors of the graphics and compute programming interfaces. Each fills only its own members
// of the device record and its presence flag, never fails as a whole (a missing library, driver or
// device leaves its member at the defaults and its flag false) and keeps no state between calls.
//
// Threads: all run on the caller's thread, one call at a time, with no locks. collectGLInfo
// creates and destroys its hidden windows and contexts on that thread and leaves none current.

#include "systeminfo/system_info.h"

namespace sysinf {

// Direct3D 11 and 12 adapters into `directx` and `directx12`; sets hasDirectX and hasDirectX12.
// This platform has no Direct3D adapter: both lists and flags stay as they were.
void collectDXInfo(SystemInfo& info);

// OpenCL platforms and devices into `cl`; sets hasCL (false first, true once the library is
// loaded and its platforms stored). Reads the build details of `os`: run it after the device
// collector. May raise the core runtime's requirement exception on a failing platform query.
void collectCLInfo(SystemInfo& info);

// CUDA devices into `cuda`; sets hasCuda (false first, true once the driver is initialised).
void collectCudaInfo(SystemInfo& info);

// Appends one record per Vulkan physical device to `vulkan.devices`; sets hasVulkan once the
// devices were enumerated. Never clears the list or the flag.
void collectVulkanInfo(SystemInfo& info);

// The highest desktop OpenGL context obtainable (4.4 down to 1.0) with its strings, extensions and
// limits into `gl`; sets hasGL. Does nothing when hasGL is already true.
void collectGLInfo(SystemInfo& info);

} // namespace sysinf
