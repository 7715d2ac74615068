/*
 * Generates GLSL from small sources, corpus shaders and fuzz seeds, and checks it in two ways: by
 * looking for exact fragments, and by having glslang accept the whole text. API 0 is judged as
 * desktop GLSL 4.50 and API 1 as GLSL ES 3.20, so the API passed to the generator and the profile
 * passed to the judge must agree. Stages are given by number: 0 for vertex, 1 for fragment and 5
 * for compute.
 */
#include <gtest/gtest.h>

#include <set>

#include "corpus_files.h"
#include "generate_helper.h"
#include "glslang_judge.h"
#include "vulkan_link_helper.h"

TEST(GlslGeneration, DeclarationsAndCalls)
{
    struct Case
    {
        const char* name;
        int32_t stage;
        const char* source;
        const char* expected;
    };
    // The buffer cases show how one keyword leads to two kinds of block: with ssbo it becomes a
    // std430 buffer, without it a std140 uniform block. In both, the array moves inside the block
    // under a longer name, since the block itself takes the declared one. Precision follows the
    // type: float4 gives highp vec4 and half gives mediump float.
    static const Case kCases[] = {
        {"uniform without layout", 1, "uniform float4 tint;\nvoid main() {}", "uniform highp vec4 tint;"},
        {"bool vectors are bvec", 1, "void main() { bool3 b = bool3(true, false, true); }", "bvec3 b = bvec3(true,false,true);"},
        {"output location from color", 1, "out float4 res { color(0) };\nvoid main() {}", "layout( location = 0 ) out highp vec4 res;"},
        {"unsized array sized by its initialisers", 1, "void main() { float w[] = { 1.0, 2.0 }; }",
         "highp float w[2] = float[2](1.0, 2.0);"},
        {"numthreads as workgroup size", 5, "numthreads(8, 8, 1);\nvoid main() {}",
         "layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;\n"},
        {"shared barrier in two lines", 5, "numthreads(1, 1, 1);\nvoid main() { workgroupMemoryBarrierShared(); }",
         "memoryBarrierShared();\n   barrier();"},
        {"storage buffer block", 5, "buffer float4 particles[] { ssbo };\nnumthreads(1, 1, 1);\nvoid main() {}",
         "layout( std430, binding = 0 ) buffer particles\n{\n   highp vec4 particles_inner_data_[];\n};"},
        {"uniform buffer block", 5, "buffer float4 settings[4];\nnumthreads(1, 1, 1);\nvoid main() {}",
         "layout( std140, binding = 0 ) uniform settings\n{\n   highp vec4 settings_inner_data_[4];\n};"},
        {"write-only image", 5, "image2D<float> img { writeonly, rgba8 };\nnumthreads(1, 1, 1);\nvoid main() { imageStore(img, int2(0, 0), float4(1.0, 1.0, 1.0, 1.0)); }",
         "layout( rgba8, binding = 0 )  uniform writeonly highp image2D img;"},
        {"subpass load as texel fetch", 1,
         "uniform subpassInput<float> gbuffer { color(1) };\nout float4 res { color(0) };\nvoid main() { res = subpassLoad(gbuffer); }",
         "res = texelFetch(gbuffer, ivec2(gl_FragCoord.xy), 0);"},
        {"half literal without suffix", 1, "void main() { half h = 0.5h; }", "mediump float h = 0.5;"},
    };
    // All cases use the helper's default API 0. The match is exact, so even the double blank after
    // an image layout counts.
    for (const Case& c : kCases) {
        const Generated generated = GenerateGlsl(c.source, c.stage);
        EXPECT_TRUE(generated.ok) << c.name << "\n" << generated.log;
        EXPECT_NE(generated.code.find(c.expected), std::string::npos) << c.name << "\n" << generated.code;
    }
}

TEST(GlslGeneration, BuffersAndImagesCountBindingsSeparately)
{
    // Two buffers and two images are the smallest set that tells separate counters from a shared
    // one. With a shared counter x would get binding 2 instead of 0. The image y is never used in
    // main and must still be declared with its own binding.
    const Generated generated = GenerateGlsl("buffer float4 a[] { ssbo };\nbuffer float4 b[] { ssbo };\n"
                                             "image2D<float> x { writeonly, rgba8 };\nimage2D<float> y { readonly, rgba8 };\n"
                                             "numthreads(1, 1, 1);\nvoid main() { imageStore(x, int2(0, 0), a[0] + b[0]); }",
                                             5);
    ASSERT_TRUE(generated.ok) << generated.log;
    // The fragments begin inside the layout brackets, so that format, binding and name are tested
    // together and a swapped pair of bindings is caught.
    for (const char* expected : {"std430, binding = 0 ) buffer a", "std430, binding = 1 ) buffer b",
                                 "rgba8, binding = 0 )  uniform writeonly highp image2D x",
                                 "rgba8, binding = 1 )  uniform readonly highp image2D y"})
        EXPECT_NE(generated.code.find(expected), std::string::npos) << expected << "\n" << generated.code;
}

