// Both bloom variants on the recording back end: sizes, kernels, the wiring of the ring blurs,
// the bright pass's shader and barriers, and the recorded frame.
#include <gtest/gtest.h>

#include <array>

#include "recording_fixture.h"
#include "scene5/bloom.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/mip_generator.h"
#include "scene5/separable_blur.h"

namespace VTRL {
namespace {

using ngl::Slot;
using Size = std::array<uint32_t, 3>;

// Gives each test a 1920x1080 lighting texture and an exposure buffer, both registered with the
// state tracker so that the bright pass can record barriers for them. Tests then read the recorded
// calls as text or as structured barriers.
class BloomTest : public testing::BlurRecordingTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the calls below go through the recording back
        // end.
        BlurRecordingTest::SetUp();
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "lighting";
        descriptor.m_format = NGL_R16_G16_B16_A16_FLOAT;
        descriptor.m_is_renderable = true;
        descriptor.m_width = 1920;
        descriptor.m_height = 1080;
        ::GenTexture(lighting, descriptor, nullptr);
        // The tracker needs to know the texture before a pass asks it for a transition.
        Transitions::Get().RegisterTexture(lighting, descriptor);

        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"hdr_exposure", NGL_R32_G32_B32_A32_FLOAT, 0}};
        layout.m_stride = 16;
        // Tests put this buffer into the compute unordered-access state, so it is declared for
        // that use.
        layout.m_unordered_access = true;
        ::GenVertexBuffer(hdr.exposure_buffer, layout, 1, nullptr);
        Transitions::Get().RegisterBuffer(hdr.exposure_buffer, layout);
        hdr.abcd = QXC::Vector4(0.22f, 0.3f, 0.1f, 0.2f);
        hdr.efw_tau = QXC::Vector4(0.01f, 0.3f, 11.2f, 1.0f);
        // Dropping the set-up calls lets a test count from zero; otherwise the lighting texture
        // would appear among the textures a bloom creates.
        backend->ClearCalls();
    }

    // The barrier calls recorded before the draw of the job.
    std::vector<ngl::testing::RecordedCall> BarriersBeforeDraw(uint32_t job) const
    {
        // Collects barriers in recorded order and stops at the first draw of the job. If that draw
        // is missing, the result holds all recorded barriers, so a caller should also know that
        // the draw took place.
        std::vector<ngl::testing::RecordedCall> barriers;
        for (const auto& call : backend->Calls()) {
            if (call.slot == Slot::Barrier)
                barriers.push_back(call);
            // The comma after the id makes the match exact: looking for job 1 does not stop at a
            // draw of job 12.
            if (call.slot == Slot::Draw && call.text.rfind("Draw(" + std::to_string(job) + ",", 0) == 0)
                break;
        }
        return barriers;
    }

    uint32_t lighting = 0;
    // Blooms receive the address of this object, so a test can change the exposure mode after
    // initialisation and see it take effect at the next bright pass.
    BloomToneMapping hdr;
};

