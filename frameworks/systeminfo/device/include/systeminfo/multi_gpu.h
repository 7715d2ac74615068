#pragma once
// Linked graphics adapters through the vendors' kits.

#include <cstdint>
#include <string>

#include "systeminfo/device_records.h"
#include "vendorgpu/vendorgpu.h"

namespace sysinf {

// The SLI record when it was read, else the CrossFire record when it was read, else a default
// record.
MultiGpuInfo getMultiGpuInfo(vendorgpu::NvApi& nvapi, vendorgpu::Direct3D9& d3d9, vendorgpu::Ags& ags,
    int32_t primaryDisplayIndex);

// Records named "sli" and "crossfire"; `error` is empty exactly when the state was read.
MultiGpuInfo getSliInfo(vendorgpu::NvApi& nvapi, vendorgpu::Direct3D9& d3d9);
MultiGpuInfo getCrossFireInfo(vendorgpu::Ags& ags, int32_t primaryDisplayIndex);

std::string nvapiStatusText(vendorgpu::NvApi& nvapi, int32_t status);
std::string agsStatusText(int32_t code);
std::string d3d9ErrorText(int32_t result);

} // namespace sysinf
