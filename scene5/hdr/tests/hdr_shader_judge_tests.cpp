// The two HDR compute shaders as the shader factory builds them for the APIs the drivers of the
// other tests do not cover, each handed to an outside judge: glslang's HLSL front end with
// spirv-val for Direct3D 11 and glslang for OpenGL ES 3.2. On OpenGL every reflected resource
// must have a slot in the uniform table, or no pass could bind it.
#include <set>
#include <string>

#include "glslang_judge.h"
#include "hdr_fixture.h"
#include "hlsl_judge.h"
#include "scene5/shader_uniforms.h"

namespace VTRL::testing {
namespace {

class HdrShaderJudgeTest : public VTRL::Testing::ShaderRecordingTest
{
protected:
    void SetUpData() override
    {
        folder = std::make_unique<QXC::Testing::DataFolder>();
        CopyHdrShaders(*folder);
    }

    void TearDownData() override { folder.reset(); }

    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        settings.api = api;
        settings.integers[NGL_MINOR_VERSION] = minor_version;
        return settings;
    }

    // The processor's three shaders registered in a factory set up as the scene does for the
    // API the recording back end answers.
    void UseApi(int32_t answered_api, int32_t answered_minor_version = 0)
    {
        api = answered_api;
        minor_version = answered_minor_version;
        RestartBackend();
        if (HasFatalFailure())
            return;
        HDRProcessor hdr;
        hdr.Init(nullptr, 1920, 1080, 4);
        codes = {hdr.GetReductionShader(), hdr.GetAutomaticShader(), hdr.GetAdaptiveShader()};
        Transitions::Release();
    }

    // The compute stage of the code, with its record.
    std::string Load(uint32_t code, NGL_shader_source& record)
    {
        os->ClearLines();
        NGL_shader_source records[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
        factory->LoadShader(NGL_job_descriptor{}, 0, code, records, uniforms);
        for (const std::string& line : os->Lines())
            EXPECT_EQ(line.find("fail"), std::string::npos) << line;
        record = records[NGL_COMPUTE_SHADER];
        return record.m_source_data;
    }

    std::unique_ptr<QXC::Testing::DataFolder> folder;
    int32_t api = NGL_OPENGL;
    int32_t minor_version = 0;
    std::vector<uint32_t> codes;
};

TEST_F(HdrShaderJudgeTest, HlslPassesTheHlslFrontEndAndSpirvValidation)
{
    UseApi(NGL_DIRECT3D_11);
    for (uint32_t code : codes) {
        NGL_shader_source record;
        const std::string text = Load(code, record);
        ASSERT_FALSE(text.empty()) << code;
        const HlslVerdict verdict = JudgeHlsl(text, "cs_5_0");
        EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
    }
}

TEST_F(HdrShaderJudgeTest, OpenGlEsTextPassesGlslang)
{
    UseApi(NGL_OPENGL_ES, 2);
    for (uint32_t code : codes) {
        NGL_shader_source record;
        std::string text = Load(code, record);
        ASSERT_EQ(text.rfind("#version 320 es\n", 0), 0u) << text;
        // The judge puts its own version line in front.
        text = text.substr(text.find('\n') + 1);
        const GlslVerdict verdict = JudgeGlsl(NGL_COMPUTE_SHADER, text, GlslProfile::Es320);
        EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
    }
}

TEST_F(HdrShaderJudgeTest, EveryReflectedResourceHasAUniformSlot)
{
    UseApi(NGL_OPENGL);
    std::set<std::string> seen;
    for (uint32_t code : codes) {
        NGL_shader_source record;
        ASSERT_FALSE(Load(code, record).empty());
        for (const auto* list : {&record.m_uniforms, &record.m_samplers, &record.m_buffers, &record.m_readonly_buffers,
                                 &record.m_readonly_images}) {
            for (const NGL_shader_uniform& uniform : *list) {
                EXPECT_GE(FindUniformSlot(uniform.m_name), 0) << uniform.m_name;
                seen.insert(uniform.m_name);
            }
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"input_texture", "values", "hdr_exposure", "texture_samples_inv",
                                           "hdr_auto_exposure_values", "delta_time", "hdr_efw_tau",
                                           "hdr_predefined_luminance"}));
}

}  // namespace
}  // namespace VTRL::testing