// Follows the full variant from creation through two resizes. Level sizes, texture names, blur
// wiring and shader cache keys are checked first, then the kernel, textures and viewports after
// the change to 720 lines.
TEST_F(BloomTest, FullBloomAt1080LinesHasFourHalvedLevelsAndKernelNine)
{
    Bloom bloom(BloomVariant::kFull);
    EXPECT_EQ(bloom.ColorCorrection().w, 1.0f);
    EXPECT_EQ(bloom.ColorCorrection().x, 0.0f);
    // The size passed in is already half of 1920x1080, so level 0 is 960x540 and later levels
    // halve from there.
    bloom.InitFull(&shapes, &hdr, 1920 >> 1, 1080 >> 1, 4, 9, NGL_R8_G8_B8_A8_UNORM);
    EXPECT_EQ(bloom.GetLevelCount(), 4u);
    EXPECT_EQ(bloom.GetLevelSize(0), (Size{960, 540, 1}));
    EXPECT_EQ(bloom.GetLevelSize(1), (Size{480, 270, 1}));
    EXPECT_EQ(bloom.GetLevelSize(2), (Size{240, 135, 1}));
    // Halving rounds down: 540 >> 3 is 67, not 67.5.
    EXPECT_EQ(bloom.GetLevelSize(3), (Size{120, 67, 1}));
    EXPECT_EQ(bloom.GetKernelSize(), 9u);

    const std::vector<std::string> textures = TextsOf(Slot::GenTexture);
    // Four bright textures come first, followed by two targets for each of the four level blurs.
    ASSERT_EQ(textures.size(), 4u + 8u);
    EXPECT_EQ(textures[0].rfind("GenTexture(0, bright_texture_0, 0, 10, 960x540x1, 1, 1, true, null)", 0), 0u)
        << textures[0];
    EXPECT_EQ(textures[3].rfind("GenTexture(0, bright_texture_3, 0, 10, 120x67x1, 1, 1, true, null)", 0), 0u)
        << textures[3];
    // Every level blur is named "bloom"; its textures differ by id only.
    for (size_t i = 4; i < textures.size(); i += 2) {
        EXPECT_NE(textures[i].find(", bloom::blur_v, "), std::string::npos) << textures[i];
        EXPECT_NE(textures[i + 1].find(", bloom::blur_h, "), std::string::npos) << textures[i + 1];
    }
    EXPECT_EQ(TextsOf(Slot::GenJob).at(0).rfind("GenJob(bloom::bright pass, 0, 1, 1)", 0), 0u);
    // The chain works on the bright textures themselves, so both lists must hold the same ids in
    // the same order.
    EXPECT_EQ(bloom.Chain().Textures(), bloom.BrightTextures());
    for (uint32_t i = 0; i < 4; ++i) {
        FragmentBlur& blur = bloom.LevelBlur(i);
        EXPECT_EQ(blur.VerticalPass().KernelSize(), 9u);
        // Three channels are blurred while the target format has four components, hence float3
        // beside float4.
        EXPECT_EQ(blur.VerticalPass().BlurType(), "float3");
        EXPECT_EQ(blur.VerticalPass().TextureType(), "float4");
        EXPECT_EQ(bloom.GetLevelBlurOutput(i), blur.GetOutputTexture());
        // The address getters must point at the current ids, so the pointed-to values are compared
        // with the plain getters.
        EXPECT_EQ(*bloom.GetLevelBlurOutputAddress(i), blur.GetOutputTexture());
        EXPECT_EQ(*bloom.GetBrightTextureAddress(i), bloom.BrightTextures()[i]);
    }
    // A single-level blur bakes its offsets for the size along its axis. Level 3 is 120x67, so the
    // horizontal key holds 120 and the vertical key 67.
    EXPECT_EQ(bloom.LevelBlur(3).HorizontalPass().ShaderCache().count({9u, 120u}), 1u);
    EXPECT_EQ(bloom.LevelBlur(3).VerticalPass().ShaderCache().count({9u, 67u}), 1u);

    // The same height keeps kernel 9; 720 lines give 720 * 9 / 1080 = 6.
    bloom.ResizeFull(1080 * 9 / 1080, 1920 >> 1, 1080 >> 1);
    EXPECT_EQ(bloom.LevelBlur(0).VerticalPass().KernelSize(), 9u);
    // Cleared so that the counts below cover the second resize alone.
    backend->ClearCalls();
    bloom.ResizeFull(720 * 9 / 1080, 1280 >> 1, 720 >> 1);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(bloom.LevelBlur(i).HorizontalPass().KernelSize(), 6u);
    // 640x360 shifted by 3 gives 80x45.
    EXPECT_EQ(bloom.GetLevelSize(3), (Size{80, 45, 1}));
    const std::vector<std::string> resized = TextsOf(Slot::ResizeTexture);
    // Four calls resize one bright texture each, and four more resize the two targets of a level
    // blur together, which makes 8 calls for 12 textures.
    ASSERT_EQ(resized.size(), 8u);
    EXPECT_EQ(resized[0], "ResizeTexture([" + std::to_string(bloom.BrightTextures()[0]) + "], [640, 360, 1]) = true");
    const std::vector<std::string> viewports = TextsOf(Slot::ViewportScissor);
    EXPECT_NE(
        std::find(viewports.begin(), viewports.end(),
                  "ViewportScissor(" + std::to_string(bloom.BrightJob()) + ", [0, 0, 640, 360], [0, 0, 640, 360])"),
        viewports.end());
    // Chain job 2 writes level 3, so its viewport must be 80x45 rather than the size of level 2.
    EXPECT_NE(
        std::find(viewports.begin(), viewports.end(),
                  "ViewportScissor(" + std::to_string(bloom.Chain().Jobs()[2]) + ", [0, 0, 80, 45], [0, 0, 80, 45])"),
        viewports.end());
}

