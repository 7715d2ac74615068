// The HDR processor over the recording back end: a recording platform log, a temporary data
// folder (working directory and write path) holding the scene's common header and the two HDR
// shaders from the source tree, the scene's shader environment, a fresh state tracker and a
// test scene whose camera-cut track tells the processor about cuts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/cc_track.h"
#include "scene5/hdr_processor.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/scene_shader_files.h"
#include "scene5/testing/test_scene.h"
#include "vtrl/transitions.h"

namespace VTRL::testing {

// The scene's common header and the two HDR shaders, from the source tree into
// shaders/scene5/ of the folder.
inline void CopyHdrShaders(const QXC::Testing::DataFolder& folder)
{
    Testing::CopySceneShaders(folder, {"common.h", "hdr_reduction_pass1.shader", "hdr_reduction_pass2.shader"});
}

class HdrRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyHdrShaders(*folder);
        if (HasFatalFailure())
            return;
        backend = std::make_unique<ngl::testing::RecordingBackend>();
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        factory = ShaderFactory::CreateInstance();
        SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
        Transitions::Release();
        scene = std::make_unique<VTRL::Testing::TestScene>();
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        // The first track update after construction counts as a cut; frames start after it.
        scene->GetCcTrack()->Update(0);
        scene->GetCcTrack()->Update(0);
        backend->ClearCalls();
        os->ClearLines();
    }

    void TearDown() override
    {
        // Every shader the passes dispatched was found and compiled.
        for (const char* failure : {"compile fail", "Unable to load shaderfile"})
            EXPECT_FALSE(os->Logged(failure)) << failure << "\n" << LogText();
        scene.reset();
        Transitions::Release();
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::File::SetWritePath("");
        folder.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // A camera cut at the next track update.
    void Cut() { scene->GetCcTrack()->ForceChange(), scene->GetCcTrack()->Update(0); }
    // The track's next update reports no cut.
    void NoCut() { scene->GetCcTrack()->Update(0); }

    std::vector<ngl::testing::RecordedCall> CallsOf(ngl::Slot slot) const
    {
        std::vector<ngl::testing::RecordedCall> calls;
        for (const ngl::testing::RecordedCall& call : backend->Calls()) {
            if (call.slot == slot)
                calls.push_back(call);
        }
        return calls;
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        return text;
    }

    const ShaderDescriptor& Descriptor(uint32_t code) const { return factory->Descriptors().at(code); }

    // Puts the element (EV, exposure, adapted, average) into the recording back end's exposure buffer.
    void SetExposureElement(const HDRProcessor& hdr, const float (&element)[4])
    {
        NGL_vertex_descriptor layout;
        layout.m_stride = HDRProcessor::kExposureBytes;
        layout.m_unordered_access = true;
        uint32_t buffer = hdr.GetExposureBuffer();
        ASSERT_TRUE(::GenVertexBuffer(buffer, layout, 1, element));
        ASSERT_EQ(buffer, hdr.GetExposureBuffer());
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<QXC::Testing::DataFolder> folder;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    ShaderFactory* factory = nullptr;
    std::unique_ptr<VTRL::Testing::TestScene> scene;
};

}  // namespace VTRL::testing
