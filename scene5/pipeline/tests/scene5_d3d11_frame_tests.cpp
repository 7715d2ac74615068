// Frames of the authored test scene on the Direct3D 11 back end over the headless reference
// device at 320 x 180: every renderer's HLSL compiles, the texture and sampler pairing logs no
// "Reflection error", and the frame's draws reach the device.
//
// The device reports one kind of message, left to the back end: a texture read by a draw while
// it is still bound as an output (shader-resource slots 3 and 0; slot 3 is the G-buffer depth
// the lighting subpasses read as an input while it is their read-only depth target). Any other
// message fails.
#include <gtest/gtest.h>

#include <d3dref/host.h>
#include <d3dref/reference_device.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ngl/d3d11/d3d11_backend.h"
#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "vtrl/transitions.h"

namespace {

using VTRL::RenderSwitches;

constexpr UINT kWidth = 320;
constexpr UINT kHeight = 180;

std::vector<std::string>& GraphicsLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureGraphicsLog(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GraphicsLog().push_back(text);
}

TEST(Scene5D3D11Frames, TheTestSceneRendersOnTheReferenceDevice)
{
    GraphicsLog().clear();
    VTRL::Transitions::Release();
    QXC::Testing::RecordingOS* os = QXC::Testing::RecordingOS::Install();
    QXC::Testing::DataFolder folder;
    QXC::File::ClearDataPaths();
    QXC::File::SetWritePath(folder.Path().string());
    QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
    QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
    QXC::File::AddDataPath("scene5");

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
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        std::vector<uint32_t> ids = {0, 1, 2};
        scene->SetCommandBuffers(ids);
        scene->SetViewportSize(0, 0, kWidth, kHeight);
        scene->SetTextureType("ETC2");
        ASSERT_EQ(scene->Process(0xffffffffu, "scene_5_high.xml"), QXC::QXC_OK);
        // The post effects stay on: their shaders are compiled and drawn too.
        for (int bit : {RenderSwitches::kShadows, RenderSwitches::kGlobalIllumination,
                        RenderSwitches::kHalfResTransparency, RenderSwitches::kParticleSystems})
            scene->SetRenderSwitch(bit, false);
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        inspection->ClearDrawRecords();
        for (int frame = 0; frame < 2; ++frame) {
            for (uint32_t& id : ids)
                id = (id + count) % (count * sets);
            scene->SetCommandBuffers(ids);
            scene->animationTimeMs += 40;
            scene->Animate();
            scene->Render();
            ::EndCommandBuffer(scene->GetLastCommandBuffer());
            ::SubmitCommandBuffer(scene->GetLastCommandBuffer());
        }
        ::Finish();
        EXPECT_GT(inspection->DrawRecords().size(), 20u);
        scene.reset();
    }
    VTRL::ShaderFactory::DestroyInstance();
    ::DestroyContext();
    for (const d3dref::Message& message : inspection->Messages()) {
        if (message.text.find("is also bound for output") == std::string::npos)
            ADD_FAILURE() << "device message: " << message.text;
    }
    inspection->Release();
    host.reset();
    for (const std::string& line : GraphicsLog()) {
        EXPECT_EQ(line.find("Reflection error"), std::string::npos) << line;
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    for (const std::string& line : os->Lines()) {
        if (line.find("Can not find Golem!") == std::string::npos) {
            EXPECT_EQ(line.find("Can not"), std::string::npos) << line;
        }
    }
    VTRL::Transitions::Release();
    QXC::OS::Release(&QXC::g_os);
}

}  // namespace
