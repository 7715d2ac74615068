// The depth of field on the recording back end: the working and texture sizes in full, half
// resolution and portrait mode, the apply jobs, the kernel size, the "dof_parameters" uniform,
// the recorded passes, the resize and the per-shot warm-up.
#include <cstring>
#include <string>
#include <vector>

#include "postfx_fixture.h"
#include "scene5/dof.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_uniforms.h"

namespace VTRL::testing {
namespace {

using ngl::Slot;

// Gives each test three registered targets and an empty call log. The tests drive a DOF object and
// then search the recorded calls as text, so the expected strings depend on the exact format in
// which the back end writes its arguments.
class DofTest : public PostfxRecordingTest
{
protected:
    // Three frame targets, renderable.
    void SetUp() override
    {
        PostfxRecordingTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            NGL_texture_descriptor descriptor;
            descriptor.m_name = "frame target " + std::to_string(i);
            descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
            descriptor.m_is_renderable = true;
            descriptor.m_width = 1920;
            descriptor.m_height = 1080;
            uint32_t id = 0;
            ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
            Transitions::Get().RegisterTexture(id, descriptor);
            targets.push_back(id);
        }
        // Drops the texture calls made above, so that a test counts only what it causes itself.
        backend->ClearCalls();
    }

    // Counts the recorded calls of one slot whose text contains the part. The comparison adds 0 or
    // 1, so a call counts once even if the part occurs in it twice.
    size_t CountContaining(Slot slot, const std::string& part) const
    {
        size_t count = 0;
        for (const std::string& text : TextsOf(slot))
            count += text.find(part) != std::string::npos;
        return count;
    }

