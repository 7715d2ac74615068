// The downsample chain on the recording back end.
#include <gtest/gtest.h>

#include <stdexcept>

#include "recording_fixture.h"
#include "scene5/mip_generator.h"

namespace VTRL {
namespace {

using ngl::Slot;

// Supplies texture chains that the tracker knows, and the viewport texts expected of a generator's
// jobs.
class MipGeneratorTest : public testing::BlurRecordingTest
{
protected:
    // Makes separate textures, each half the size of the one before, rounded down and never below
    // one texel: 960x540 is followed by 480x270, 240x135 and 120x67.
    std::vector<uint32_t> Chain(uint32_t count, uint32_t width, uint32_t height)
    {
        std::vector<uint32_t> textures;
        for (uint32_t i = 0; i < count; ++i) {
            NGL_texture_descriptor descriptor;
            descriptor.m_name = "level" + std::to_string(i);
            descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
            descriptor.m_is_renderable = true;
            descriptor.m_width = std::max(1u, width >> i);
            descriptor.m_height = std::max(1u, height >> i);
            uint32_t id = 0;
            ::GenTexture(id, descriptor, nullptr);
            // The tracker has to know the texture, because the barriers that Render records follow
            // from its tracked state.
            Transitions::Get().RegisterTexture(id, descriptor);
            textures.push_back(id);
        }
        // Drops the texture creation calls, so a test sees only what the generator itself records.
        backend->ClearCalls();
        return textures;
    }

    // Pairs sizes[j] with the chain's job j. The job index is not checked, so sizes must not be
    // longer than Jobs().
    std::vector<std::string> Viewports(const std::vector<std::string>& sizes, const MipGenerator& chain) const
    {
        std::vector<std::string> texts;
        for (size_t j = 0; j < sizes.size(); ++j) {
            texts.push_back("ViewportScissor(" + std::to_string(chain.Jobs()[j]) + ", [0, 0, " + sizes[j] +
                            "], [0, 0, " + sizes[j] + "])");
        }
        return texts;
    }
};

TEST_F(MipGeneratorTest, OneJobPerHalvedTextureWithItsViewport)
{
    MipGenerator chain;
    // The first texture is only read, so four textures need three jobs.
    chain.Init("bloom", &shapes, Chain(4, 960, 540), 960, 540);
    ASSERT_EQ(chain.Jobs().size(), 3u);
    const std::vector<std::string> jobs = TextsOf(Slot::GenJob);
    ASSERT_EQ(jobs.size(), 3u);
    // Job names count from 1 because job i writes texture i + 1. Finding the text at position 0
    // tests it as a prefix, which leaves the rest of the call open.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(jobs[i].rfind("GenJob(bloom::gen_mips_" + std::to_string(i + 1) + ", 0, 1, 1)", 0), 0u) << jobs[i];
    EXPECT_EQ(TextsOf(Slot::ViewportScissor), Viewports({"480, 270", "240, 135", "120, 67"}, chain));
    std::vector<std::string> depth_states;
    for (uint32_t job : chain.Jobs())
        depth_states.push_back("DepthState(" + std::to_string(job) + ", 0, 0)");
    EXPECT_EQ(TextsOf(Slot::DepthState), depth_states);
    EXPECT_EQ(Define(chain.Shader(), "LOD_MODE"), "0");
    EXPECT_EQ(DescriptorOf(chain.Shader()).StageFile(NGL_FRAGMENT_SHADER), "downsample.frag");

    backend->ClearCalls();
    chain.Resize(800, 600);
    EXPECT_EQ(TextsOf(Slot::ViewportScissor), Viewports({"400, 300", "200, 150", "100, 75"}, chain));
    // Resize moves the viewports alone; the textures were made by the caller and stay as they are.
    EXPECT_TRUE(CallsOf(Slot::ResizeTexture).empty());
}

TEST_F(MipGeneratorTest, SizesNeverDropBelowOneAndASingleTextureHasNoJob)
{
    MipGenerator small;
    small.Init("tiny", &shapes, Chain(4, 2, 2), 2, 2);
    // Halving 2 gives 1, and the later levels are held there instead of reaching a viewport of
    // size 0.
    EXPECT_EQ(TextsOf(Slot::ViewportScissor), Viewports({"1, 1", "1, 1", "1, 1"}, small));

    MipGenerator single;
    backend->ClearCalls();
    single.Init("single", &shapes, Chain(1, 8, 8), 8, 8);
    EXPECT_TRUE(single.Jobs().empty());
    EXPECT_TRUE(CallsOf(Slot::GenJob).empty());
    // Without jobs even index 0 is out of range.
    EXPECT_THROW(single.Render(0, 0), std::out_of_range);
}

TEST_F(MipGeneratorTest, RenderReadsTextureIndexAndWritesTheNext)
{
    const std::vector<uint32_t> textures = Chain(3, 64, 64);
    MipGenerator chain;
    chain.Init("bloom", &shapes, textures, 64, 64);
    backend->ClearCalls();
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(chain.Render(4, i), chain.Jobs()[i]);

    // Texture 1 is written by the first step and read by the second.
    const auto barriers = CallsOf(Slot::Barrier);
    ASSERT_EQ(barriers.size(), 2u);
    // One barrier per step is enough, since the texture being written is already tracked as a
    // colour attachment.
    ASSERT_EQ(barriers[0].texture_barriers.size(), 1u);
    EXPECT_EQ(barriers[0].texture_barriers[0].m_texture, static_cast<int32_t>(textures[0]));
    EXPECT_EQ(barriers[0].texture_barriers[0].m_new_state, NGL_SHADER_RESOURCE);
    ASSERT_EQ(barriers[1].texture_barriers.size(), 1u);
    EXPECT_EQ(barriers[1].texture_barriers[0].m_texture, static_cast<int32_t>(textures[1]));
    EXPECT_EQ(barriers[1].texture_barriers[0].m_new_state, NGL_SHADER_RESOURCE);
    EXPECT_EQ(Transitions::Get().GetTextureState(textures[2]), NGL_COLOR_ATTACHMENT);
    EXPECT_EQ(CallsOf(Slot::Begin).size(), 2u);
    EXPECT_EQ(CallsOf(Slot::End).size(), 2u);
    // The text stops at the vertex buffer list, so the check covers the second job and the shared
    // shader but not the buffers.
    EXPECT_EQ(TextsOf(Slot::Draw).at(1).rfind("Draw(" + std::to_string(chain.Jobs()[1]) + ", 2, " +
                                                  std::to_string(chain.Shader()) + ", 1, [",
                                              0),
              0u);
    // Three textures give steps 0 and 1; index 2 has no next texture to write.
    EXPECT_THROW(chain.Render(0, 2), std::out_of_range);
    ExpectShadersCompiled();
}

TEST_F(MipGeneratorTest, DestructionDropsThePipelines)
{
    {
        MipGenerator chain;
        chain.Init("bloom", &shapes, Chain(3, 16, 16), 16, 16);
        // Clearing here means the calls counted after the scope come from the destructor alone,
        // one for each of the two jobs.
        backend->ClearCalls();
    }
    EXPECT_EQ(CallsOf(Slot::DeleteRenderers).size(), 2u);
}

}  // namespace
}  // namespace VTRL
