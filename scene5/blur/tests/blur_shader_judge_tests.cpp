// Every shader the blur passes and both blooms register, generated for Direct3D and judged by
// glslang's HLSL front end with spirv-val (the OpenGL and Vulkan texts are compiled by the
// drivers in the driver tests).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hlsl_judge.h"
#include "ngl/ngl_table.h"
#include "scene5/bloom.h"
#include "scene5/mip_generator.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/testing/recording_test.h"

namespace VTRL {
namespace {

// The recording context reports Direct3D 11, so the factory generates HLSL text without a Direct3D
// device. Nothing is drawn: initialising the passes registers their shaders, and the test then
// loads each one.
class BlurShaderJudgeTest : public Testing::SourceShaderRecordingTest
{
protected:
    ngl::testing::RecordingSettings Settings() override
    {
        ngl::testing::RecordingSettings settings;
        settings.api = NGL_DIRECT3D_11;
        settings.integers[NGL_ORIGIN] = 2;
        settings.integers[NGL_DEPTH_RANGE] = 0;
        settings.integers[NGL_MAX_PUSH_CONSTANT_SIZE] = 128;
        return settings;
    }

    // Has to name the same API as Settings.
    NGL_api ContextApi() override { return NGL_DIRECT3D_11; }

    void SetUpOnContext() override
    {
        SourceShaderRecordingTest::SetUpOnContext();
        shapes.Init();
    }

    // Only the descriptor matters here, so no texel data is supplied. The level count should match
    // the one given to the blur that reads the texture.
    uint32_t Texture(uint32_t levels)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "input";
        descriptor.m_format = NGL_R16_G16_B16_A16_FLOAT;
        descriptor.m_num_levels = levels;
        descriptor.m_is_renderable = true;
        descriptor.m_width = 64;
        descriptor.m_height = 32;
        uint32_t id = 0;
        ::GenTexture(id, descriptor, nullptr);
        return id;
    }

    Shapes shapes;
};

TEST_F(BlurShaderJudgeTest, DirectXTextOfEveryBlurAndBloomShaderPassesTheHlslFrontEnd)
{
    struct Pass
    {
        const char* precision;
        int channels;
        NGL_format format;
        uint32_t levels;
    };
    // The rows vary precision, channel count and target format, and mix single-level blurs with
    // blurs over several levels, which use a different shader form.
    const Pass passes[] = {
        {"half", 1, NGL_R8_UNORM, 1},
        {"half", 4, NGL_R16_G16_B16_A16_FLOAT, 1},
        {"half", 4, NGL_R16_G16_B16_A16_FLOAT, 3},
        {"float", 2, NGL_R8_G8_B8_A8_UNORM, 2},
    };
    // Held by pointer so that the blurs stay at their addresses while the vector grows, and live
    // until their shaders have been judged.
    std::vector<std::unique_ptr<FragmentBlur>> blurs;
    for (const Pass& pass : passes) {
        auto blur = std::make_unique<FragmentBlur>();
        blur->SetPrecision(pass.precision);
        blur->SetChannels(pass.channels);
        blur->Init("blur", &shapes, Texture(pass.levels), 64, 32, 5, pass.format, pass.levels);
        blurs.push_back(std::move(blur));
    }
    MipGenerator chain;
    // Two textures make a chain of one step.
    chain.Init("chain", &shapes, {Texture(1), Texture(1)}, 64, 32);
    Bloom full(BloomVariant::kFull);
    full.InitFull(&shapes, nullptr, 64, 32, 4, 9, NGL_R8_G8_B8_A8_UNORM);
    Bloom mobile(BloomVariant::kMobile);
    mobile.InitMobile(&shapes, nullptr, 32, 16, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);

    // Vertical and horizontal per blur, the level form, the chain, two bright shaders per bloom,
    // the ring blurs.
    ASSERT_GE(factory->Descriptors().size(), 14u);
    const NGL_job_descriptor job{};
    for (const auto& [code, descriptor] : factory->Descriptors()) {
        SCOPED_TRACE("shader " + std::to_string(code) + ": " + descriptor.StageFile(NGL_FRAGMENT_SHADER));
        // The log is emptied for each shader, so a line with "fail" belongs to the one named in
        // the trace.
        os->ClearLines();
        NGL_shader_source records[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
        factory->LoadShader(job, 0, code, records, uniforms);
        for (const std::string& line : os->Lines())
            EXPECT_EQ(line.find("fail"), std::string::npos) << line;
        // Indexed by stage, which relies on the vertex stage being 0 and the fragment stage 1.
        const char* profiles[] = {"vs_5_0", "ps_5_0"};
        for (int stage : {NGL_VERTEX_SHADER, NGL_FRAGMENT_SHADER}) {
            const std::string& text = records[stage].m_source_data;
            ASSERT_FALSE(text.empty()) << "stage " << stage;
            const HlslVerdict verdict = JudgeHlsl(text, profiles[stage]);
            // A rejected shader does not end the loop, so one run reports all of them; only an
            // empty text stops the test.
            EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
        }
    }
}

}  // namespace
}  // namespace VTRL