// A requested kernel of 1 must come out as 3. The blur's own lower limit is 2, so a result of 3
// shows that the bloom raised the value before passing it on.
TEST_F(BloomTest, FullBloomKernelIsAtLeastThree)
{
    Bloom bloom(BloomVariant::kFull);
    bloom.InitFull(&shapes, &hdr, 64, 32, 4, 1, NGL_R8_G8_B8_A8_UNORM);
    EXPECT_EQ(bloom.GetKernelSize(), 3u);
    EXPECT_EQ(bloom.LevelBlur(0).VerticalPass().KernelSize(), 3u);
}

// Checks the sizes of the down and up blurs, which textures the up blurs read, the two bright
// shaders and a resize to a quarter of 1280x720.
TEST_F(BloomTest, MobileBloomAt1080LinesWiresTheRingBlurs)
{
    Bloom bloom(BloomVariant::kMobile);
    // A quarter of 1920x1080 is 480x270 for level 0. The arguments 15 and 8 show up below as 15
    // tap offsets in a down blur and 16, twice 8, in an up blur.
    bloom.InitMobile(&shapes, &hdr, static_cast<uint32_t>(1920 * 0.25f), static_cast<uint32_t>(1080 * 0.25f), 5, 15, 8,
                     NGL_R8_G8_B8_A8_UNORM);
    EXPECT_EQ(bloom.GetLevelSize(0), (Size{480, 270, 1}));
    // Ring blurs are numbered from 1, so index 0 yields a null pointer and texture id 0.
    EXPECT_EQ(bloom.DownBlur(0), nullptr);
    EXPECT_EQ(bloom.UpBlur(0), nullptr);
    EXPECT_EQ(bloom.GetUpBlurOutput(0), 0u);
    // Down blur i has the size of level i, rounding down: 270, 135, 67, 33, 16 lines. Up blur i
    // has the size of level 4 - i, so up 1 is 60x33 and up 4 is back at 480x270.
    const Size down_sizes[] = {{0, 0, 0}, {240, 135, 1}, {120, 67, 1}, {60, 33, 1}, {30, 16, 1}};
    const Size up_sizes[] = {{0, 0, 0}, {60, 33, 1}, {120, 67, 1}, {240, 135, 1}, {480, 270, 1}};
    for (uint32_t i = 1; i < 5; ++i) {
        const BloomDownsampleBlur& down = *bloom.DownBlur(i);
        const BloomUpsampleBlur& up = *bloom.UpBlur(i);
        // The size is recovered from its stored reciprocal. Adding 0.5 before the cast rounds to
        // nearest, since 1 / (1 / 67) may fall just below 67 and would be cut to 66.
        EXPECT_EQ((Size{static_cast<uint32_t>(1.0f / down.InverseSizes()[0].x + 0.5f),
                        static_cast<uint32_t>(1.0f / down.InverseSizes()[0].y + 0.5f), 1}),
                  down_sizes[i])
            << i;
        EXPECT_EQ((Size{static_cast<uint32_t>(1.0f / up.InverseSizes()[0].x + 0.5f),
                        static_cast<uint32_t>(1.0f / up.InverseSizes()[0].y + 0.5f), 1}),
                  up_sizes[i])
            << i;
        EXPECT_EQ(down.TapOffsets().size(), 15u);
        EXPECT_EQ(up.TapOffsets().size(), 16u);
        // The bloom's output getters must agree with the up blur they forward to.
        EXPECT_EQ(bloom.GetUpBlurOutput(i), up.GetOutput());
        EXPECT_EQ(*bloom.GetUpBlurOutputAddress(i), up.GetOutput());
    }
    // Up blurs read down-blur outputs and bright texture 0 only.
    EXPECT_EQ(bloom.UpBlur(1)->InputA(), bloom.DownBlur(4)->GetOutput());
    EXPECT_EQ(bloom.UpBlur(1)->InputB(), bloom.DownBlur(3)->GetOutput());
    EXPECT_EQ(bloom.UpBlur(3)->InputA(), bloom.DownBlur(2)->GetOutput());
    EXPECT_EQ(bloom.UpBlur(3)->InputB(), bloom.DownBlur(1)->GetOutput());
    // Up blur i reads down blur 5 - i as input A and down blur 4 - i as input B. For i = 4 there
    // is no down blur 0, so bright texture 0 takes that place.
    EXPECT_EQ(bloom.UpBlur(4)->InputA(), bloom.DownBlur(1)->GetOutput());
    EXPECT_EQ(bloom.UpBlur(4)->InputB(), bloom.BrightTextures()[0]);
    EXPECT_EQ(Define(bloom.BrightShaderAuto(), "MAX_KS"), "64");
    EXPECT_EQ(Define(bloom.BrightShaderManual(), "EXPOSURE_MANUAL"), "1");
    EXPECT_EQ(DescriptorOf(bloom.BrightShaderManual()).StageFile(NGL_FRAGMENT_SHADER), "bright_pass_mobile.frag");
    EXPECT_EQ(DescriptorOf(bloom.BrightShaderAuto()).HeaderFiles(), std::vector<std::string>{"tonemapper.h"});

    backend->ClearCalls();
    bloom.ResizeMobile(1, 1280 / 4, 720 / 4);
    // 1280 / 4 by 720 / 4 gives a new level 0 of 320x180.
    EXPECT_EQ(bloom.GetLevelSize(0), (Size{320, 180, 1}));
    // Down 4 is 320 >> 4 = 20 wide. Up 1 has the size of level 3, so it is 320 >> 3 = 40 wide, and
    // up 4 has the full 180 lines.
    EXPECT_FLOAT_EQ(bloom.DownBlur(4)->InverseSizes()[0].x, 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(bloom.UpBlur(1)->InverseSizes()[0].x, 1.0f / 40.0f);
    EXPECT_FLOAT_EQ(bloom.UpBlur(4)->InverseSizes()[0].y, 1.0f / 180.0f);
    // Five bright textures, four down and four up outputs.
    EXPECT_EQ(CallsOf(Slot::ResizeTexture).size(), 13u);
}

// Runs both variants through modes 0 to 3: mode 0 must draw with the manual shader and the other
// three with the automatic one.
TEST_F(BloomTest, ExposureModeSelectsTheShaderAndTheExposureValue)
{
    for (BloomVariant variant : {BloomVariant::kFull, BloomVariant::kMobile}) {
        Bloom bloom(variant);
        if (variant == BloomVariant::kFull)
            bloom.InitFull(&shapes, &hdr, 64, 32, 4, 9, NGL_R8_G8_B8_A8_UNORM);
        else
            bloom.InitMobile(&shapes, &hdr, 32, 16, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);
        for (int32_t mode : {0, 1, 2, 3}) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            // The mode is set after initialisation, so the shader has to be chosen when the pass
            // is rendered, not when the bloom is set up.
            hdr.exposure_mode = mode;
            backend->ClearCalls();
            EXPECT_EQ(bloom.RenderBrightPass(0, lighting), bloom.BrightJob());
            const uint32_t expected = mode == 0 ? bloom.BrightShaderManual() : bloom.BrightShaderAuto();
            // The recorded text is compared from its start through the shader id; the closing
            // comma keeps a longer id with the same first digits from matching.
            EXPECT_EQ(TextsOf(Slot::Draw).at(0).rfind("Draw(" + std::to_string(bloom.BrightJob()) + ", 2, " +
                                                          std::to_string(expected) + ",",
                                                      0),
                      0u);
            // The bright pass ends its own job, and does so once.
            EXPECT_EQ(CallsOf(Slot::End).size(), 1u);
            // The first draw of each shader builds its renderer.
            if (mode <= 1)
                ExpectShadersCompiled();
        }
    }
}