TEST(GlslGeneration, ReadOnlyImageWithoutFormatIsRefused)
{
    const std::string source = "image2D<float> src { readonly };\nimage2D<float> dst { writeonly };\n"
                               "numthreads(1, 1, 1);\nvoid main() { imageStore(dst, int2(0, 0), float4(1.0, 1.0, 1.0, 1.0)); }";
    // Both GLSL targets must refuse the source, because the format is missing from the shader
    // itself and does not depend on the API.
    for (const int32_t api : {0, 1}) {
        const Generated generated = GenerateGlsl(source, 5, api);
        EXPECT_FALSE(generated.ok) << "api " << api << "\n" << generated.code;
        EXPECT_TRUE(generated.HasMessage("no GLSL form for a read-only image without a format (rgba8 or rgba16f): src at 3:1"))
            << "api " << api << "\n" << generated.log;
        // Exactly one message: dst has no format either, but it is write-only and must not be
        // reported.
        EXPECT_EQ(generated.messages.size(), 1u) << "api " << api << "\n" << generated.log;
    }
    // Runs the same source through the helper that links stages, to show that this route refuses
    // it with the same text.
    const LinkedShader linked = CompileLinked({{5, source}}, false);
    EXPECT_FALSE(linked.ok) << linked.texts.front().second;
    EXPECT_NE(linked.log.find("no GLSL form for a read-only image without a format (rgba8 or rgba16f): src at 3:1"), std::string::npos)
        << linked.log;
    // A write-only image needs no format; a read-only one with a format is accepted.
    const Generated formatted = GenerateGlsl("image2D<float> src { readonly, rgba8 };\nimage2D<float> dst { writeonly };\n"
                                             "numthreads(1, 1, 1);\nvoid main() { imageStore(dst, int2(0, 0), float4(1.0, 1.0, 1.0, 1.0)); }",
                                             5);
    ASSERT_TRUE(formatted.ok) << formatted.log;
    // The layout of dst has a binding and no format. Its binding is 1 because src, declared first,
    // took 0.
    EXPECT_NE(formatted.code.find("layout( binding = 1 )  uniform writeonly highp image2D dst;"), std::string::npos) << formatted.code;
    EXPECT_TRUE(JudgeGlsl(5, formatted.code, GlslProfile::Desktop450).accepted) << formatted.code;
    EXPECT_TRUE(JudgeGlsl(5, formatted.code, GlslProfile::Es320).accepted) << formatted.code;
}

TEST(GlslGeneration, EveryCorpusFolderPassesGlslang)
{
    // Folders are found by search, so a new corpus folder is covered without a change here.
    const std::vector<std::filesystem::path> folders = CorpusFoldersUnder(QXS_TESTS_DIR);
    const std::vector<CorpusShader> corpus = LoadCorpus(folders);
    for (const CorpusShader& shader : corpus) {
        // Each shader is generated and judged twice, once for each pair of API and profile.
        for (const auto& [api, profile] : {std::pair{0, GlslProfile::Desktop450}, std::pair{1, GlslProfile::Es320}}) {
            const std::string name = shader.folder + "/" + shader.file + " api " + std::to_string(api);
            const Generated generated = GenerateGlsl(shader.source, shader.stage, api);
            // Fatal, since judging the output of a failed generation would only add noise. A
            // refusal by glslang is not fatal, so the remaining shaders are still tried.
            ASSERT_TRUE(generated.ok) << name << "\n" << generated.log;
            EXPECT_NE(generated.code.find("void main()"), std::string::npos) << name << "\n" << generated.code;
            const GlslVerdict verdict = JudgeGlsl(shader.stage, generated.code, profile);
            EXPECT_TRUE(verdict.accepted) << name << "\n" << verdict.log << "\n" << generated.code;
        }
    }
    // An empty search would make the loop pass without testing anything. These minimums fail the
    // test when folders or shaders are no longer found.
    EXPECT_GE(folders.size(), 4u);
    EXPECT_GE(corpus.size(), 13u);
}

// A seed's first byte picks the stage (its value modulo 6) and the API (divided by 6, modulo 8),
// as the fuzz target reads it; the rest is the source.
TEST(GlslGeneration, FuzzSeedsAreValidShadersOfEachStage)
{
    std::set<int32_t> stages;
    for (const auto& entry : std::filesystem::directory_iterator(QXS_FUZZ_SEED_DIR)) {
        const std::string seed = ReadCorpusShader(entry.path()).source;
        ASSERT_FALSE(seed.empty()) << entry.path();
        // The cast matters because char may be signed. Byte 200 must give 200 % 6 = 2 and 200 / 6
        // % 8 = 1; read as -56 it would give a negative stage.
        const auto first = static_cast<uint8_t>(seed[0]);
        const int32_t stage = first % 6;
        // For example, the character '7' has the value 55: 55 % 6 = 1 picks the fragment stage,
        // and 55 / 6 = 9, 9 % 8 = 1 picks API 1. The character '1', value 49, gives the same stage
        // with 49 / 6 = 8, 8 % 8 = 0, so API 0.
        const int32_t api = first / 6 % 8;
        const std::string name = entry.path().filename().string();
        // The first byte can select numbers outside the stages and APIs used here, such as stage 2
        // or API 5, so a seed with a wrong first byte is stopped before it reaches the generator.
        ASSERT_TRUE(stage == 0 || stage == 1 || stage == 5) << name << " picks stage " << stage;
        ASSERT_TRUE(api == 0 || api == 1) << name << " picks API " << api;
        // The selector byte is cut off, as it is not part of the shader.
        const Generated generated = GenerateGlsl(seed.substr(1), stage, api);
        ASSERT_TRUE(generated.ok) << name << "\n" << generated.log;
        EXPECT_NE(generated.code.find("void main()"), std::string::npos) << name << "\n" << generated.code;
        const GlslVerdict verdict = JudgeGlsl(stage, generated.code, api == 0 ? GlslProfile::Desktop450 : GlslProfile::Es320);
        EXPECT_TRUE(verdict.accepted) << name << "\n" << verdict.log << "\n" << generated.code;
        stages.insert(stage);
    }
    // Comparing the whole set demands at least one seed for each of the three stages, and also
    // fails when the folder holds no seeds.
    EXPECT_EQ(stages, (std::set<int32_t>{0, 1, 5}));
}
