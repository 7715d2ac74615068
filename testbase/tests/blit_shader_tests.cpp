/*
 * Checks the blit shader from its source text to what each graphics API receives. The shared
 * vertex and fragment texts are compared word for word, then loaded for OpenGL, OpenGL ES, Vulkan
 * and Direct3D in the four orientations and handed to a judge for that language. The rest covers
 * failure: broken texts and unknown orientations must give a shader error and leave the sources
 * empty, and the judges must refuse bad input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbase/blit_shader.h"
#include "testbase/screen_manager.h"
#include "testbase/testing/fake_owner.h"
#include "testbase/testing/test_platform.h"
#include "recording_fixture.h"
#include "shader_judge.h"

namespace {

using orq_tests::RecordingContext;

// The text shared by the orientations; one define put in front picks the branch. Without a known
// define the preprocessor reaches #error, which turns a bad orientation code into a compile
// failure.
const char* const kVertexProgram =
    "in float2 in_position;\nin float2 in_texcoord;\nout float2 v_texcoord;\nvoid main()\n{\nv_texcoord = "
    "in_texcoord;\ngl_Position = float4(in_position, 0.0, 1.0);\n#if defined SHADER_CODE_NORMAL\n#elif defined "
    "SHADER_CODE_ROTATED\nv_texcoord = float2(v_texcoord.y,1.0-v_texcoord.x);\n#elif defined "
    "SHADER_CODE_FLIPPED\nv_texcoord.y = 1.0-v_texcoord.y;\n#elif defined SHADER_CODE_FLIPPED_ROTATED\nv_texcoord = "
    "v_texcoord.yx;\n#else\n#error\n#endif\n}\n";

TEST(BlitShader, SourcesAreTheExactTexts) {
    // Indexed by orientation code: bit 0 flips and bit 1 rotates, so 3 does both. Entry 4 is
    // empty, as codes from 4 up get no define.
    const char* const kDefines[] = {"#define SHADER_CODE_NORMAL\n", "#define SHADER_CODE_FLIPPED\n",
                                    "#define SHADER_CODE_ROTATED\n", "#define SHADER_CODE_FLIPPED_ROTATED\n", ""};
    for (uint32_t code = 0; code < 5; ++code) {
        EXPECT_EQ(ORQ::BlitVertexSource(code), std::string(kDefines[code]) + kVertexProgram) << code;
    }
    // A code far out of range must take the same path as 4 and give the bare program.
    EXPECT_EQ(ORQ::BlitVertexSource(4000000000u), kVertexProgram);
    EXPECT_STREQ(ORQ::kBlitFragmentSource,
                 "out float4 res{ color(0) }; in float2 v_texcoord; uniform sampler2D<float> tex; void main() { res = "
                 "texture(tex, v_texcoord); }");
}

// What LoadBlitShader gives the back end of `api` for orientation `code`.
struct Loaded {
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    std::vector<NGL_shader_uniform> uniforms;
};

Loaded Load(int32_t api, uint32_t code) {
    // Makes `api` the current back end for the load; it ends with this function, while the result
    // keeps its own texts.
    RecordingContext context(api);
    Loaded loaded;
    ORQ::ScreenManagerComponent::LoadBlitShader(NGL_job_descriptor{}, 0, code, loaded.sources, loaded.uniforms);
    return loaded;
}

void ExpectOnlyVertexAndFragment(const Loaded& loaded) {
    EXPECT_FALSE(loaded.sources[NGL_VERTEX_SHADER].m_source_data.empty());
    EXPECT_FALSE(loaded.sources[NGL_FRAGMENT_SHADER].m_source_data.empty());
    // The later stages must stay empty, so that the program has just the two stages.
    for (int stage = NGL_GEOMETRY_SHADER; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        EXPECT_TRUE(loaded.sources[stage].m_source_data.empty()) << stage;
    }
}

TEST(BlitShader, GlslTextsCarryTheirVersionAndCompile) {
    struct Case {
        int32_t api;
        const char* version;
    };
    const Case kCases[] = {{NGL_OPENGL, "#version 400\n"}, {NGL_OPENGL_ES, "#version 300 es\n"}};
    for (const Case& c : kCases) {
        std::vector<std::string> vertexTexts;
        for (uint32_t code = 0; code < 4; ++code) {
            SCOPED_TRACE("api " + std::to_string(c.api) + " code " + std::to_string(code));
            const Loaded loaded = Load(c.api, code);
            ExpectOnlyVertexAndFragment(loaded);
            const std::string& vertex = loaded.sources[NGL_VERTEX_SHADER].m_source_data;
            const std::string& fragment = loaded.sources[NGL_FRAGMENT_SHADER].m_source_data;
            // Searching backwards from position 0 can match only there, so this tests that the
            // text starts with the version line, which GLSL wants ahead of other code.
            EXPECT_EQ(vertex.rfind(c.version, 0), 0u);
            EXPECT_EQ(fragment.rfind(c.version, 0), 0u);
            // The search starts at 1 to pass over the version line already found at 0.
            EXPECT_EQ(vertex.find("#version", 1), std::string::npos) << "one version line";
            EXPECT_TRUE(loaded.sources[NGL_VERTEX_SHADER].m_entry_point.empty());
            const ShaderVerdict verdict = JudgeGlslProgram({{0, vertex, ""}, {1, fragment, ""}});
            EXPECT_TRUE(verdict.accepted) << verdict.log << vertex << "\n" << fragment;
            vertexTexts.push_back(vertex);
        }
        // Compared with code 0: if the define were lost in translation, the texts would still
        // compile but would be equal.
        for (size_t i = 1; i < vertexTexts.size(); ++i) {
            EXPECT_NE(vertexTexts[i], vertexTexts[0]) << "orientation " << i << " changes the vertex text";
        }
    }
}

TEST(BlitShader, VulkanTextsBecomeValidSpirv) {
    for (uint32_t code = 0; code < 4; ++code) {
        SCOPED_TRACE(code);
        const Loaded loaded = Load(NGL_VULKAN, code);
        ExpectOnlyVertexAndFragment(loaded);
        const std::string& vertex = loaded.sources[NGL_VERTEX_SHADER].m_source_data;
        const std::string& fragment = loaded.sources[NGL_FRAGMENT_SHADER].m_source_data;
        EXPECT_EQ(vertex.rfind("#version 430\n", 0), 0u);
        EXPECT_EQ(fragment.rfind("#version 430\n", 0), 0u);
        // The two stages are judged together, as one program, with 0 for vertex and 1 for
        // fragment.
        const ShaderVerdict verdict = JudgeVulkanProgram({{0, vertex, ""}, {1, fragment, ""}});
        EXPECT_TRUE(verdict.accepted) << verdict.log << vertex << "\n" << fragment;
    }
}

TEST(BlitShader, Direct3DTextsNameEntryPointsAndProfiles) {
    for (const int32_t api : {NGL_DIRECT3D_11, NGL_DIRECT3D_12}) {
        for (uint32_t code = 0; code < 4; ++code) {
            SCOPED_TRACE("api " + std::to_string(api) + " code " + std::to_string(code));
            const Loaded loaded = Load(api, code);
            ExpectOnlyVertexAndFragment(loaded);
            const NGL_shader_source& vertex = loaded.sources[NGL_VERTEX_SHADER];
            const NGL_shader_source& fragment = loaded.sources[NGL_FRAGMENT_SHADER];
            // Direct3D compiles each stage from a named function for a given profile, so these
            // must agree with the text; the judge below gets the same entry point name.
            EXPECT_EQ(vertex.m_entry_point, "vertex_main");
            EXPECT_EQ(vertex.m_profile, "vs_5_0");
            EXPECT_EQ(fragment.m_entry_point, "fragment_main");
            EXPECT_EQ(fragment.m_profile, "ps_5_0");
            // A #version line belongs to GLSL and has no place in HLSL.
            EXPECT_EQ(vertex.m_source_data.find("#version"), std::string::npos);
            for (const NGL_shader_source* record : {&vertex, &fragment}) {
                const int stage = record == &vertex ? 0 : 1;
                const ShaderVerdict verdict = JudgeHlslStage({stage, record->m_source_data, record->m_entry_point});
                EXPECT_TRUE(verdict.accepted) << verdict.log << record->m_source_data;
            }
        }
    }
}

TEST(BlitShader, BrokenTextFailsWithShaderErrorAndEmptiesEveryStage) {
    struct Case {
        const char* name;
        int32_t api;
        const char* fragment;
    };
    const Case kCases[] = {
        {"undeclared name on OpenGL", NGL_OPENGL,
         "out float4 res{ color(0) }; in float2 v_texcoord; void main() { res = texture(missing, v_texcoord); }"},
        {"syntax error on Vulkan", NGL_VULKAN, "out float4 res{ color(0) }; void main() { res = ; }"},
        {"type error on Direct3D", NGL_DIRECT3D_11,
         "out float4 res{ color(0) }; in float2 v_texcoord; void main() { res = v_texcoord; }"},
        {"no shading language", NGL_NO_API, ORQ::kBlitFragmentSource},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the log lines checked below come from this compile alone.
        orq_testing::TestPlatform platform;
        NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
        // The vertex text is valid in each case, which leaves the fragment text or the API as the
        // cause of the failure.
        sources[NGL_VERTEX_SHADER].m_source_data = ORQ::BlitVertexSource(0);
        sources[NGL_FRAGMENT_SHADER].m_source_data = c.fragment;
        const std::vector<NGL_shader_uniform> uniforms = {{"tex", NGL_UNIFORM_UNDECLARED, 0, 1}};
        EXPECT_EQ(ORQ::CompileBlitStages(c.api, sources, uniforms), QXC::QXC_SHADER_ERROR);
        // The valid vertex text must be emptied too, so that half a program is not passed on.
        for (const NGL_shader_source& source : sources) {
            EXPECT_TRUE(source.m_source_data.empty());
        }
        ASSERT_FALSE(platform.logLines.empty());
        EXPECT_EQ(platform.logLines.back().rfind("Compile error:\n", 0), 0u);
        EXPECT_NE(platform.logLines.back().find("compile status: FAILED"), std::string::npos) << "the compiler's log";
    }
}

TEST(BlitShader, UnknownOrientationMarksTheJobsManager) {
    RecordingContext context(NGL_OPENGL);
    orq_testing::FakeOwner owner;
    auto manager = ORQ::CreateScreenManager(owner, owner.settings, 640, 480);
    NGL_job_descriptor job;
    // LoadBlitShader is static and finds the manager to mark through the job's user data.
    job.m_user_data = manager.get();
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    std::vector<NGL_shader_uniform> uniforms;

    // Code 3 is the highest valid orientation and must leave the manager without an error; 4 is
    // the first one past it.
    ORQ::ScreenManagerComponent::LoadBlitShader(job, 0, 3, sources, uniforms);
    EXPECT_EQ(manager->GetError(), QXC::QXC_OK);

    ORQ::ScreenManagerComponent::LoadBlitShader(job, 0, 4, sources, uniforms);  // reaches #error
    EXPECT_EQ(manager->GetError(), QXC::QXC_SHADER_ERROR);
    EXPECT_TRUE(sources[NGL_VERTEX_SHADER].m_source_data.empty());
    EXPECT_TRUE(sources[NGL_FRAGMENT_SHADER].m_source_data.empty());
}

} // namespace

namespace {

// The judges must be able to say no, or the acceptance above means nothing.
TEST(BlitShader, JudgesRefuseBrokenTexts) {
    const std::string broken = "void main() { undeclared = 1.0; }\n";
    EXPECT_FALSE(JudgeGlslProgram({{0, "#version 400\n" + broken, ""}}).accepted);
    EXPECT_FALSE(JudgeGlslProgram({{0, "#version 300 es\n" + broken, ""}}).accepted);
    EXPECT_FALSE(JudgeVulkanProgram({{0, "#version 430\n" + broken, ""}}).accepted);
    EXPECT_FALSE(JudgeHlslStage({1, "float4 fragment_main() : SV_Target { return undeclared; }", "fragment_main"}).accepted);
    // The same function with a constant in place of the undeclared name is accepted, so the
    // refusal above is due to that name and not to the form of the text.
    EXPECT_TRUE(JudgeHlslStage({1, "float4 fragment_main() : SV_Target { return 1.0; }", "fragment_main"}).accepted);
}

} // namespace
