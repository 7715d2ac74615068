// The kits as this platform has them: not installed.

#include "vendorgpu/vendorgpu.h"

namespace vendorgpu {

namespace {

class AbsentDirect3D9 : public Direct3D9 {
public:
    bool findFocusWindow() override { return false; }
    bool create() override { return false; }
    int32_t createDevice() override { return static_cast<int32_t>(0x8876086Au); } // not available
    void releaseDevice() override {}
    void release() override {}
};

class AbsentNvApi : public NvApi {
public:
    int32_t initialize() override { return NVAPI_LIBRARY_NOT_FOUND; }
    int32_t getDisplayDriverVersion(uint32_t&) override { return NVAPI_LIBRARY_NOT_FOUND; }
    int32_t getCurrentSliState(Direct3D9&, uint32_t&) override { return NVAPI_LIBRARY_NOT_FOUND; }
    bool getErrorMessage(int32_t, std::string&) override { return false; }
};

class AbsentAgs : public Ags {
public:
    int32_t initialize() override { return AGS_ERROR_MISSING_DLL; }
    int32_t getDriverVersion(std::string&) override { return AGS_ERROR_MISSING_DLL; }
    int32_t getCrossFireGpuCount(int32_t, int32_t&) override { return AGS_ERROR_MISSING_DLL; }
};

} // namespace

std::unique_ptr<Direct3D9> openDirect3D9()
{
    return std::make_unique<AbsentDirect3D9>();
}

std::unique_ptr<NvApi> openNvApi()
{
    return std::make_unique<AbsentNvApi>();
}

std::unique_ptr<Ags> openAgs()
{
    return std::make_unique<AbsentAgs>();
}

} // namespace vendorgpu
