// Frames of the authored test scene on the Direct3D 11 back end over the headless reference
// device at 320 x 180: every renderer's HLSL compiles, the texture and sampler pairing logs no
// "Reflection error", and the frame's draws reach the device.
//
// The device compares whole resources when it looks for a texture read by a draw while it is
// bound as an output, so it reports two bindings that touch no texel both read and written:
// - slot 3: the G-buffer depth, which the lighting subpasses read as an input while it is their
//   read-only depth target;
// - slot 0: "input_texture_lod" of the depth downsample, which reads level L - 1 of
//   "depth_half_texture" through a view of that one level while it renders level L through a
//   view of that one level.
// Any other message fails.
#include <gtest/gtest.h>

#include <d3dref/host.h>
#include <d3dref/reference_device.h>

#include <memory>
#include <string>
#include <vector>

#include "ngl/d3d11/d3d11_backend.h"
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

TEST(Scene5D3D11Frames, TheTestSceneRendersOnTheReferenceDevice)
{
    VTRL::Testing::SceneFiles files;

    D3D11::RegisterDirect3D11Backend();
    d3dref::HostDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    std::unique_ptr<d3dref::Host> host = d3dref::Host::create(desc);
    ASSERT_TRUE(host);
    ID3D11ReferenceInspection* inspection = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        host->device()->QueryInterface(IID_ID3D11ReferenceInspection, reinterpret_cast<void**>(&inspection))));
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_DIRECT3D_11;
    descriptor.m_system_width = static_cast<int32_t>(kWidth);
    descriptor.m_system_height = static_cast<int32_t>(kHeight);
    descriptor.m_log_function = CaptureGraphicsLog;
    descriptor.m_handles = {host->device(), host->context(), host->backBufferView()};
    ASSERT_TRUE(::CreateContext(descriptor));
    {
        auto scene = std::make_unique<VTRL::Scene5Pipeline>();
        VTRL::Testing::TestSceneFrames frames(*scene, kWidth, kHeight);
        ASSERT_EQ(frames.Process(), QXC::QXC_OK);
        // The post effects stay on: their shaders are compiled and drawn too.
        for (int bit : {RenderSwitches::kShadows, RenderSwitches::kGlobalIllumination,
                        RenderSwitches::kHalfResTransparency, RenderSwitches::kParticleSystems})
            scene->SetRenderSwitch(bit, false);
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        inspection->ClearDrawRecords();
        for (int frame = 0; frame < 2; ++frame)
            frames.Frame();
        ::Finish();
        EXPECT_GT(inspection->DrawRecords().size(), 20u);
        scene.reset();
    }
    VTRL::ShaderFactory::DestroyInstance();
    ::DestroyContext();
    for (const d3dref::Message& message : inspection->Messages()) {
        if (message.text != "resource in shader-resource slot 3 is also bound for output" &&
            message.text != "resource in shader-resource slot 0 is also bound for output")
            ADD_FAILURE() << "device message: " << message.text;
    }
    inspection->Release();
    host.reset();
    for (const std::string& line : GraphicsLog()) {
        EXPECT_EQ(line.find("Reflection error"), std::string::npos) << line;
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    for (const std::string& line : files.Log().Lines()) {
        if (line.find("Can not find Golem!") == std::string::npos) {
            EXPECT_EQ(line.find("Can not"), std::string::npos) << line;
        }
    }
}

}  // namespace
