/*
 * Takes shader sources through analysis, translation and Vulkan GLSL generation, then checks the
 * text for expected pieces and has glslang judge it. Link gives the translators of a program to
 * LinkStages together, because binding numbers and push-constant space are shared between the
 * stages. The order is therefore to build every stage, link, and only then generate, which
 * ExpectValid does for most checks. The corpus tests take whole pipelines through CompileLinked
 * instead and judge the finished texts.
 */
#include <gtest/gtest.h>

#include "glsl/vk_generator.h"
#include "glsl/vk_translator.h"
#include "analysis_helper.h"
#include "corpus_files.h"
#include "generate_helper.h"
#include "glslang_judge.h"
#include "ngl/ngl_descriptors.h"
#include "vulkan_link_helper.h"

namespace {

// One shader stage with its own parse result, translator and generator. The translator and
// generator are given addresses of members, so the object has to stay where it was built while
// Link or Generate may still use it. The results stay in its fields for checks after Generate.
struct VulkanStage
{
    // The subpass flag goes to translator and generator alike, so both are set up for the same
    // treatment of subpass inputs. A null groups is passed on as it is; the fault test uses that.
    VulkanStage(const std::string& source, int32_t stage, const std::vector<NGL_shader_uniform>* groups, bool subpass = true)
        : parsed(source, stage), translator(subpass), generator(subpass)
    {
        translator.Setup(&parsed.program, stage, groups);
    }

    // Runs the generator even when translation failed and records both results rather than
    // asserting, so that fault tests can look at the flags and messages. The returned reference is
    // to the code field, which the next call overwrites.
    const std::string& Generate()
    {
        translated = translator.Translate();
        generator.SetProgram(&parsed.program);
        generator.SetTranslator(&translator);
        generated = generator.Generate();
        code = generator.GetCode();
        return code;
    }

    // Every message ends with a newline, so even a lone message compares equal only with its "\n"
    // included.
    std::string MessageTexts() const
    {
        std::string text;
        for (const QXSMessage& message : translator.Messages())
            text += message.text + "\n";
        return text;
    }

    // Declared first so that the parsed program is built before the translator and generator and
    // destroyed after them.
    Analysed parsed;
    QXSVKTranslator translator;
    QXSVKGenerator generator;
    bool translated = false;
    bool generated = false;
    std::string code;
};

// The slot in the vector is the stage number, so compute (5) takes the last of the six; stages not
// given stay null. A failed ASSERT leaves only this function, and the calling test goes on.
void Link(std::initializer_list<std::pair<int32_t, VulkanStage*>> stages)
{
    std::vector<QXSTranslator*> translators(6, nullptr);
    for (const auto& [stage, compiled] : stages)
        translators[static_cast<size_t>(stage)] = &compiled->translator;
    ASSERT_TRUE(QXSVKTranslator::LinkStages(translators));
}

// Generates the stage, so it must come after Link, and leaves the text in stage.code for later
// checks. The expected pieces are searched as exact text, spaces included; an empty list leaves
// the flags and the judge's verdict. If the analysis failed it returns before generating.
void ExpectValid(VulkanStage& stage, std::initializer_list<const char*> expected)
{
    ASSERT_TRUE(stage.parsed.analysed) << testing::PrintToString(stage.parsed.Messages());
    const std::string& code = stage.Generate();
    EXPECT_TRUE(stage.translated) << stage.MessageTexts();
    EXPECT_TRUE(stage.generated);
    for (const char* text : expected)
        EXPECT_NE(code.find(text), std::string::npos) << text << "\n" << code;
    const GlslVerdict verdict = JudgeVulkanGlsl(stage.parsed.program.stage, code);
    EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << code;
}

const char* const kVertex = "in float3 position;\nout float2 v_uv;\nuniform half4 scale;\nuniform sampler2D<float> height;\n"
                            "void main() { v_uv = position.xy; float h = textureLod(height, position.xy, 0.0).x; "
                            "gl_Position = float4(position * float(scale.x) + float3(0.0, h, float(gl_VertexID)), 1.0); }";
const char* const kFragment = "in float2 v_uv;\nout float4 res { color(0) };\nuniform half4 tint;\nuniform sampler2D<float> albedo;\n"
                              "void main() { res = texture(albedo, v_uv) * float4(tint); }";

}  // namespace

