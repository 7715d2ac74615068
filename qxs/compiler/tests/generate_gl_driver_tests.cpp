/*
 * Hands generated GLSL to a real OpenGL driver to see whether it compiles and links. The fixture
 * shares one judge among its tests, the corpus test feeds it complete pipelines, and a second test
 * proves that the judge can also say no.
 */
#include <gtest/gtest.h>

#include "corpus_files.h"
#include "generate_helper.h"
#include "gl_driver_judge.h"

namespace {

class GlDriver : public testing::Test
{
protected:
    static void SetUpTestSuite() { judge = new GlDriverJudge; }
    static void TearDownTestSuite()
    {
        delete judge;
        judge = nullptr;
    }

    // A fatal failure here keeps the test body from running without a usable driver.
    void SetUp() override { ASSERT_EQ(judge->Failure(), "") << "the OpenGL 4.5 software driver is part of the platform"; }

    static GlDriverJudge* judge;
};

GlDriverJudge* GlDriver::judge = nullptr;

// Uses EXPECT because gtest's fatal assertions need a function that returns void. The code is
// returned even after a failed generation.
std::string Generate(const CorpusShader& shader)
{
    const Generated generated = GenerateGlsl(shader.source, shader.stage);
    EXPECT_TRUE(generated.ok) << shader.file << "\n" << generated.log;
    return generated.code;
}

}  // namespace

TEST_F(GlDriver, CorpusPipelinesLinkOnTheDriver)
{
    // The pipelines refer to their shaders by pointer, so the corpus stays in a local variable for
    // the whole loop.
    const std::vector<CorpusShader> corpus = LoadCorpus({QXS_GENERATE_CORPUS_DIR, QXS_GLSL_CORPUS_DIR});
    size_t pairs = 0;
    size_t computes = 0;
    for (const CorpusPipeline& pipeline : CorpusPipelines(corpus)) {
        std::vector<std::pair<int32_t, std::string>> stages;
        for (const CorpusShader* shader : pipeline.stages)
            stages.emplace_back(shader->stage, Generate(*shader));
        // The last stage tells the kind of pipeline: 1 is a fragment shader, which needs its
        // vertex partner, and 5 is a compute shader.
        if (stages.back().first == 1) {
            EXPECT_TRUE(pipeline.IsGraphicsPair()) << pipeline.name << " has no vertex shader of its stem";
            ++pairs;
        }
        computes += stages.back().first == 5 ? 1 : 0;
        const GlslVerdict verdict = judge->CompileAndLink(stages);
        EXPECT_TRUE(verdict.accepted) << pipeline.name << " on " << judge->Renderer() << "\n" << verdict.log << "\n"
                                      << stages.back().second;
    }
    // Lower bounds keep the test from passing on an empty or badly grouped corpus.
    EXPECT_GE(pairs, 3u);
    EXPECT_GE(computes, 2u);
}

TEST_F(GlDriver, MismatchedStagesFailToLink)
{
    // The judge must refuse what the driver refuses, or the corpus test proves nothing.
    const GlslVerdict verdict = judge->CompileAndLink(
        {{0, "out vec2 a;\nvoid main() { a = vec2(0.0); gl_Position = vec4(0.0); }\n"},
         {1, "in vec3 a;\nout vec4 c;\nvoid main() { c = vec4(a, 1.0); }\n"}});
    EXPECT_FALSE(verdict.accepted);
    EXPECT_FALSE(verdict.log.empty());
}
