#include <gtest/gtest.h>

#include "corpus_files.h"
#include "generate_helper.h"
#include "glslang_judge.h"

TEST(GlslGeneration, DeclarationsAndCalls)
{
    struct Case
    {
        const char* name;
        int32_t stage;
        const char* source;
        const char* expected;
    };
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
    for (const Case& c : kCases) {
        const Generated generated = GenerateGlsl(c.source, c.stage);
        EXPECT_TRUE(generated.ok) << c.name << "\n" << generated.log;
        EXPECT_NE(generated.code.find(c.expected), std::string::npos) << c.name << "\n" << generated.code;
    }
}

TEST(GlslGeneration, BuffersAndImagesCountBindingsSeparately)
{
    const Generated generated = GenerateGlsl("buffer float4 a[] { ssbo };\nbuffer float4 b[] { ssbo };\n"
                                             "image2D<float> x { writeonly, rgba8 };\nimage2D<float> y { readonly, rgba8 };\n"
                                             "numthreads(1, 1, 1);\nvoid main() { imageStore(x, int2(0, 0), a[0] + b[0]); }",
                                             5);
    ASSERT_TRUE(generated.ok) << generated.log;
    for (const char* expected : {"std430, binding = 0 ) buffer a", "std430, binding = 1 ) buffer b",
                                 "rgba8, binding = 0 )  uniform writeonly highp image2D x",
                                 "rgba8, binding = 1 )  uniform readonly highp image2D y"})
        EXPECT_NE(generated.code.find(expected), std::string::npos) << expected << "\n" << generated.code;
}

TEST(GlslGeneration, CorpusPassesGlslang)
{
    const std::vector<CorpusShader> corpus = LoadCorpus({QXS_GENERATE_CORPUS_DIR, QXS_GLSL_CORPUS_DIR});
    for (const CorpusShader& shader : corpus) {
        for (const auto& [api, profile] : {std::pair{0, GlslProfile::Desktop450}, std::pair{1, GlslProfile::Es320}}) {
            const Generated generated = GenerateGlsl(shader.source, shader.stage, api);
            ASSERT_TRUE(generated.ok) << shader.file << "\n" << generated.log;
            const GlslVerdict verdict = JudgeGlsl(shader.stage, generated.code, profile);
            EXPECT_TRUE(verdict.accepted) << shader.file << " api " << api << "\n" << verdict.log << "\n" << generated.code;
        }
    }
    EXPECT_GE(corpus.size(), 9u);
}