// Numbering starts with the vertex stage, block before sampler: 0 and 1. The fragment goes on with
// 2 and 3, so the two stages can share one set without clashing.
TEST(VulkanGeneration, LinkedPairNumbersBindingsVertexFirst)
{
    const auto groups = UniformGroups({{"scale", 1}, {"height", 1}, {"tint", 1}, {"albedo", 1}});
    VulkanStage vertex(kVertex, 0, &groups);
    VulkanStage fragment(kFragment, 1, &groups);
    Link({{0, &vertex}, {1, &fragment}});
    ExpectValid(vertex, {"out gl_PerVertex\n{\n  vec4 gl_Position;\n};\n\n", "layout(std140, binding = 0, set = 0) uniform uniformObject0_0",
                         "layout( binding = 1, set = 0 ) uniform highp sampler2D height;", "gl_VertexIndex",
                         "layout( location = 0 ) in highp vec3 position;", "layout( location = 0 ) out highp vec2 v_uv;"});
    EXPECT_EQ(vertex.code.find("gl_VertexID"), std::string::npos);
    ExpectValid(fragment, {"layout(early_fragment_tests) in;", "layout(std140, binding = 2, set = 0) uniform uniformObject1_0",
                           "layout( binding = 3, set = 0 ) uniform highp sampler2D albedo;", "layout( location = 0 ) in highp vec2 v_uv;"});
}

// Push constants are handed out fragment first, although bindings go vertex first: a at 0, m at
// 16, b from 80 to 84. A vec4 needs a multiple of 16, so c moves from 84 to 96, and d ends at 112
// + 16 = 128. That leaves no room for e, which goes to the vertex stage's uniform block; the half4
// uniforms t and h go to their stages' blocks too.
TEST(VulkanGeneration, PushConstantsShareOneBudgetFragmentFirst)
{
    const auto groups = UniformGroups({{"a", 1}, {"m", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"h", 1}, {"t", 1}});
    VulkanStage fragment("out float4 res { color(0) };\nuniform float4 a;\nuniform float4x4 m;\nuniform float b;\nuniform half4 t;\n"
                         "void main() { res = m * a * b + float4(t); }",
                         1, &groups);
    VulkanStage vertex("uniform float4 c;\nuniform float4 d;\nuniform float4 e;\nuniform half4 h;\n"
                       "void main() { gl_Position = c + d + e + float4(h); }",
                       0, &groups);
    Link({{0, &vertex}, {1, &fragment}});
    ExpectValid(fragment, {"layout(push_constant) uniform uniformObject", "layout( offset = 0 ) uniform highp vec4 a;",
                           "layout( offset = 16 ) uniform highp mat4 m;", "layout( offset = 80 ) uniform highp float b;",
                           "} qxs_push_constant_;", "qxs_push_constant_.m*qxs_push_constant_.a",
                           "uniformObject1_0\n{\n   uniform mediump vec4 t;"});
    ExpectValid(vertex, {"layout( offset = 96 ) uniform highp vec4 c;", "layout( offset = 112 ) uniform highp vec4 d;",
                         "uniformObject0_0\n{\n   uniform highp vec4 e;\n   uniform mediump vec4 h;"});
    // Each stage names its own push-constant block: linked into one program, two blocks of one
    // name with different members are refused.
    EXPECT_NE(fragment.code.find("layout(push_constant) uniform uniformObject1_push\n"), std::string::npos)
        << fragment.code;
    EXPECT_NE(vertex.code.find("layout(push_constant) uniform uniformObject0_push\n"), std::string::npos) << vertex.code;
}

// Groups 1 and 4 become sets 0 and 1: sets count the groups in use, so the value 4 leaves no gap.
// Bindings start again at 0 in each set, which gives detail 0 and data 1 in set 1.
TEST(VulkanGeneration, SetsFollowTheUsedGroups)
{
    const auto groups = UniformGroups({{"albedo", 1}, {"detail", 4}, {"data", 4}});
    VulkanStage fragment("in float2 v_uv;\nout float4 res { color(0) };\nuniform sampler2D<float> albedo;\n"
                         "uniform sampler2D<float> detail;\nbuffer float4 data[] { ssbo, readonly };\n"
                         "void main() { res = texture(albedo, v_uv) + texture(detail, v_uv) + data[0]; }",
                         1, &groups);
    VulkanStage vertex("out float2 v_uv;\nvoid main() { v_uv = float2(0.0, 0.0); gl_Position = float4(0.0, 0.0, 0.0, 1.0); }", 0, &groups);
    Link({{0, &vertex}, {1, &fragment}});
    ExpectValid(fragment, {"layout( binding = 0, set = 0 ) uniform highp sampler2D albedo;",
                           "layout( binding = 0, set = 1 ) uniform highp sampler2D detail;",
                           "layout( std430, binding = 1, set = 1 ) readonly buffer data"});
}

