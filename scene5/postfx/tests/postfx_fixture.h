// The effect passes over the recording back end: a recording platform log, a temporary data
// folder (working directory and write path) holding the scene's common header and the passes'
// shaders from the source tree, the scene's shader environment, a fresh state tracker, the
// shapes and a test scene whose camera-cut track the motion blur follows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/testing/scene_shader_files.h"
#include "scene5/testing/test_scene.h"
#include "vtrl/transitions.h"

namespace VTRL::testing {

// The scene's common header and the effect shaders, from the source tree into shaders/scene5/.
inline void CopyPostfxShaders(const QXC::Testing::DataFolder& folder)
{
    Testing::CopySceneShaders(folder, {"common.h", "velocity.h", "pp_motion_blur.vert", "pp_motion_blur.frag",
                                       "mb_tile_max_reduction.comp", "mb_tile_neighbor_max.comp", "dof.vert",
                                       "dof.frag", "downsample.vert", "downsample.frag", "gauss_blur_fs.vert",
                                       "gauss_blur_fs.frag", "gauss_blur_fs.h"});
}

class PostfxRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyPostfxShaders(*folder);
        if (HasFatalFailure())
            return;
        ngl::testing::RecordingSettings settings;
        settings.integers = {{NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, 1024},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, 1024},
                             {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, 64},
                             {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, 1024}};
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        factory = ShaderFactory::CreateInstance();
        SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
        Transitions::Release();
        shapes.Init();
        scene = std::make_unique<VTRL::Testing::TestScene>();
        backend->ClearCalls();
        os->ClearLines();
    }

    void TearDown() override
    {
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

    std::vector<ngl::testing::RecordedCall> CallsOf(ngl::Slot slot) const
    {
        std::vector<ngl::testing::RecordedCall> calls;
        for (const ngl::testing::RecordedCall& call : backend->Calls()) {
            if (call.slot == slot)
                calls.push_back(call);
        }
        return calls;
    }

    // The texts of the calls of the slot.
    std::vector<std::string> TextsOf(ngl::Slot slot) const
    {
        std::vector<std::string> texts;
        for (const ngl::testing::RecordedCall& call : CallsOf(slot))
            texts.push_back(call.text);
        return texts;
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        return text;
    }

    const ShaderDescriptor& Descriptor(uint32_t code) const { return factory->Descriptors().at(code); }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<QXC::Testing::DataFolder> folder;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    ShaderFactory* factory = nullptr;
    Shapes shapes;
    std::unique_ptr<VTRL::Testing::TestScene> scene;
};

}  // namespace VTRL::testing
