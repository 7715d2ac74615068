/*
 * Checks how the multi-GPU query chooses between SLI and CrossFire and how vendor status codes
 * become texts. Scripted versions of NVAPI, Direct3D 9 and AGS return what their public fields
 * say. getMultiGpuInfo tries SLI first and turns to CrossFire when that fails; if both fail, the
 * result is a default MultiGpuInfo. The Direct3D script counts live objects and devices, which
 * must be back at zero after the SLI query whether it succeeded or not.
 */
#include "systeminfo/multi_gpu.h"
#include "systeminfo/windows_device_info_collector.h"

#include <gtest/gtest.h>

namespace {

using namespace sysinf;

class ScriptedDirect3D9 : public vendorgpu::Direct3D9 {
public:
    bool window = true;
    bool object = true;
    int32_t deviceResult = vendorgpu::D3D_OK;
    int devices = 0;
    int objects = 0;

    bool findFocusWindow() override { return window; }
    // The short circuit keeps a refused creation out of the count; otherwise the incremented
    // count, 1 for the first object, converts to true.
    bool create() override { return object && ++objects; }
    int32_t createDevice() override
    {
        // A failed device is not counted, so releasing it anyway would drive devices to -1.
        if (deviceResult == vendorgpu::D3D_OK)
            ++devices;
        return deviceResult;
    }
    void releaseDevice() override { --devices; }
    void release() override { --objects; }
};

class ScriptedNvApi : public vendorgpu::NvApi {
public:
    int32_t init = vendorgpu::NVAPI_OK;
    int32_t version = vendorgpu::NVAPI_OK;
    int32_t sli = vendorgpu::NVAPI_OK;
    uint32_t groups = 2;
    // Clearing it makes getErrorMessage fail, which forces the fallback text that carries the
    // number.
    std::string message = "NVAPI_ERROR";

    int32_t initialize() override { return init; }
    int32_t getDisplayDriverVersion(uint32_t& drvVersion) override
    {
        drvVersion = 45628;
        return version;
    }
    int32_t getCurrentSliState(vendorgpu::Direct3D9&, uint32_t& maxNumAFRGroups) override
    {
        maxNumAFRGroups = groups;
        return sli;
    }
    bool getErrorMessage(int32_t, std::string& text) override
    {
        if (message.empty())
            return false;
        text = message;
        return true;
    }
};

class ScriptedAgs : public vendorgpu::Ags {
public:
    int32_t init = vendorgpu::AGS_SUCCESS;
    int32_t version = vendorgpu::AGS_SUCCESS;
    int32_t crossFire = vendorgpu::AGS_SUCCESS;
    int32_t gpus = 1;
    // Stays -1 as long as nobody asks for the CrossFire count, which shows whether AGS was
    // reached.
    int32_t askedIndex = -1;

