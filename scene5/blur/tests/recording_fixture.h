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
#include "scene5/testing/recording_test.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::testing {

class BlurRecordingTest : public VTRL::Testing::SourceShaderRecordingTest
{
protected:
    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        settings.api = NGL_OPENGL;
        settings.integers[NGL_ORIGIN] = 0;
        settings.integers[NGL_DEPTH_RANGE] = 1;
        return settings;
    }

    void SetUpShaders(ShaderFactory& shader_factory) override
    {
        shader_factory.AddShaderDirectory("shaders/scene5").AddHeaderFile("common.h");
        shader_factory.SetVersionHeader("#version 430 core\n").AddDefine("SHADER_GLSL").AddDefine("NGL_ORIGIN_LOWER_LEFT");
        shader_factory.AddDefine("NGL_NEGATIVE_ONE_TO_ONE").AddDefine("TONEMAPPER_FILMIC", 1);
    }

    void SetUpOnContext() override
    {
        SourceShaderRecordingTest::SetUpOnContext();
        shapes.Init();
    }

    const ShaderDescriptor& DescriptorOf(uint32_t code) const { return Descriptor(code); }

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
        const std::string log = LogText();
        EXPECT_EQ(log.find("fail"), std::string::npos) << log;
        EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    }

    Shapes shapes;
};

}  // namespace VTRL::testing
