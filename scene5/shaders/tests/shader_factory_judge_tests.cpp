// The factory's generated stages judged from outside: the OpenGL driver (software rasteriser)
// compiles and links the GLSL, glslang and spirv-val take the Vulkan text, and glslang's HLSL
// front end takes the Direct3D text.
#include <gtest/gtest.h>

#include <memory>

#include "gl_driver_judge.h"
#include "glslang_judge.h"
#include "hlsl_judge.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

// The texts are written in the engine's own shader language, which the factory turns into each
// target's. v_uv is an out here and an in in kFragment, so a link also checks that the two stages
// still match.
constexpr const char* kVertex =
    "in float3 position;\n"
    "in float2 uv;\n"
    "out float2 v_uv;\n"
    "uniform float4x4 mvp;\n"
    "void main()\n{\n    v_uv = uv;\n    gl_Position = mvp * float4(position, 1.0);\n}\n";
// ALPHA is not declared here: it comes from the factory-wide define set in SetUp, whose value 1
// makes float(ALPHA) equal 1.0.
constexpr const char* kFragment =
    "in float2 v_uv;\n"
    "out float4 result { color(0) };\n"
    "uniform sampler2D<float> color_texture;\n"
    "uniform float4 color;\n"
    "void main()\n{\n    result = texture(color_texture, v_uv) * color * float(ALPHA);\n}\n";
// The three sizes come from the descriptor; SetUp gives 8, 8, 1.
constexpr const char* kCompute =
    "buffer float4 particle_upload_pool[] { ssbo };\n"
    "numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);\n"
    "void main()\n{\n    uint i = gl_GlobalInvocationID.x;\n    particle_upload_pool[i] = particle_upload_pool[i] * 2.0;\n}\n";

// Fixture for the three judges. A test calls UseApi first and Load second, since the target is
// taken from the current context, and then hands the stages to a judge.
class ShaderFactoryJudgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        factory = ShaderFactory::CreateInstance();
        factory->AddShaderDirectory("shaders").AddDefine("ALPHA");
        folder.Write("shaders/quad.vert", kVertex);
        folder.Write("shaders/quad.frag", kFragment);
        folder.Write("shaders/particles.comp", kCompute);
        graphics = factory->AddDescriptor(ShaderDescriptor("quad.vert", "quad.frag"));
        compute = factory->AddDescriptor(ShaderDescriptor("particles.comp").SetWorkgroupSize(8, 8, 1));
    }

    void TearDown() override
    {
        // The factory goes before the context, and the OS last because the factory logs to it.
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    void UseApi(int32_t api)
    {
        ngl::testing::RecordingSettings settings;
        settings.api = api;
        // 128 is also the cap that the factory puts on larger reported budgets, so it passes
        // unchanged.
        settings.integers[NGL_MAX_PUSH_CONSTANT_SIZE] = 128;
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        // CreateContext gets Vulkan or OpenGL; a Direct3D id reaches the factory through
        // settings.api, which GetInteger(NGL_API) answers.
        context.m_api = api == NGL_VULKAN ? NGL_VULKAN : NGL_OPENGL;
        ASSERT_TRUE(CreateContext(context));
    }

    // Returns the non-empty stages with their record index, which is the stage type. A load that
    // fails in one stage empties the others as well, so an empty list means failure and callers
    // check for it before judging.
    std::vector<std::pair<int32_t, std::string>> Load(uint32_t code)
    {
        NGL_shader_source records[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
        factory->LoadShader(NGL_job_descriptor{}, 0, code, records, uniforms);
        std::vector<std::pair<int32_t, std::string>> stages;
        for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
            if (!records[stage].m_source_data.empty())
                stages.emplace_back(stage, records[stage].m_source_data);
        }
        return stages;
    }

    // The factory's log, shown when a load gives no stages.
    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        return text;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::DataFolder folder;
    ShaderFactory* factory = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    uint32_t graphics = 0;
    uint32_t compute = 0;
};

TEST_F(ShaderFactoryJudgeTest, OpenGLDriverCompilesAndLinks)
{
    UseApi(NGL_OPENGL);
    GlDriverJudge driver;
    ASSERT_EQ(driver.Failure(), "");
    for (uint32_t code : {graphics, compute}) {
        const auto stages = Load(code);
        // Two stages for vertex plus fragment, one for compute; a failed load gives none and
        // prints the factory's log.
        ASSERT_EQ(stages.size(), code == graphics ? 2u : 1u) << LogText();
        const GlslVerdict verdict = driver.CompileAndLink(stages);
        EXPECT_TRUE(verdict.accepted) << verdict.log;
    }
}

TEST_F(ShaderFactoryJudgeTest, VulkanTextGivesValidSpirv)
{
    UseApi(NGL_VULKAN);
    for (uint32_t code : {graphics, compute}) {
        const auto stages = Load(code);
        ASSERT_FALSE(stages.empty()) << LogText();
        for (const auto& [stage, text] : stages) {
            const GlslVerdict verdict = JudgeVulkanGlsl(stage, text);
            EXPECT_TRUE(verdict.accepted) << verdict.log;
        }
        // Stages that pass alone can still disagree with each other, so the whole shader is judged
        // as well.
        const VulkanProgram program = CompileVulkanProgram(stages);
        EXPECT_TRUE(program.accepted) << program.log;
    }
}

TEST_F(ShaderFactoryJudgeTest, HlslPassesTheHlslFrontEnd)
{
    UseApi(NGL_DIRECT3D_11);
    // Indexed by stage type: 0 vertex, 1 fragment, 5 compute. The three between stay empty because
    // neither shader fills them.
    const char* profiles[NGL_NUM_SHADER_TYPES] = {"vs_5_0", "ps_5_0", "", "", "", "cs_5_0"};
    for (uint32_t code : {graphics, compute}) {
        const auto stages = Load(code);
        ASSERT_FALSE(stages.empty()) << LogText();
        for (const auto& [stage, text] : stages) {
            const HlslVerdict verdict = JudgeHlsl(text, profiles[stage]);
            EXPECT_TRUE(verdict.accepted) << verdict.log;
        }
    }
}

}  // namespace
}  // namespace VTRL
