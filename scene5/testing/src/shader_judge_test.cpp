/*
 * Generates shader source through the factory on a recording back end and hands the text to real
 * compilers for OpenGL, Vulkan and HLSL. Each Expect method first calls UseApi, which builds the
 * back end, context and factory for one target, then loads and judges its rows one after another.
 * A rejected shader is recorded and the loop goes on, while a wrong number of stages ends it.
 */
#include "scene5/testing/shader_judge_test.h"

#include "gl_driver_judge.h"
#include "glslang_judge.h"
#include "hlsl_judge.h"
#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "scene5/shader_environment.h"

namespace VTRL::Testing {

void ShaderJudgeTest::SetUp()
{
    os = QXC::Testing::RecordingOS::Install();
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(VANTREL_SOURCE_DIR);
    QXC::File::AddDataPath("data");
}

void ShaderJudgeTest::TearDown()
{
    ShaderFactory::DestroyInstance();
    ::DestroyContext();
    backend.reset();
    QXC::File::ClearDataPaths();
    QXC::OS::Release(&QXC::g_os);
}

// May be called several times in one test. The old factory, context and back end go in that order
// before the new ones are built the other way round, and factory pointers from before are invalid.
void ShaderJudgeTest::UseApi(int32_t api, int32_t origin, int32_t depth_range)
{
    ShaderFactory::DestroyInstance();
    ::DestroyContext();
    backend.reset();
    ngl::testing::RecordingSettings settings;
    settings.api = api;
    settings.integers[NGL_ORIGIN] = origin;
    settings.integers[NGL_DEPTH_RANGE] = depth_range;
    backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
    NGL_context_descriptor context;
    // The context is only ever requested as Vulkan or OpenGL. For Direct3D 11 it is OpenGL, while
    // the recording settings keep the requested API.
    context.m_api = api == NGL_VULKAN ? NGL_VULKAN : NGL_OPENGL;
    ASSERT_TRUE(::CreateContext(context));
    factory = ShaderFactory::CreateInstance();
    SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
}

ShaderJudgeTest::Stages ShaderJudgeTest::Load(const ShaderDescriptor& descriptor)
{
    const uint32_t code = factory->AddDescriptor(descriptor);
    NGL_shader_source records[NGL_NUM_SHADER_TYPES];
    std::vector<NGL_shader_uniform> uniforms;
    // Clears earlier messages, so the checks below judge this load alone.
    os->ClearLines();
    factory->LoadShader(NGL_job_descriptor{}, 0, code, records, uniforms);
    // A load that compiles without any message logs no compile report.
    for (const std::string& line : os->Lines()) {
        EXPECT_EQ(line.find("compile fail: "), std::string::npos) << Report();
        EXPECT_EQ(line.find("generate fail: "), std::string::npos) << line;
    }
    Stages stages;
    // Stages without source are skipped and the rest keep rising stage order, so a vertex and
    // fragment pair gives two entries with the vertex stage first.
    for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        if (!records[stage].m_source_data.empty())
            stages.emplace_back(stage, records[stage].m_source_data);
    }
    return stages;
}

std::string ShaderJudgeTest::Report() const
{
    return ::testing::PrintToString(os->Lines());
}

void ShaderJudgeTest::ExpectOpenGLDriverAccepts(const std::vector<ShaderRow>& rows)
{
    GlDriverJudge driver;
    // Without a working driver no verdict would mean anything, so the method ends before any row
    // is loaded.
    ASSERT_EQ(driver.Failure(), "");
    UseApi(NGL_OPENGL, NGL_ORIGIN_LOWER_LEFT, NGL_NEGATIVE_ONE_TO_ONE);
    for (const ShaderRow& row : rows) {
        SCOPED_TRACE(row.label);
        const Stages stages = Load(row.descriptor);
        // The message below indexes both stages, so exactly two must exist. The ASSERT leaves the
        // whole method, and later rows are not judged.
        ASSERT_EQ(stages.size(), 2u) << Report();
        const GlslVerdict verdict = driver.CompileAndLink(stages, "");
        EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << stages[0].second << "\n" << stages[1].second;
    }
}

void ShaderJudgeTest::ExpectValidSpirv(const std::vector<ShaderRow>& rows)
{
    const std::string header = "#version 310 es\n#extension GL_OES_shader_io_blocks : require\n";
    UseApi(NGL_VULKAN, NGL_ORIGIN_UPPER_LEFT, NGL_ZERO_TO_ONE);
    for (const ShaderRow& row : rows) {
        SCOPED_TRACE(row.label);
        Stages stages = Load(row.descriptor);
        ASSERT_EQ(stages.size(), 2u) << Report();
        for (auto& [stage, text] : stages) {
            // The header is removed only when the text starts with exactly these two lines. The
            // loop works on references, so CompileVulkanProgram below also gets the shortened
            // texts.
            if (text.rfind(header, 0) == 0)
                text = text.substr(header.size());
            const GlslVerdict verdict = JudgeVulkanGlsl(stage, text);
            EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
        }
        // Stages that pass on their own can still fail to fit together, so the pair is compiled as
        // one program too.
        const VulkanProgram program = CompileVulkanProgram(stages);
        EXPECT_TRUE(program.accepted) << program.log;
    }
}

void ShaderJudgeTest::ExpectHlslAccepted(const std::vector<ShaderRow>& rows)
{
    // Indexed by stage number: 0 is vertex, 1 is pixel and 5 is compute. The empty entries mark
    // stages that have no profile here.
    const char* profiles[NGL_NUM_SHADER_TYPES] = {"vs_5_0", "ps_5_0", "", "", "", "cs_5_0"};
    UseApi(NGL_DIRECT3D_11, NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, NGL_ZERO_TO_ONE);
    for (const ShaderRow& row : rows) {
        SCOPED_TRACE(row.label);
        const Stages stages = Load(row.descriptor);
        ASSERT_EQ(stages.size(), 2u) << Report();
        for (const auto& [stage, text] : stages) {
            const HlslVerdict verdict = JudgeHlsl(text, profiles[stage]);
            EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
        }
    }
}

}  // namespace VTRL::Testing
