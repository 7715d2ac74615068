// The two particle shaders through the shader factory for each API, every generated stage handed
// to an outside judge: the OpenGL driver compiles and links the GLSL, glslang with spirv-val
// takes the Vulkan text, glslang's HLSL front end the Direct3D text.
#include <gtest/gtest.h>

#include <vector>

#include "scene5/shader_descriptor.h"
#include "scene5/testing/shader_judge_test.h"

namespace VTRL {
namespace {

using Row = Testing::ShaderRow;

std::vector<Row> Rows()
{
    const auto particle = [](const char* file) {
        ShaderDescriptor descriptor(file, file);
        descriptor.AddDefine("PARTICLE_BATCH").AddDefine("PARTICLE_UPLOAD_POOL_SIZE", 61).AddDefine(
            "PARTICLE_UPLOAD_STRUCT_SIZE", 4);
        return descriptor;
    };
    return {
        {"particles", particle("particle.shader")},
        {"wireframe particles", particle("particle_wireframe.shader")},
    };
}

class ParticleShaderJudgeTest : public Testing::ShaderJudgeTest
{
};

TEST_F(ParticleShaderJudgeTest, OpenGLDriverCompilesAndLinksEveryVariant)
{
    ExpectOpenGLDriverAccepts(Rows());
}

TEST_F(ParticleShaderJudgeTest, VulkanTextGivesValidSpirv)
{
    ExpectValidSpirv(Rows());
}

TEST_F(ParticleShaderJudgeTest, HlslPassesTheHlslFrontEnd)
{
    ExpectHlslAccepted(Rows());
}

}  // namespace
}  // namespace VTRL