    int32_t initialize() override { return init; }
    int32_t getDriverVersion(std::string& text) override
    {
        text = "23.5.2";
        return version;
    }
    int32_t getCrossFireGpuCount(int32_t displayIndex, int32_t& count) override
    {
        askedIndex = displayIndex;
        // Callers must preset the count to 1 before this call.
        EXPECT_EQ(count, 1);
        count = gpus;
        return crossFire;
    }
};

TEST(MultiGpu, SliWithTwoProcessors)
{
    ScriptedNvApi nvapi;
    ScriptedDirect3D9 d3d9;
    ScriptedAgs ags;
    const MultiGpuInfo info = getMultiGpuInfo(nvapi, d3d9, ags, 0);
    EXPECT_EQ(info.name, "sli");
    EXPECT_EQ(info.driver, "45628");
    EXPECT_EQ(info.gpuCount, 2);
    EXPECT_TRUE(info.enabled);
    EXPECT_TRUE(info.error.empty());
    EXPECT_EQ(d3d9.devices, 0);
    EXPECT_EQ(d3d9.objects, 0);
    // A successful SLI answer ends the search, so AGS is never asked for a count.
    EXPECT_EQ(ags.askedIndex, -1);
}

TEST(MultiGpu, OneNvidiaProcessorIsReadButNotEnabled)
{
    ScriptedNvApi nvapi;
    nvapi.groups = 1;
    ScriptedDirect3D9 d3d9;
    ScriptedAgs ags;
    const MultiGpuInfo info = getMultiGpuInfo(nvapi, d3d9, ags, 0);
    // One processor is a valid SLI answer, so the result stays "sli" and does not move on to
    // CrossFire; only enabled is false.
    EXPECT_EQ(info.name, "sli");
    EXPECT_EQ(info.gpuCount, 1);
    EXPECT_FALSE(info.enabled);
}

TEST(MultiGpu, SliFailuresGiveTextsAndReleaseWhatWasMade)
{
    // A row makes one step fail and leaves the others working, so the expected text shows where
    // the query stopped.
    struct Case { const char* name; int32_t init; bool window; bool object; int32_t device; int32_t sli; const char* error; };
    const Case cases[] = {
        {"no nvidia device", vendorgpu::NVAPI_NVIDIA_DEVICE_NOT_FOUND, true, true, 0, 0, "NVAPI_NVIDIA_DEVICE_NOT_FOUND"},
        {"kit message", -1, true, true, 0, 0, "NVAPI_ERROR"},
        {"no window", 0, false, true, 0, 0, "HWND_NULL"},
        {"no direct3d", 0, true, false, 0, 0, "D3D9_NULL"},
        {"device not available", 0, true, true, static_cast<int32_t>(0x8876086Au), 0, "D3DERR_NOTAVAILABLE"},
        {"sli state", 0, true, true, 0, -3, "NVAPI_ERROR"},
    };
    for (const auto& c : cases) {
        ScriptedNvApi nvapi;
        nvapi.init = c.init;
        nvapi.sli = c.sli;
        ScriptedDirect3D9 d3d9;
        d3d9.window = c.window;
        d3d9.object = c.object;
        d3d9.deviceResult = c.device;
        const MultiGpuInfo info = getSliInfo(nvapi, d3d9);
        EXPECT_EQ(info.error, c.error) << c.name;
        EXPECT_EQ(info.name, "sli") << c.name;
        // Catches both mistakes: 1 means a device was left behind after the SLI state failed, -1
        // means one was released that was never created.
        EXPECT_EQ(d3d9.devices, 0) << c.name;
        EXPECT_EQ(d3d9.objects, 0) << c.name;
    }
}

TEST(MultiGpu, ErrorTexts)
{
    ScriptedNvApi silent;
    silent.message.clear();
    EXPECT_EQ(nvapiStatusText(silent, -2), "NVAPI_ERROR CODE:-2");
    EXPECT_EQ(agsStatusText(-2), "AGS_ERROR_MISSING_DLL");
    EXPECT_EQ(agsStatusText(-1), "AGS_ERROR_LEGACY_DRIVER");
    // Zero is a failure for AGS, unlike for NVAPI and Direct3D, where it means success.
    EXPECT_EQ(agsStatusText(0), "AGS_FAILURE");
    EXPECT_EQ(agsStatusText(7), "AGS_UNDEFINED");
    // These codes have the top bit set, so they are written unsigned and cast to the negative
    // int32_t the function takes.
    EXPECT_EQ(d3d9ErrorText(static_cast<int32_t>(0x8876017Cu)), "D3DERR_OUTOFVIDEOMEMORY");
    EXPECT_EQ(d3d9ErrorText(static_cast<int32_t>(0x88760868u)), "D3DERR_DEVICELOST");
    EXPECT_EQ(d3d9ErrorText(static_cast<int32_t>(0x8876086Cu)), "D3DERR_INVALIDCALL");
    EXPECT_EQ(d3d9ErrorText(-5), "D3DERR_UNDEFINED CODE:-5");
}

TEST(MultiGpu, CrossFireAfterAFailedSli)
{
    ScriptedNvApi nvapi;
    nvapi.init = -1;
    ScriptedDirect3D9 d3d9;
    ScriptedAgs ags;
    const MultiGpuInfo info = getMultiGpuInfo(nvapi, d3d9, ags, 2);
    EXPECT_EQ(info.name, "crossfire");
    EXPECT_EQ(info.driver, "23.5.2");
    // One AMD processor is read but renders alone.
    EXPECT_EQ(info.gpuCount, 1);
    EXPECT_FALSE(info.enabled);
    // The display index given by the caller reaches AGS unchanged.
    EXPECT_EQ(ags.askedIndex, 2);
    ags.gpus = 2;
    EXPECT_TRUE(getMultiGpuInfo(nvapi, d3d9, ags, 2).enabled);

    struct Case { int32_t init; int32_t version; int32_t count; const char* error; };
    // The rows fail at initialisation, driver version and GPU count in turn; 1 is success.
    const Case failures[] = {
        {-2, 1, 1, "AGS_ERROR_MISSING_DLL"}, {1, 0, 1, "AGS_FAILURE"}, {1, 1, -1, "AGS_ERROR_LEGACY_DRIVER"}};
    for (const auto& c : failures) {
        ScriptedAgs failing;
        failing.init = c.init;
        failing.version = c.version;
        failing.crossFire = c.count;
        EXPECT_EQ(getCrossFireInfo(failing, 0).error, c.error);
        // SLI still fails here because nvapi.init is -1. With both vendors failing, the AGS text
        // is dropped and a default record is returned.
        EXPECT_EQ(getMultiGpuInfo(nvapi, d3d9, failing, 0), MultiGpuInfo{});
    }
}

TEST(MultiGpu, ThisPlatformHasNoKits)
{
    const MultiGpuInfo info = WindowsDeviceInfoCollector().getMultiGpuInfo();
    EXPECT_EQ(info, MultiGpuInfo{});
    // The default count is -1, so "not known" stays distinct from a real count.
    EXPECT_EQ(info.gpuCount, -1);
    EXPECT_FALSE(info.enabled);
}

} // namespace