// Checks the resource states around the bright pass. An automatic mode must bring the exposure
// buffer from compute writing to shader reading before the draw, while manual mode must not touch
// it.
TEST_F(BloomTest, BothBrightPassesMoveTheExposureBufferToFragmentReading)
{
    for (BloomVariant variant : {BloomVariant::kFull, BloomVariant::kMobile}) {
        SCOPED_TRACE(variant == BloomVariant::kFull ? "full" : "mobile");
        // The exposure pass leaves the buffer written by compute shaders.
        Transitions::Get().TransitionBuffer(hdr.exposure_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS).Flush(0);
        Bloom bloom(variant);
        if (variant == BloomVariant::kFull)
            bloom.InitFull(&shapes, &hdr, 64, 32, 4, 9, NGL_R8_G8_B8_A8_UNORM);
        else
            bloom.InitMobile(&shapes, &hdr, 32, 16, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);
        // Mode 2 stands for the automatic modes, which read the exposure buffer.
        hdr.exposure_mode = 2;
        backend->ClearCalls();
        bloom.RenderBrightPass(3, lighting);
        const auto barriers = BarriersBeforeDraw(bloom.BrightJob());
        // One call is expected because the buffer and the texture transition are flushed together;
        // two separate flushes would fail here.
        ASSERT_EQ(barriers.size(), 1u);
        // The 3 is the command buffer handed to RenderBrightPass, so the barrier must be recorded
        // into the same one.
        EXPECT_EQ(barriers[0].text.rfind("Barrier(3", 0), 0u) << barriers[0].text;
        ASSERT_EQ(barriers[0].buffer_barriers.size(), 1u);
        EXPECT_EQ(barriers[0].buffer_barriers[0].m_buffer, static_cast<int32_t>(hdr.exposure_buffer));
        // The old state has to match what the flush at the top of the loop left behind, or the
        // barrier would not wait for the compute write.
        EXPECT_EQ(barriers[0].buffer_barriers[0].m_old_state, NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
        EXPECT_EQ(barriers[0].buffer_barriers[0].m_new_state, NGL_SHADER_RESOURCE);
        ASSERT_EQ(barriers[0].texture_barriers.size(), 1u);
        EXPECT_EQ(barriers[0].texture_barriers[0].m_texture, static_cast<int32_t>(lighting));
        EXPECT_EQ(Transitions::Get().GetBufferState(hdr.exposure_buffer), NGL_SHADER_RESOURCE);
        // The pass left the lighting texture readable. Returning it to a colour attachment gives
        // the next bright pass a texture transition to record again.
        Transitions::Get().TransitionTexture(lighting, NGL_COLOR_ATTACHMENT).Flush(0);

        // In manual mode the buffer is left alone.
        Transitions::Get().TransitionBuffer(hdr.exposure_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS).Flush(0);
        hdr.exposure_mode = 0;
        backend->ClearCalls();
        bloom.RenderBrightPass(3, lighting);
        // The tracker still reports the state set just before, which shows that manual mode asked
        // for no transition of the buffer.
        EXPECT_EQ(Transitions::Get().GetBufferState(hdr.exposure_buffer), NGL_COMPUTE_SHADER_UNORDERED_ACCESS);
        Transitions::Get().TransitionTexture(lighting, NGL_COLOR_ATTACHMENT).Flush(0);
    }
}

// Records a complete frame of the full variant and compares the returned jobs with the expected
// order: bright pass, chain, vertical blurs, horizontal blurs.
TEST_F(BloomTest, FullFrameRecordsChainThenVerticalThenHorizontalBlurs)
{
    Bloom bloom(BloomVariant::kFull);
    bloom.InitFull(&shapes, &hdr, 96, 64, 4, 9, NGL_R8_G8_B8_A8_UNORM);
    bloom.SetColorCorrection(QXC::Vector4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(bloom.ColorCorrection().x, 1.0f);
    backend->ClearCalls();
    std::vector<uint32_t> jobs;
    jobs.push_back(bloom.RenderBrightPass(0, lighting));
    // Step i writes level i + 1, so four levels need three steps; a fourth would go past the end
    // of the chain.
    for (uint32_t i = 0; i + 1 < bloom.GetLevelCount(); ++i)
        jobs.push_back(bloom.RenderChainStep(0, i));
    for (uint32_t i = 0; i < bloom.GetLevelCount(); ++i)
        jobs.push_back(bloom.RenderLevelBlurVertical(0, i));
    for (uint32_t i = 0; i < bloom.GetLevelCount(); ++i)
        jobs.push_back(bloom.RenderLevelBlurHorizontal(0, i));
    // The expected order is built from the jobs the parts expose, so the comparison also shows
    // that each render call returns the job it drew.
    std::vector<uint32_t> expected = {bloom.BrightJob()};
    for (uint32_t job : bloom.Chain().Jobs())
        expected.push_back(job);
    for (uint32_t i = 0; i < 4; ++i)
        expected.push_back(bloom.LevelBlur(i).VerticalPass().GetJob(0));
    for (uint32_t i = 0; i < 4; ++i)
        expected.push_back(bloom.LevelBlur(i).GetHorizontalJob(0));
    EXPECT_EQ(jobs, expected);
    // One bright pass, three chain steps and two passes for each of four levels make 12 draws,
    // each with its own end.
    EXPECT_EQ(CallsOf(Slot::Draw).size(), 12u);
    EXPECT_EQ(CallsOf(Slot::End).size(), 12u);
    // The full variant has no down blurs, so asking for one throws instead of drawing nothing.
    EXPECT_THROW(bloom.RenderDown(0, 1), std::out_of_range);
    ExpectShadersCompiled();

    backend->ClearCalls();
    bloom.DeleteRenderers();
    // Counts one bright job, three chain jobs and eight blur jobs.
    EXPECT_EQ(CallsOf(Slot::DeleteRenderers).size(), 1u + 3u + 8u);
}

// Records a complete frame of the mobile variant, where four down blurs and then four up blurs
// follow the bright pass.
TEST_F(BloomTest, MobileFrameRecordsDownThenUpBlurs)
{
    Bloom bloom(BloomVariant::kMobile);
    bloom.InitMobile(&shapes, &hdr, 96, 64, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);
    backend->ClearCalls();
    std::vector<uint32_t> jobs{bloom.RenderBrightPass(0, lighting)};
    // Both loops start at 1, because index 0 has no ring blur.
    for (uint32_t i = 1; i < bloom.GetLevelCount(); ++i)
        jobs.push_back(bloom.RenderDown(0, i));
    for (uint32_t i = 1; i < bloom.GetLevelCount(); ++i)
        jobs.push_back(bloom.RenderUp(0, i));
    // One bright pass plus four down and four up blurs give nine jobs; the first down and the last
    // up are then checked by position.
    ASSERT_EQ(jobs.size(), 9u);
    EXPECT_EQ(jobs[1], bloom.DownBlur(1)->Jobs()[0]);
    EXPECT_EQ(jobs[8], bloom.UpBlur(4)->Jobs()[0]);
    // Index 0 must be rejected by an exception rather than reach the missing blur, and a chain
    // step beyond the last job must be rejected too.
    EXPECT_THROW(bloom.RenderUp(0, 0), std::out_of_range);
    EXPECT_THROW(bloom.RenderChainStep(0, 9), std::out_of_range);
    ExpectShadersCompiled();

    backend->ClearCalls();
    bloom.DeleteRenderers();
    // Besides the bright job and the eight ring blurs, the chain over five bright textures has
    // four jobs, even though this frame did not render them.
    EXPECT_EQ(CallsOf(Slot::DeleteRenderers).size(), 1u + 4u + 4u + 4u);
}

// With a null pointer for the exposure values there is no mode to read, so the bright pass must
// still draw and must use the manual shader.
TEST_F(BloomTest, WithoutHdrValuesTheManualShaderIsUsed)
{
    Bloom bloom(BloomVariant::kFull);
    bloom.InitFull(&shapes, nullptr, 32, 32, 4, 9, NGL_R8_G8_B8_A8_UNORM);
    backend->ClearCalls();
    bloom.RenderBrightPass(0, lighting);
    EXPECT_EQ(TextsOf(Slot::Draw).at(0).rfind("Draw(" + std::to_string(bloom.BrightJob()) + ", 2, " +
                                                  std::to_string(bloom.BrightShaderManual()) + ",",
                                              0),
              0u);
}

}  // namespace
}  // namespace VTRL
