#pragma once
// The graphics vendors' driver kits that report linked adapters, and the Direct3D 9 device the
// first of them needs. On this platform none of them is present: the open functions return
// layers that report absence at their first call. Tests script other answers through the same
// interfaces. One caller thread; nothing here is shared.

#include <cstdint>
#include <memory>
#include <string>

namespace vendorgpu {

constexpr int32_t NVAPI_OK = 0;
constexpr int32_t NVAPI_LIBRARY_NOT_FOUND = -2;
constexpr int32_t NVAPI_NVIDIA_DEVICE_NOT_FOUND = -6;

constexpr int32_t AGS_SUCCESS = 1;
constexpr int32_t AGS_FAILURE = 0;
constexpr int32_t AGS_ERROR_LEGACY_DRIVER = -1;
constexpr int32_t AGS_ERROR_MISSING_DLL = -2;

constexpr int32_t D3D_OK = 0;

// A Direct3D 9 object with at most one device on the default adapter.
class Direct3D9 {
public:
    virtual ~Direct3D9() = default;
    // Any top-level window to use as the device's focus window.
    virtual bool findFocusWindow() = 0;
    // Creates the Direct3D object; false when there is none.
    virtual bool create() = 0;
    // A 1 x 1 windowed hardware device with software vertex processing; D3D_OK or the error.
    virtual int32_t createDevice() = 0;
    virtual void releaseDevice() = 0;
    virtual void release() = 0;
};

class NvApi {
public:
    virtual ~NvApi() = default;
    virtual int32_t initialize() = 0;
    // The driver version times 100 (456.28 gives 45628).
    virtual int32_t getDisplayDriverVersion(uint32_t& drvVersion) = 0;
    // The alternate-frame groups of the current SLI state of the device made by `d3d9`.
    virtual int32_t getCurrentSliState(Direct3D9& d3d9, uint32_t& maxNumAFRGroups) = 0;
    // The kit's message for a status; false, and `text` unchanged, when it has none.
    virtual bool getErrorMessage(int32_t status, std::string& text) = 0;
};

class Ags {
public:
    virtual ~Ags() = default;
    virtual int32_t initialize() = 0;
    virtual int32_t getDriverVersion(std::string& version) = 0;
    virtual int32_t getCrossFireGpuCount(int32_t displayIndex, int32_t& count) = 0;
};

std::unique_ptr<Direct3D9> openDirect3D9();
std::unique_ptr<NvApi> openNvApi();
std::unique_ptr<Ags> openAgs();

} // namespace vendorgpu