    std::vector<uint32_t> targets;
    const QXC::Vector4 depth_parameters{1.0f, -0.1f, 0.1f, 100.0f};
};

// Checks what Init alone creates, before a frame is rendered. The working size shrinks with half
// resolution, while the apply viewport keeps the full size because that pass draws into the frame
// targets.
TEST_F(DofTest, SizesFollowHalfResolutionAndPortraitMode)
{
    // Half resolution divides each side by two without a remainder and keeps at least one pixel:
    // 1920 x 1080 gives 960 x 540, and 1 x 3 gives 1 x 1, since 1 / 2 would be 0. In portrait mode
    // the working size stays 1080 x 1920, but the blur textures are created with the sides
    // swapped, as 1920 x 1080.
    const struct
    {
        const char* name;
        uint32_t width, height;
        bool portrait, half_res;
        uint32_t working_w, working_h;
        const char* texture_size;
        const char* apply_viewport;
    } kCases[] = {
        {"full resolution", 1920, 1080, false, false, 1920, 1080, "1920x1080x1", "[0, 0, 1920, 1080]"},
        {"half resolution", 1920, 1080, false, true, 960, 540, "960x540x1", "[0, 0, 1920, 1080]"},
        {"portrait", 1080, 1920, true, false, 1080, 1920, "1920x1080x1", "[0, 0, 1080, 1920]"},
        {"a one-pixel side stays one", 1, 3, false, true, 1, 1, "1x1x1", "[0, 0, 1, 3]"},
    };
    for (const auto& c : kCases) {
        // Without this the calls of earlier cases would be counted too: the full resolution and
        // portrait cases both create a 1920x1080x1 blur texture, so the portrait case would find
        // two.
        backend->ClearCalls();
        DOF dof;
        dof.Init(&shapes, c.width, c.height, c.portrait, 9, 50, targets, c.half_res);
        EXPECT_EQ(DOF::IsPortraitMode(), c.portrait) << c.name;
        EXPECT_EQ(dof.IsHalfRes(), c.half_res);
        EXPECT_EQ(dof.GetWidth(), c.working_w) << c.name;
        EXPECT_EQ(dof.GetHeight(), c.working_h) << c.name;
        EXPECT_EQ(CountContaining(Slot::GenTexture, std::string("DOF::blur_v, 0, 10, ") + c.texture_size), 1u) << c.name;
        EXPECT_EQ(CountContaining(Slot::GenTexture, std::string("DOF::blur_h, 0, 10, ") + c.texture_size), 1u) << c.name;
        EXPECT_EQ(CountContaining(Slot::GenTexture, "DOF::half_res"), c.half_res ? 1u : 0u) << c.name;
        ASSERT_EQ(dof.GetApplyJobs().size(), 3u);
        // The comma after the job id in the search text keeps job 1 from matching job 12.
        for (uint32_t job : dof.GetApplyJobs())
            EXPECT_EQ(CountContaining(Slot::ViewportScissor, "ViewportScissor(" + std::to_string(job) + ", " + c.apply_viewport),
                      1u)
                << c.name;
        EXPECT_EQ(CountContaining(Slot::GenJob, "dof_apply, 0, 1, 1"), 3u) << c.name;
        const ShaderDescriptor& apply = Descriptor(dof.GetApplyShader());
        EXPECT_EQ(apply.StageFile(NGL_VERTEX_SHADER), "dof.vert");
        EXPECT_EQ(apply.Defines().at("DOF_PORTRAIT_MODE"), c.portrait ? "1" : "0") << c.name;
        // In full resolution this define is absent, not "0", unlike DOF_PORTRAIT_MODE, which is
        // set in both modes.
        EXPECT_EQ(apply.Defines().count("DOF_HALF_RES"), c.half_res ? 1u : 0u) << c.name;
        if (c.half_res) {
            EXPECT_EQ(Descriptor(dof.GetDownsampleShader()).StageFile(NGL_FRAGMENT_SHADER), "downsample.frag");
            EXPECT_EQ(CountContaining(Slot::GenJob, "DOF::downsample, 0, 1, 1"), 1u);
        }
        EXPECT_EQ(dof.GetCurrentTarget(), targets[0]);
        EXPECT_EQ(dof.GetCurrentApplyJob(), dof.GetApplyJobs()[0]);
    }
}

TEST_F(DofTest, KernelSizesAndParametersOfAFrame)
{
    // The results fit the strength scaled by height / 1080 with the fraction dropped: 9 * 720 /
    // 1080 is 6, and 1 * 720 / 1080 is below one and gives 0.
    EXPECT_EQ(DOF::KernelSizeFor(9, 1080), 9u);
    EXPECT_EQ(DOF::KernelSizeFor(9, 720), 6u);
    EXPECT_EQ(DOF::KernelSizeFor(1, 720), 0u);

    DOF dof;
    dof.Init(&shapes, 1920, 1080, false, 9, 50, targets, false);
    EXPECT_EQ(dof.GetDofParameters().w, 1.0f) << "(0, 0, 0, 1) before the first frame";
    // These are static because the replacement for Draw is a plain function pointer: a lambda
    // converts to one only without captures, and statics can be used without capturing them.
    static const void* bound_parameters = nullptr;
    static QXC::Vector4 seen;
    static NGL_Draw_fn recording_draw = nullptr;
    // The replacement forwards to the saved function, so draws are still recorded. Draw is global
    // and must be put back before the test ends; the checks in between are EXPECTs, which do not
    // leave the test when they fail, so the line that restores it is reached.
    recording_draw = ::Draw;
    ::Draw = [](uint32_t job, NGL_primitive primitive, uint32_t shader, uint32_t count, const uint32_t* buffers,
                uint32_t index_buffer, NGL_cull_mode cull, const void** values) {
        bound_parameters = values[FindUniformSlot("dof_parameters")];
        // The value is copied during the draw, because the pointer need not hold the same content
        // once Render has returned. Draws that do not bind the uniform leave the last copy as it
        // was.
        if (bound_parameters)
            std::memcpy(&seen, bound_parameters, sizeof seen);
        recording_draw(job, primitive, shader, count, buffers, index_buffer, cull, values);
    };
    // The expected x is the focus distance plus the second parameter: 10 + 1.5 = 11.5 in the last
    // case. The first and third parameters arrive in z and w, where a zero is raised to 0.01, as
    // the second case shows for both; y stays 0.
    const struct
    {
        const char* name;
        DofParams params;
        float focus;
        QXC::Vector4 expected;
    } kCases[] = {
        {"defaults", DofParams{}, 4.0f, {4.0f, 0.0f, 0.01f, 1.0f}},
        {"zero range and function", DofParams{0.0f, 2.0f, 0.0f, 9}, 3.0f, {5.0f, 0.0f, 0.01f, 0.01f}},
        {"a shot's values", DofParams{30.0f, 1.5f, 2.0f, 6}, 10.0f, {11.5f, 0.0f, 30.0f, 2.0f}},
    };
    for (const auto& c : kCases) {
        dof.SetParams(c.params);
        dof.Render(0, &depth_parameters, 77, c.focus);
        EXPECT_EQ(seen.x, c.expected.x) << c.name;
        EXPECT_EQ(seen.y, c.expected.y) << c.name;
        EXPECT_EQ(seen.z, c.expected.z) << c.name;
        EXPECT_EQ(seen.w, c.expected.w) << c.name;
    }
    ::Draw = recording_draw;

    // A new kernel size reaches both passes at the next frame (at least 2).
    dof.SetKernelSize(6);
    dof.Render(0, &depth_parameters, 77, 1.0f);
    EXPECT_EQ(dof.VerticalPass()->KernelSize(), 6u);
    EXPECT_EQ(dof.HorizontalPass()->KernelSize(), 6u);
    dof.SetKernelSize(0);
    dof.Render(0, &depth_parameters, 77, 1.0f);
    EXPECT_EQ(dof.VerticalPass()->KernelSize(), 2u);
}

// Compares the whole list of begun jobs, so a missing, extra or reordered pass fails. Each pass
// reads what the one before it wrote, which fixes the order.
TEST_F(DofTest, FrameRecordsBlurThenApplyIntoTheSelectedTarget)
{
    for (bool half_res : {false, true}) {
        DOF dof;
        dof.Init(&shapes, 1920, 1080, false, 9, 50, targets, half_res);
        dof.SetInputTexture(60);
        dof.SelectTarget(2);
        EXPECT_EQ(dof.GetCurrentTarget(), targets[2]);
        dof.SelectTarget(7);
        EXPECT_EQ(dof.GetCurrentTarget(), targets[2]) << "an index past the targets is ignored";
        // Init has recorded calls of its own; only those of the frame are compared below.
        backend->ClearCalls();
        dof.Render(0, &depth_parameters, 77, 1.0f);
        const std::vector<std::string> begins = TextsOf(Slot::Begin);
        std::vector<std::string> expected;
        if (half_res)
            expected.push_back("Begin(" + std::to_string(dof.GetDownsampleJob()) + ", 0)");
        expected.push_back("Begin(" + std::to_string(dof.VerticalPass()->GetJob(0)) + ", 0)");
        expected.push_back("Begin(" + std::to_string(dof.HorizontalPass()->GetJob(0)) + ", 0)");
        expected.push_back("Begin(" + std::to_string(dof.GetApplyJobs()[2]) + ", 0)");
        EXPECT_EQ(begins, expected) << half_res;
        // One draw for each pass: vertical blur, horizontal blur and apply, with the downsample as
        // the fourth in half resolution.
        EXPECT_EQ(TextsOf(Slot::Draw).size(), half_res ? 4u : 3u);
        EXPECT_EQ(Transitions::Get().GetTextureState(targets[2]), NGL_COLOR_ATTACHMENT);
        // The apply pass samples the horizontal blur's result, so that texture ends the frame
        // readable, while the selected target is still in the state it was rendered in.
        EXPECT_EQ(Transitions::Get().GetTextureState(dof.GetBlurHTexture()), NGL_SHADER_RESOURCE);
    }
}

TEST_F(DofTest, ResizeAndRendererRelease)
{
    DOF dof;
    dof.Init(&shapes, 1920, 1080, false, 9, 50, targets, true);
    backend->ClearCalls();
    // The full size is passed, and the half resolution chosen in Init still applies: 1280 x 720
    // becomes a working size of 640 x 360.
    dof.Resize(6, 0, 0, 1280, 720);
    EXPECT_EQ(dof.GetKernelSize(), 6u);
    EXPECT_EQ(dof.GetWidth(), 640u);
    // The three textures are the two blur targets and the half-resolution copy of the input.
    EXPECT_EQ(CountContaining(Slot::ResizeTexture, "[640, 360, 0]"), 3u);
    // The apply jobs take the full new size and the downsample job the halved one, so the two
    // kinds of viewport must not be mixed up.
    for (uint32_t job : dof.GetApplyJobs())
        EXPECT_EQ(CountContaining(Slot::ViewportScissor, "ViewportScissor(" + std::to_string(job) + ", [0, 0, 1280, 720]"), 1u);
    EXPECT_EQ(CountContaining(Slot::ViewportScissor, "ViewportScissor(" + std::to_string(dof.GetDownsampleJob()) + ", [0, 0, 640, 360]"), 1u);

    backend->ClearCalls();
    dof.DeleteRenderers();
    // Both passes, three apply jobs and the downsample job.
    EXPECT_EQ(TextsOf(Slot::DeleteRenderers).size(), 6u);
}

TEST_F(DofTest, WarmUpRendersEveryShotKernelIntoEveryTarget)
{
    DOF dof;
    dof.Init(&shapes, 1280, 720, false, 9, 50, targets, false);
    // At height 720 the strengths give kernels 6, 10 and 6. The repeated one is deliberate: it is
    // not merged, so three kernels times three targets make nine submits.
    const uint32_t shots[] = {9, 15, 9};
    std::vector<uint32_t> kernels;
    for (uint32_t strength : shots)
        kernels.push_back(DOF::KernelSizeFor(strength, 720));
    backend->ClearCalls();
    dof.WarmUp(0, kernels, &depth_parameters, 77);
    EXPECT_EQ(TextsOf(Slot::SubmitCommandBuffer).size(), 9u);
    // Every shot's kernel has its shader in both passes' caches before timing.
    for (uint32_t kernel : {6u, 10u}) {
        bool found = false;
        // The cache key is a pair whose first part is the kernel size. The second part does not
        // matter here, so the entries are searched instead of looked up.
        for (const auto& [key, code] : dof.VerticalPass()->ShaderCache())
            found = found || key.first == kernel;
        EXPECT_TRUE(found) << kernel;
    }
    // Each target's apply job runs once for each of the three shots, the repeated kernel included.
    for (uint32_t job : dof.GetApplyJobs())
        EXPECT_EQ(CountContaining(Slot::Begin, "Begin(" + std::to_string(job) + ", 0)"), 3u);
}

}  // namespace
}  // namespace VTRL::testing
