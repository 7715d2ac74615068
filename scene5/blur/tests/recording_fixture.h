// The recording back end with the scene's shader environment over data/shaders/scene5, the
// shader factory, a fresh resource-state tracker and the shapes; every shader a job loads is
// compiled by the factory, so a shader that does not compile shows as a failed load.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/shapes.h"
#include "vtrl/transitions.h"

namespace VTRL::testing {

class BlurRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(VANTREL_SOURCE_DIR);
        QXC::File::AddDataPath("data");
        ngl::testing::RecordingSettings settings;
        settings.api = NGL_OPENGL;
        settings.integers[NGL_ORIGIN] = 0;
        settings.integers[NGL_DEPTH_RANGE] = 1;
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        factory = ShaderFactory::CreateInstance();
        factory->AddShaderDirectory("shaders/scene5").AddHeaderFile("common.h");
        factory->SetVersionHeader("#version 430 core\n").AddDefine("SHADER_GLSL").AddDefine("NGL_ORIGIN_LOWER_LEFT");
        factory->AddDefine("NGL_NEGATIVE_ONE_TO_ONE").AddDefine("TONEMAPPER_FILMIC", 1);
        Transitions::Release();
        shapes.Init();
        backend->ClearCalls();
    }

    void TearDown() override
    {
        Transitions::Release();
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::File::ClearDataPaths();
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

    std::vector<std::string> TextsOf(ngl::Slot slot) const
    {
        std::vector<std::string> texts;
        for (const ngl::testing::RecordedCall& call : CallsOf(slot))
            texts.push_back(call.text);
        return texts;
    }

    const ShaderDescriptor& DescriptorOf(uint32_t code) const { return factory->Descriptors().at(code); }

    std::string Define(uint32_t code, const std::string& name) const
    {
        const auto& defines = DescriptorOf(code).Defines();
        const auto found = defines.find(name);
        return found == defines.end() ? "<none>" : found->second;
    }

    // Every shader the jobs loaded gave a vertex and a fragment stage; the factory logged no
    // compile failure.
    void ExpectShadersCompiled() const
    {
        EXPECT_FALSE(backend->ShaderLoads().empty());
        for (const ngl::testing::ShaderLoad& load : backend->ShaderLoads()) {
            EXPECT_FALSE(load.sources[NGL_VERTEX_SHADER].m_source_data.empty()) << "shader " << load.shader_code;
            EXPECT_FALSE(load.sources[NGL_FRAGMENT_SHADER].m_source_data.empty()) << "shader " << load.shader_code;
        }
        std::string log;
        for (const std::string& line : os->Lines())
            log += line + "\n";
        EXPECT_EQ(log.find("fail"), std::string::npos) << log;
        EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    ShaderFactory* factory = nullptr;
    Shapes shapes;
};

}  // namespace VTRL::testing
