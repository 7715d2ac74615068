/*
 * Runs the shaders of two corpus folders through the HLSL generator and lets an outside judge
 * compile the result. A file in the refused table must fail with its listed message; the others
 * must compile, and the resources the judge reports are held against the generated text to check
 * that samplers and textures pair up. A second test pins the register numbers with two small
 * sources, shifting each register class by its own offset so that a reported binding shows both
 * class and register.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "hlsl_judge.h"
#include "hlsl_test_support.h"

namespace {

// Joins a texture's name to its sampler's name; the pairing check adds it to find the sampler and
// cuts it off to find the texture.
constexpr const char* kSamplerSuffix = "__qxs_sampler__";

// Every plain uniform of both corpora, spread over the three groups.
const std::vector<NGL_shader_uniform> kCorpusGroups = UniformGroups({
    {"light_positions", 1}, {"light_colors", 1}, {"camera_position", 2}, {"shadow_matrix", 4}, {"mvp", 1},
    {"tints", 2}, {"exposure", 1}, {"view_rotation", 2}, {"world", 1}, {"view_projection", 1}, {"bones", 4},
});

// Corpus stages that use a construct without an HLSL form, with the error they must give.
const std::map<std::string, std::string> kRefusedStages = {
    {"resolve.frag.qxs", "no HLSL form for texture on sampler2DArray<half>"},
};

// A directory iterator promises no order, so the paths are sorted to make each run go through the
// stages in the same order.
std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {QXS_GENERATE_CORPUS_DIR, QXS_HLSL_CORPUS_DIR}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The size test has to come first: for a text shorter than the ending, the subtraction would wrap
// and compare would throw.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The naming contract of the Direct3D back ends: every sampler is named after its
// texture, sits on the texture's binding, and compares exactly when declared for shadows.
void ExpectPairedSamplers(const HlslVerdict& verdict, const std::string& code, int& comparisons)
{
    for (const HlslResource& resource : verdict.resources) {
        if (resource.is_image)
            continue;
        if (!resource.is_sampler) {
            // A resource without a sampler of its name passes; only when the pair exists must both
            // sit on the same number.
            const HlslResource* sampler = FindResource(verdict.resources, resource.name + kSamplerSuffix);
            if (sampler) {
                EXPECT_EQ(sampler->binding, resource.binding) << resource.name;
            }
            continue;
        }
        ASSERT_TRUE(EndsWith(resource.name, kSamplerSuffix)) << resource.name;
        // The name first__qxs_sampler__ has 20 characters and the suffix 15, which leaves first.
        const std::string textureName = resource.name.substr(0, resource.name.size() - std::string(kSamplerSuffix).size());
        const HlslResource* texture = FindResource(verdict.resources, textureName);
        ASSERT_NE(texture, nullptr) << resource.name;
        EXPECT_EQ(texture->binding, resource.binding) << resource.name;
        // The text is the source of truth for shadow use. The comparison works both ways, so a
        // plain sampler reported as comparing fails too.
        const bool declaredForShadows = code.find("SamplerComparisonState " + resource.name) != std::string::npos;
        EXPECT_EQ(resource.is_comparison, declaredForShadows) << resource.name;
        comparisons += resource.is_comparison ? 1 : 0;
    }
}

}  // namespace

TEST(HlslCorpus, EveryStageCompilesWithPairedSamplers)
{
    int judged = 0;
    int comparisons = 0;
    for (const auto& path : CorpusFiles()) {
        SCOPED_TRACE(path.filename().string());
        const int32_t stage = StageOfFile(path);
        const Generated generated = GenerateHlsl(ReadFile(path), stage, &kCorpusGroups);
        const auto refused = kRefusedStages.find(path.filename().string());
        if (refused != kRefusedStages.end()) {
            EXPECT_FALSE(generated.ok);
            EXPECT_TRUE(generated.HasMessage(refused->second)) << generated.log;
            // A refused stage has no code to judge and does not count towards the minimum below.
            continue;
        }
        ASSERT_TRUE(generated.ok) << generated.log;
        const HlslVerdict verdict = JudgeHlsl(generated.code, ProfileOf(stage));
        ASSERT_TRUE(verdict.accepted) << verdict.log << "\n" << generated.code;
        ExpectPairedSamplers(verdict, generated.code, comparisons);
        ++judged;
    }
    // With no files the loop would check nothing and still pass, so these minimums make sure that
    // stages and comparison samplers were really seen.
    EXPECT_GE(judged, 6);
    EXPECT_GE(comparisons, 2) << "the corpus samples 2D and cube shadow maps";
}

namespace {

struct RegisterCase
{
    const char* name;
    int32_t stage;
    const char* source;
    std::vector<const char*> declarations;
    std::map<std::string, int> bindings;  // with the offsets below
};

}  // namespace

TEST(HlslCorpus, RegistersFollowTheirClasses)
{
    // Group values 1, 2 and 4 belong to cb0, cb1 and cb2. Nothing is placed in group 2 here, which
    // is why cb1 must not appear in the text.
    const auto groups = UniformGroups({{"tint", 1}, {"scale", 4}});
    // In the first case table takes t1 but has no sampler, so cube gets t2 and s2 and s1 stays
    // free: a sampler follows its texture's number instead of counting by itself.
    const RegisterCase cases[] = {
        {"b by group, one t and s counter", 1,
         "in float2 v_uv;\nout float4 res { color(0) };\nuniform float4 tint;\nuniform sampler2D<float> first;\n"
         "buffer float4 table[] { ssbo, readonly };\nuniform samplerCube<float> cube;\nuniform float4 scale;\n"
         "void main() { res = texture(first, v_uv) + texture(cube, float3(v_uv, 1.0)) + tint * scale + table[0]; }",
         {"cbuffer cb0 : register(b0)", "cbuffer cb2 : register(b2)", "Texture2D first : register(t0);",
          "SamplerState first__qxs_sampler__ : register(s0);", "StructuredBuffer<float4> table : register(t1);",
          "TextureCube cube : register(t2);", "SamplerState cube__qxs_sampler__ : register(s2);"},
         {{"first", 100}, {"first__qxs_sampler__", 200}, {"table", 101}, {"cube", 102}, {"cube__qxs_sampler__", 202},
          {"cb0", 400}, {"cb2", 402}}},
        {"u for read-write buffers and images", 5,
         "buffer float4 counters[] { ssbo };\nbuffer float4 table[] { ssbo, readonly };\n"
         "image2D<float> target { writeonly, rgba8 };\nnumthreads(4, 1, 1);\n"
         "void main() { counters[gl_LocalInvocationIndex] = table[0]; "
         "imageStore(target, int2(gl_GlobalInvocationID.xy), table[1]); }",
         {"RWStructuredBuffer<float4> counters : register(u0);", "StructuredBuffer<float4> table : register(t0);",
          "RWTexture2D<unorm float4> target : register(u1);"},
         {{"counters", 300}, {"table", 100}, {"target", 301}}},
    };
    for (const RegisterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Generated generated = GenerateHlsl(c.source, c.stage, &groups);
        ASSERT_TRUE(generated.ok) << generated.log;
        for (const char* declaration : c.declarations)
            EXPECT_NE(generated.code.find(declaration), std::string::npos) << declaration << "\n" << generated.code;
        EXPECT_EQ(generated.code.find("cb1"), std::string::npos);

        // Distinct offsets per class show which register each resource really took.
        const HlslVerdict verdict = JudgeHlsl(generated.code, ProfileOf(c.stage), {400, 100, 200, 300});
        ASSERT_TRUE(verdict.accepted) << verdict.log << "\n" << generated.code;
        // The offsets are 400 for b, 100 for t, 200 for s and 300 for u, so cube at t2 is expected
        // as 102 and its sampler at s2 as 202.
        for (const auto& [name, binding] : c.bindings) {
            const HlslResource* resource = FindResource(verdict.resources, name);
            if (!resource)
                resource = FindResource(verdict.blocks, name);
            ASSERT_NE(resource, nullptr) << name;
            EXPECT_EQ(resource->binding, binding) << name;
        }
    }
}
