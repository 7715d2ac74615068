/*
 * Finds out whether several GPUs render as one, asking the NVIDIA side first and the AMD side
 * after it. Both probes run a fixed chain of calls, stop at the first failure and put its text in
 * the error field of their record. An empty error therefore means success, and getMultiGpuInfo
 * picks the record to return by that test alone. The status helpers turn numeric results into
 * those texts and give a non-empty one for codes they don't list.
 */
#include "systeminfo/multi_gpu.h"

namespace sysinf {

// The missing-device status gets its name without a library call. For other statuses the library's
// message is used if there is one; otherwise -6, for example, becomes "NVAPI_ERROR CODE:-6".
std::string nvapiStatusText(vendorgpu::NvApi& nvapi, int32_t status)
{
    if (status == vendorgpu::NVAPI_NVIDIA_DEVICE_NOT_FOUND)
        return "NVAPI_NVIDIA_DEVICE_NOT_FOUND";
    std::string text;
    // Without the kit there is no message; the status stays visible, never empty.
    if (!nvapi.getErrorMessage(status, text) || text.empty())
        return "NVAPI_ERROR CODE:" + std::to_string(status);
    return text;
}

std::string agsStatusText(int32_t code)
{
    switch (code) {
    case vendorgpu::AGS_ERROR_MISSING_DLL: return "AGS_ERROR_MISSING_DLL";
    case vendorgpu::AGS_ERROR_LEGACY_DRIVER: return "AGS_ERROR_LEGACY_DRIVER";
    case vendorgpu::AGS_FAILURE: return "AGS_FAILURE";
    default: return "AGS_UNDEFINED";
    }
}

std::string d3d9ErrorText(int32_t result)
{
    // The failure codes have the top bit set, so as int32_t they are negative: -2005530516 must
    // become 0x8876086C before it can match a case. The default text prints the signed value.
    switch (static_cast<uint32_t>(result)) {
    case 0x8876017Cu: return "D3DERR_OUTOFVIDEOMEMORY";
    case 0x88760868u: return "D3DERR_DEVICELOST";
    case 0x8876086Au: return "D3DERR_NOTAVAILABLE";
    case 0x8876086Cu: return "D3DERR_INVALIDCALL";
    default: return "D3DERR_UNDEFINED CODE:" + std::to_string(result);
    }
}

MultiGpuInfo getSliInfo(vendorgpu::NvApi& nvapi, vendorgpu::Direct3D9& d3d9)
{
    MultiGpuInfo info;
    info.name = "sli";
    if (const int32_t status = nvapi.initialize(); status != vendorgpu::NVAPI_OK) {
        info.error = nvapiStatusText(nvapi, status);
        return info;
    }
    uint32_t drvVersion = 0;
    if (const int32_t status = nvapi.getDisplayDriverVersion(drvVersion); status != vendorgpu::NVAPI_OK) {
        info.error = nvapiStatusText(nvapi, status);
        return info;
    }
    info.driver = std::to_string(drvVersion);
    if (!d3d9.findFocusWindow()) {
        info.error = "HWND_NULL";
        return info;
    }
    if (!d3d9.create()) {
        info.error = "D3D9_NULL";
        return info;
    }
    if (const int32_t result = d3d9.createDevice(); result != vendorgpu::D3D_OK) {
        // No device exists on this path, so the Direct3D object is the one thing to give back.
        d3d9.release();
        info.error = d3d9ErrorText(result);
        return info;
    }
    uint32_t groups = 0;
    // The SLI query needs the live device, so both releases come after it. They also come before
    // the status test, so that the failure return can't leak them; the device goes before the
    // object that created it.
    const int32_t status = nvapi.getCurrentSliState(d3d9, groups);
    d3d9.releaseDevice();
    d3d9.release();
    if (status != vendorgpu::NVAPI_OK) {
        info.error = nvapiStatusText(nvapi, status);
        return info;
    }
    info.gpuCount = static_cast<int32_t>(groups);
    // One group means that the GPUs don't render together: 1 gives gpuCount 1 and enabled false, 2
    // gives enabled true.
    info.enabled = groups > 1;
    return info;
}

MultiGpuInfo getCrossFireInfo(vendorgpu::Ags& ags, int32_t primaryDisplayIndex)
{
    MultiGpuInfo info;
    info.name = "crossfire";
    if (const int32_t code = ags.initialize(); code != vendorgpu::AGS_SUCCESS) {
        info.error = agsStatusText(code);
        return info;
    }
    std::string driver;
    if (const int32_t code = ags.getDriverVersion(driver); code != vendorgpu::AGS_SUCCESS) {
        info.error = agsStatusText(code);
        return info;
    }
    info.driver = driver;
    int32_t count = 1;
    if (const int32_t code = ags.getCrossFireGpuCount(primaryDisplayIndex, count); code != vendorgpu::AGS_SUCCESS) {
        info.error = agsStatusText(code);
        return info;
    }
    info.gpuCount = count;
    // Linked rendering needs a second processor: one AMD processor is read, not enabled.
    info.enabled = count > 1;
    return info;
}

MultiGpuInfo getMultiGpuInfo(vendorgpu::NvApi& nvapi, vendorgpu::Direct3D9& d3d9, vendorgpu::Ags& ags,
    int32_t primaryDisplayIndex)
{
    // A successful SLI answer ends the search even when enabled is false, so AGS is asked only
    // after an NVIDIA error.
    MultiGpuInfo sli = getSliInfo(nvapi, d3d9);
    if (sli.error.empty())
        return sli;
    MultiGpuInfo crossFire = getCrossFireInfo(ags, primaryDisplayIndex);
    if (crossFire.error.empty())
        return crossFire;
    return {};
}

} // namespace sysinf