TEST(VulkanGeneration, ComputeNumbersFromZeroBlockFirst)
{
    const auto groups = UniformGroups({{"scale", 1}, {"particles", 1}, {"target", 1}});
    VulkanStage compute("uniform half4 scale;\nbuffer float4 particles[] { ssbo };\nimage2D<float> target { writeonly, rgba8 };\n"
                        "numthreads(8, 8, 1);\nvoid main() { workgroupMemoryBarrierAll(); "
                        "imageStore(target, int2(gl_GlobalInvocationID.xy), particles[gl_LocalInvocationIndex] * float4(scale)); }",
                        5, &groups);
    Link({{5, &compute}});
    // Block, buffer and image get 0, 1 and 2. The 5 in the block name is the stage number.
    ExpectValid(compute, {"layout(std140, binding = 0, set = 0) uniform uniformObject5_0",
                          "layout( std430, binding = 1, set = 0 ) buffer particles",
                          "layout( rgba8, binding = 2, set = 0 )  uniform writeonly highp image2D target;"});
}

// One source, two outcomes. With the flag, color(2) becomes input_attachment_index 2 and
// subpassLoad stays; without it the input turns into an ordinary sampler, read with texelFetch at
// the fragment's own pixel. The flag is fixed when a stage is built, so each outcome needs its own
// stage.
TEST(VulkanGeneration, SubpassInputsWithAndWithoutTheFlag)
{
    const auto groups = UniformGroups({{"gbuffer", 1}});
    const char* const source = "out float4 res { color(0) };\nuniform subpassInput<float> gbuffer { color(2) };\n"
                               "void main() { float4 g = subpassLoad(gbuffer); if (g.x < 0.0) discard; res = g; }";
    VulkanStage withFlag(source, 1, &groups, true);
    Link({{1, &withFlag}});
    ExpectValid(withFlag, {"layout( binding = 0, input_attachment_index = 2, set = 0 ) uniform highp subpassInput gbuffer;",
                           "subpassLoad(gbuffer)"});
    EXPECT_EQ(withFlag.code.find("early_fragment_tests"), std::string::npos) << "a shader with discard keeps late tests";

    VulkanStage withoutFlag(source, 1, &groups, false);
    Link({{1, &withoutFlag}});
    ExpectValid(withoutFlag, {"layout( binding = 0, set = 0 ) uniform highp sampler2D gbuffer;",
                              "texelFetch(gbuffer, ivec2(gl_FragCoord.xy), 0)"});
}

// Faults show up at different steps: an unknown uniform or an unmatched input passes linking and
// fails in translation, while missing groups already fail LinkStages.
TEST(VulkanGeneration, InterfaceFaults)
{
    const auto groups = UniformGroups({{"known", 1}});
    VulkanStage vertex("out float2 v_uv;\nvoid main() { v_uv = float2(0.0, 0.0); gl_Position = float4(0.0, 0.0, 0.0, 1.0); }", 0, &groups);
    VulkanStage fragment("in float2 v_uv;\nin float2 v_missing;\nout float4 res { color(0) };\nuniform half4 unknown;\n"
                         "void main() { res = float4(v_uv, v_missing) + float4(unknown); }",
                         1, &groups);
    Link({{0, &vertex}, {1, &fragment}});
    fragment.Generate();
    EXPECT_FALSE(fragment.translated);
    // The source also has an unmatched input, so the messages are searched rather than compared
    // whole.
    EXPECT_NE(fragment.MessageTexts().find("Uniform info not set for: unknown"), std::string::npos) << fragment.MessageTexts();

    // With no uniform left, the unmatched input is the only fault, and the whole message text can
    // be compared.
    VulkanStage unmatched("in float2 v_uv;\nin float2 v_missing;\nout float4 res { color(0) };\n"
                          "void main() { res = float4(v_uv, v_missing); }",
                          1, &groups);
    VulkanStage feeder("out float2 v_uv;\nvoid main() { v_uv = float2(0.0, 0.0); gl_Position = float4(0.0, 0.0, 0.0, 1.0); }", 0, &groups);
    Link({{0, &feeder}, {1, &unmatched}});
    unmatched.Generate();
    EXPECT_FALSE(unmatched.translated);
    EXPECT_EQ(unmatched.MessageTexts(), "input not found in the stage interface: v_missing\n");

    VulkanStage noGroups("uniform half4 tint;\nvoid main() { gl_Position = float4(tint); }", 0, nullptr);
    // Link asserts success, so the expected failure needs a direct call to LinkStages.
    std::vector<QXSTranslator*> translators(6, nullptr);
    translators[0] = &noGroups.translator;
    EXPECT_FALSE(QXSVKTranslator::LinkStages(translators));
    noGroups.Generate();
    EXPECT_FALSE(noGroups.translated);
    EXPECT_EQ(noGroups.MessageTexts(), "Uniform info not set\n");
}

