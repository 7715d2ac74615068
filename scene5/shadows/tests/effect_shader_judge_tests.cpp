// The shadow-caster and BRDF-table shaders through the shader factory for each API, every
// generated stage handed to an outside judge: the OpenGL driver compiles and links the GLSL,
// glslang with spirv-val takes the Vulkan text, glslang's HLSL front end the Direct3D text.
// Covers the variants the real-driver tests do not draw (paraboloid, alpha test, skinning).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "scene5/shader_descriptor.h"
#include "scene5/testing/shader_judge_test.h"

namespace VTRL {
namespace {

using Row = Testing::ShaderRow;

std::vector<Row> Rows()
{
    const ShaderDescriptor caster("shadow_caster.vert", "shadow_caster.frag");
    const auto with = [&](std::vector<std::pair<const char*, int>> defines) {
        ShaderDescriptor descriptor = caster;
        for (const auto& [name, value] : defines)
            descriptor.AddDefine(name, value);
        return descriptor;
    };
    return {
        {"caster", with({{"PARABOLOID", 0}})},
        {"caster, alpha test", with({{"PARABOLOID", 0}, {"ALPHA_TEST", 1}})},
        {"caster, skinned", with({{"PARABOLOID", 0}, {"SKELETAL", 1}, {"MAX_BONES", 96}})},
        {"caster, paraboloid", with({{"PARABOLOID", 1}})},
        {"caster, paraboloid, skinned, alpha test",
         with({{"PARABOLOID", 1}, {"SKELETAL", 1}, {"MAX_BONES", 96}, {"ALPHA_TEST", 1}})},
        {"BRDF table", ShaderDescriptor("integrate_brdf.vert", "integrate_brdf.frag")},
    };
}

class EffectShaderJudgeTest : public Testing::ShaderJudgeTest
{
};

TEST_F(EffectShaderJudgeTest, OpenGLDriverCompilesAndLinksEveryVariant)
{
    ExpectOpenGLDriverAccepts(Rows());
}

TEST_F(EffectShaderJudgeTest, VulkanTextGivesValidSpirv)
{
    ExpectValidSpirv(Rows());
}

TEST_F(EffectShaderJudgeTest, HlslPassesTheHlslFrontEnd)
{
    ExpectHlslAccepted(Rows());
}

}  // namespace
}  // namespace VTRL
