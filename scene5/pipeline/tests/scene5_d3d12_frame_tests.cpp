// Frames of the authored test scene on the Direct3D 12 back end over the reference device at
// 320 x 180: the scene initialises, every renderer's HLSL compiles (through the platform's
// compiler), and two frames are recorded and presented, down to the final pass and the depth of
// field, with no failure in the graphics log. The reference device records work without
// rasterising it, so the frame's pixels are not checked here.
#include <gtest/gtest.h>

#include <d3dref/system.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "ngl/d3d12/d3d12_backend.h"
#include "ngl/ngl_table.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/scene_frames.h"

namespace {

using VTRL::RenderSwitches;
using VTRL::Testing::CaptureGraphicsLog;
using VTRL::Testing::GraphicsLog;

constexpr UINT kWidth = 320;
constexpr UINT kHeight = 180;
const HWND kWindow = static_cast<HWND>(0x2c00031);

TEST(Scene5D3D12Frames, TheTestSceneRendersOnTheReferenceDevice)
{
    VTRL::Testing::SceneFiles files;

    D3D12_backend::RegisterDirect3D12Backend();
    d3dref::AdapterDesc adapter;
    std::wcsncpy(adapter.desc.Description, L"Reference adapter", 127);
    adapter.desc.DedicatedVideoMemory = SIZE_T{1024} << 20;
    adapter.createsD3D12Devices = true;
    d3dref::setSystem({{adapter}});
    d3dref::setWindowClientSize(kWindow, kWidth, kHeight);

    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_DIRECT3D_12;
    descriptor.m_system_width = static_cast<int32_t>(kWidth);
    descriptor.m_system_height = static_cast<int32_t>(kHeight);
    descriptor.m_no_fullscreen = true;
    descriptor.m_log_function = CaptureGraphicsLog;
    descriptor.m_handles = {reinterpret_cast<void*>(static_cast<intptr_t>(kWindow))};
    ASSERT_TRUE(::CreateContext(descriptor));
    {
        auto scene = std::make_unique<VTRL::Scene5Pipeline>();
        VTRL::Testing::TestSceneFrames frames(*scene, kWidth, kHeight);
        ASSERT_EQ(frames.Process(), QXC::QXC_OK);
        for (int bit : {RenderSwitches::kShadows, RenderSwitches::kGlobalIllumination,
                        RenderSwitches::kHalfResTransparency, RenderSwitches::kParticleSystems})
            scene->SetRenderSwitch(bit, false);
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        for (int frame = 0; frame < 2; ++frame) {
            frames.Frame();
            ::CustomAction(0, -1);
        }
        ::Finish();
        scene.reset();
    }
    VTRL::ShaderFactory::DestroyInstance();
    ::DestroyContext();
    d3dref::resetSystem();
    for (const std::string& line : GraphicsLog()) {
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        EXPECT_EQ(line.find("failed"), std::string::npos) << line;
    }
    // The frame reached its last passes: their renderers were built.
    for (const char* shader : {"compile final.frag", "compile dof.frag", "compile pp_motion_blur.frag"}) {
        const auto& lines = files.Log().Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(shader) != std::string::npos; }))
            << shader;
    }
    for (const std::string& line : files.Log().Lines()) {
        EXPECT_EQ(line.find("compile fail"), std::string::npos) << line;
        if (line.find("Can not find Golem!") == std::string::npos) {
            EXPECT_EQ(line.find("Can not"), std::string::npos) << line;
        }
    }
}

}  // namespace