// Judges each stage alone, down to valid SPIR-V, then all stages of the pipeline as one program.
// The second step finds faults that no stage shows alone, such as two blocks of one name with
// different members.
TEST(VulkanGeneration, CorpusLinkedStagesPassSpirvValAndLinkTogether)
{
    const std::vector<CorpusShader> corpus = LoadCorpus({QXS_GENERATE_CORPUS_DIR, QXS_GLSL_CORPUS_DIR});
    size_t stages = 0;
    for (const CorpusPipeline& pipeline : CorpusPipelines(corpus)) {
        std::vector<std::pair<int32_t, std::string>> sources;
        for (const CorpusShader* shader : pipeline.stages)
            sources.emplace_back(shader->stage, shader->source);
        const LinkedShader linked = CompileLinked(sources, true);
        ASSERT_TRUE(linked.ok) << pipeline.name << "\n" << linked.log;
        for (const auto& [stage, text] : linked.texts) {
            const GlslVerdict verdict = JudgeVulkanGlsl(stage, text);
            EXPECT_TRUE(verdict.accepted) << pipeline.name << " stage " << stage << "\n" << verdict.log << "\n" << text;
            ++stages;
        }
        const GlslVerdict together = LinkVulkanGlsl(linked.texts);
        EXPECT_TRUE(together.accepted) << pipeline.name << " linked together\n" << together.log;
    }
    EXPECT_GE(stages, 9u);
}

// Wider than the test above, with the corpus folders under the tests directory, but here the
// stages are judged only one by one.
TEST(VulkanGeneration, EveryCorpusFolderPassesSpirvVal)
{
    const std::vector<CorpusShader> corpus = LoadCorpus(CorpusFoldersUnder(QXS_TESTS_DIR));
    size_t stages = 0;
    for (const CorpusPipeline& pipeline : CorpusPipelines(corpus)) {
        std::vector<std::pair<int32_t, std::string>> sources;
        for (const CorpusShader* shader : pipeline.stages)
            sources.emplace_back(shader->stage, shader->source);
        // The folder is taken from the last stage, which requires a pipeline with at least one; it
        // tells apart equal names from different folders.
        const std::string name = pipeline.stages.back()->folder + "/" + pipeline.name;
        const LinkedShader linked = CompileLinked(sources, true);
        ASSERT_TRUE(linked.ok) << name << "\n" << linked.log;
        for (const auto& [stage, text] : linked.texts) {
            const GlslVerdict verdict = JudgeVulkanGlsl(stage, text);
            EXPECT_TRUE(verdict.accepted) << name << " stage " << stage << "\n" << verdict.log << "\n" << text;
            ++stages;
        }
    }
    EXPECT_GE(stages, 14u);
}

// The vertex stage fills the push-constant budget; what does not fit goes to each stage's own
// uniform block, also a uniform that both stages read. Linked into one program the blocks must
// not clash: each stage names its blocks, and their members are reached through the block.
TEST(VulkanGeneration, StagesWithUniformBlocksOfOneGroupLinkTogether)
{
    const auto groups = UniformGroups({{"pool", 1}, {"count", 1}, {"mv", 1}, {"mvp", 1}, {"light", 1}, {"albedo", 1}});
    // pool takes 8 * 16 = 128 bytes, the whole push-constant budget, so count, mv and mvp have to
    // go to the uniform block, where light goes as a half4.
    const char* const vertexSource =
        "in float3 position;\nout float2 v_uv;\nuniform float4 pool[8];\nuniform int count;\nuniform float4x4 mv;\n"
        "uniform float4x4 mvp;\nuniform half4 light;\n"
        "void main() { v_uv = position.xy + pool[count].xy + float2(light.xy); gl_Position = mvp * mv * float4(position, 1.0); }";
    const struct
    {
        const char* label;
        const char* fragment;
    } cases[] = {
        {"fragment without plain uniforms",
         "in float2 v_uv;\nout float4 res { color(0) };\nuniform sampler2D<float> albedo;\n"
         "void main() { res = texture(albedo, v_uv); }"},
        {"a uniform in both stages' blocks",
         "in float2 v_uv;\nout float4 res { color(0) };\nuniform half4 light;\nuniform sampler2D<float> albedo;\n"
         "void main() { res = texture(albedo, v_uv) * float4(light); }"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        VulkanStage vertex(vertexSource, 0, &groups);
        VulkanStage fragment(row.fragment, 1, &groups);
        Link({{0, &vertex}, {1, &fragment}});
        ExpectValid(vertex, {"layout(push_constant) uniform uniformObject0_push",
                             "layout(std140, binding = 0, set = 0) uniform uniformObject0_0"});
        ExpectValid(fragment, {});
        // Both code fields are filled by the ExpectValid calls above, so this check has to come
        // after them.
        const GlslVerdict verdict = LinkVulkanGlsl({{0, vertex.code}, {1, fragment.code}});
        EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << vertex.code << "\n" << fragment.code;
    }
}
