/*
 * Builds Vulkan pipelines from linked shaders and checks both the verdict and the resources found
 * in the program. Sources go through CompileLinked, whose stage texts and vertex input formats
 * Create hands to one judge shared by the suite; DescribeLayout then turns the program in the
 * verdict into lines that can be compared. A test body runs only if the judge reports itself
 * available. The last test gives the judge mismatched stages directly, to show that it can refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "corpus_files.h"
#include "vulkan_link_helper.h"
#include "vulkan_pipeline_judge.h"

namespace {

// "set.binding kind stages", sorted, for comparing layouts.
std::vector<std::string> DescribeLayout(const VulkanProgram& program)
{
    // Indexed by the numeric value of resource.kind, so the names must stand in the order of the
    // VulkanResourceKind enumerators, and a new kind needs a name here or the index runs past the
    // end.
    static const char* const kKinds[] = {"uniform-block", "sampler", "storage-buffer", "image", "input-attachment"};
    std::vector<std::string> lines;
    for (const VulkanResource& resource : program.resources) {
        std::string stages;
        // The bits are 1 << stage: 1 for vertex (0), 2 for fragment (1), 32 for compute (5). A
        // mask of 3 gives "VF".
        for (const auto& [bit, letter] : {std::pair{1u, 'V'}, std::pair{2u, 'F'}, std::pair{32u, 'C'}}) {
            if (resource.stage_mask & bit)
                stages += letter;
        }
        lines.push_back(std::to_string(resource.set) + "." + std::to_string(resource.binding) + " " +
                        kKinds[static_cast<int>(resource.kind)] + " " + stages);
    }
    // The order is that of text, not of numbers: 0.10 would come before 0.2, and expected lists
    // have to follow it.
    std::sort(lines.begin(), lines.end());
    return lines;
}

class VulkanPipeline : public testing::Test
{
protected:
    static void SetUpTestSuite() { judge = new VulkanPipelineJudge; }
    static void TearDownTestSuite()
    {
        delete judge;
        judge = nullptr;
    }

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can rely on an available
        // judge.
        if (!judge->Unavailable().empty())
            GTEST_SKIP() << judge->Unavailable();
    }

    static VulkanPipelineVerdict Create(const LinkedShader& shader)
    {
        return judge->CreatePipeline(shader.texts, shader.vertex_input_formats);
    }

    static VulkanPipelineJudge* judge;
};

VulkanPipelineJudge* VulkanPipeline::judge = nullptr;

}  // namespace

TEST_F(VulkanPipeline, CorpusPipelinesCreateOnTheDevice)
{
    const std::vector<CorpusShader> corpus = LoadCorpus({QXS_GENERATE_CORPUS_DIR, QXS_GLSL_CORPUS_DIR});
    size_t pipelines = 0;
    for (const CorpusPipeline& pipeline : CorpusPipelines(corpus)) {
        std::vector<std::pair<int32_t, std::string>> sources;
        for (const CorpusShader* shader : pipeline.stages)
            sources.emplace_back(shader->stage, shader->source);
        for (const bool spreadKinds : {false, true}) {
            const LinkedShader linked = CompileLinked(sources, spreadKinds);
            ASSERT_TRUE(linked.ok) << pipeline.name << "\n" << linked.log;
            const VulkanPipelineVerdict verdict = Create(linked);
            EXPECT_TRUE(verdict.created) << pipeline.name << (spreadKinds ? " (kinds spread)" : "") << " on "
                                         << judge->DeviceName() << "\n" << verdict.log << "\n" << linked.texts.back().second;
            ++pipelines;
        }
    }
    // Without a floor an empty corpus would pass the loop unchecked. Every corpus pipeline counts
    // twice, once per spreadKinds value, so 12 means at least six of them.
    EXPECT_GE(pipelines, 12u);
    EXPECT_TRUE(judge->HasValidation()) << "the validation layer is part of the platform";
}

TEST_F(VulkanPipeline, LinkedPairLayoutNumbersVertexFirst)
{
    const LinkedShader linked = CompileLinked(
        {{0, "in float3 position;\nuniform half4 scale;\nuniform sampler2D<float> height;\n"
             "void main() { gl_Position = float4(position * float(scale.x), textureLod(height, position.xy, 0.0).x); }"},
         {1, "out float4 res { color(0) };\nuniform half4 tint;\nuniform sampler2D<float> albedo;\n"
             "void main() { res = texture(albedo, float2(0.5, 0.5)) * float4(tint); }"}},
        false);
    ASSERT_TRUE(linked.ok) << linked.log;
    const VulkanPipelineVerdict verdict = Create(linked);
    EXPECT_TRUE(verdict.created) << verdict.log;
    const std::vector<std::string> expected = {"0.0 uniform-block V", "0.1 sampler V", "0.2 uniform-block F", "0.3 sampler F"};
    EXPECT_EQ(DescribeLayout(verdict.program), expected);
    // Both plain uniforms are half4 and go to uniform blocks, so nothing is left for push
    // constants.
    EXPECT_EQ(verdict.program.push_constant_bytes, 0u);
}

TEST_F(VulkanPipeline, PushConstantsFillOneRangeOverBothStages)
{
    const LinkedShader linked = CompileLinked(
        {{0, "uniform float4 c;\nuniform float4 d;\nuniform float4 e;\n"
             "void main() { gl_Position = c + d + e; }"},
         {1, "out float4 res { color(0) };\nuniform float4 a;\nuniform float4x4 m;\nuniform float b;\n"
             "void main() { res = m * a * b; }"}},
        false);
    ASSERT_TRUE(linked.ok) << linked.log;
    const VulkanPipelineVerdict verdict = Create(linked);
    EXPECT_TRUE(verdict.created) << verdict.log;
    // The fragment's a, m and b take 0 to 84, c starts at the next multiple of 16, 96, and d at
    // 112, so the end is 112 + 16 = 128. The mask 3 below is vertex 1 plus fragment 2.
    EXPECT_EQ(verdict.program.push_constant_bytes, 128u) << "d ends the 128-byte budget at offset 112";
    EXPECT_EQ(verdict.program.push_constant_stage_mask, 3u);
    const std::vector<std::string> expected = {"0.0 uniform-block V"};
    EXPECT_EQ(DescribeLayout(verdict.program), expected) << "e did not fit";
}

TEST_F(VulkanPipeline, ComputeNumbersItsOwnBindings)
{
    const LinkedShader linked = CompileLinked(
        {{5, "uniform half4 scale;\nbuffer float4 particles[] { ssbo };\nimage2D<float> target { writeonly, rgba8 };\n"
             "numthreads(8, 8, 1);\nvoid main() { workgroupMemoryBarrierAll(); "
             "imageStore(target, int2(gl_GlobalInvocationID.xy), particles[gl_LocalInvocationIndex] * float4(scale)); }"}},
        false);
    ASSERT_TRUE(linked.ok) << linked.log;
    const VulkanPipelineVerdict verdict = Create(linked);
    EXPECT_TRUE(verdict.created) << verdict.log;
    const std::vector<std::string> expected = {"0.0 uniform-block C", "0.1 storage-buffer C", "0.2 image C"};
    EXPECT_EQ(DescribeLayout(verdict.program), expected);
}

TEST_F(VulkanPipeline, MismatchedStagesAreRefused)
{
    // The judge must refuse what the device refuses, or the corpus test proves nothing.
    ASSERT_TRUE(judge->HasValidation());
    // Location 0 is written as vec2 and read as vec4. Each stage is valid alone, so the program is
    // accepted and only creating the pipeline can bring out the mismatch.
    const VulkanPipelineVerdict verdict = judge->CreatePipeline(
        {{0, "layout(location = 0) out vec2 a;\nvoid main() { a = vec2(0.0); gl_Position = vec4(0.0); }\n"},
         {1, "layout(location = 0) in vec4 a;\nlayout(location = 0) out vec4 c;\nvoid main() { c = a; }\n"}},
        {});
    EXPECT_TRUE(verdict.program.accepted) << verdict.log;
    EXPECT_FALSE(verdict.created);
    // Naming the location shows that the refusal comes from this mismatch and not from another
    // failure.
    EXPECT_NE(verdict.log.find("location 0"), std::string::npos) << verdict.log;
}
