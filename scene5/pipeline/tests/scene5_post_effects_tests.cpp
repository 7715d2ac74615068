// The post effects of the authored test scene on the recording back end: what Init creates and
// at which sizes, the motion blur across a camera cut and the depth of field's input, the bloom
// textures of the final pass, resize and shader reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"
#include "scene5/bloom.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/separable_blur.h"
#include "scene5/testing/authored_scene_test.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

class HookedPipeline : public VTRL::Scene5Pipeline
{
public:
    QXC::QXC_Status Init() override
    {
        // The global-illumination object does not exist yet.
        SetRenderSwitch(RenderSwitches::kGlobalIllumination, false);
        for (const auto& [bit, on] : switches)
            SetRenderSwitch(bit, on);
        return Scene5Pipeline::Init();
    }

    std::vector<std::pair<int, bool>> switches;
};

// The uniform values of the draws in one job, as pointers the stage handed over.
struct JobDraw
{
    uint32_t shader = 0;
    std::vector<const void*> values;
};

std::vector<JobDraw>& Draws()
{
    static std::vector<JobDraw> draws;
    return draws;
}

std::vector<uint32_t>& DrawJobs()
{
    static std::vector<uint32_t> jobs;
    return jobs;
}

void CapturingDraw(uint32_t job, NGL_primitive, uint32_t shader_code, uint32_t, const uint32_t*, uint32_t,
                   NGL_cull_mode, const void** uniform_values)
{
    DrawJobs().push_back(job);
    Draws().push_back(JobDraw{shader_code, std::vector<const void*>(uniform_values,
                                                                    uniform_values + VTRL::kBuiltinUniformCount)});
}

class PostEffectsTest : public VTRL::Testing::AuthoredSceneTest
{
protected:
    void Start(std::vector<std::pair<int, bool>> switches = {}, const std::string& scene_file = "scene_5_high.xml")
    {
        VTRL::Testing::HarnessSettings settings = VTRL::Testing::AuthoredSceneSettings(scene_file);
        settings.surface_width = kWidth;
        settings.surface_height = kHeight;
        Load(
            [this, switches] {
                auto created = std::make_unique<HookedPipeline>();
                created->switches = switches;
                scene = created.get();
                return created;
            },
            settings, CapturingDraw);
    }

    void Frame(int32_t elapsed_ms = 40)
    {
        Draws().clear();
        DrawJobs().clear();
        RunFrame(elapsed_ms);
    }

    size_t Count(const std::string& prefix) const
    {
        const std::vector<std::string> texts = driver->Backend().CallTexts();
        return static_cast<size_t>(
            std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
    }

    // The first draw into the job; null when there is none.
    const JobDraw* DrawInto(uint32_t job) const
    {
        for (size_t i = 0; i < DrawJobs().size(); ++i)
            if (DrawJobs()[i] == job)
                return &Draws()[i];
        return nullptr;
    }

    static const void* Slot(const JobDraw& draw, const char* name)
    {
        return draw.values[static_cast<size_t>(VTRL::FindUniformSlot(name))];
    }

    static uint32_t IdAt(const void* value) { return value ? *static_cast<const uint32_t*>(value) : 0u; }

    HookedPipeline* scene = nullptr;
};

TEST_F(PostEffectsTest, InitCreatesTheEffectsAtTheirSizes)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int, bool>> switches;
        VTRL::BloomVariant bloom;
        uint32_t bloom_width;
        uint32_t bloom_height;
        bool transparency_blur;
        bool half_resolution_dof;
    } kCases[] = {
        // High tier at 180 lines: the desktop bloom at half size; the transparency blur exists
        // with "half_res_transp".
        {"high tier", {}, VTRL::BloomVariant::kFull, 160, 90, true, false},
        {"mobile bloom", {{RenderSwitches::kMobileBloom, true}}, VTRL::BloomVariant::kMobile, 80, 45, true, false},
        {"no half-resolution transparency",
         {{RenderSwitches::kHalfResTransparency, false}, {RenderSwitches::kParticleSystems, false}},
         VTRL::BloomVariant::kFull, 160, 90, false, false},
        {"half-resolution depth of field", {{RenderSwitches::kDepthOfFieldVariant, true}}, VTRL::BloomVariant::kFull,
         160, 90, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Start(c.switches);
        ASSERT_FALSE(HasFatalFailure());
        const VTRL::Bloom* bloom = scene->GetBloom();
        ASSERT_NE(bloom, nullptr);
        EXPECT_EQ(bloom->Variant(), c.bloom);
        EXPECT_EQ(bloom->GetLevelSize(0), (std::array<uint32_t, 3>{c.bloom_width, c.bloom_height, 1}));
        EXPECT_EQ(bloom->GetLevelCount(), c.bloom == VTRL::BloomVariant::kFull ? 4u : 5u);

        // The SSAO blur reads "ssao" at half size with the tier's size for 180 lines (18 -> 3).
        VTRL::FragmentBlur* ssao_blur = scene->GetSsaoBlur();
        ASSERT_NE(ssao_blur, nullptr);
        EXPECT_EQ(ssao_blur->VerticalPass().KernelSize(), 3u);
        EXPECT_EQ(ssao_blur->VerticalPass().TextureType(), "half");
        EXPECT_EQ(ssao_blur->GetIntermediateTexture() != 0, true);
        EXPECT_EQ(scene->GetTransparencyBlur() != nullptr, c.transparency_blur);

        const VTRL::ComputeMotionBlur* motion_blur = scene->GetMotionBlur();
        ASSERT_NE(motion_blur, nullptr);
        EXPECT_EQ(motion_blur->GetWidth(), static_cast<uint32_t>(kWidth));
        EXPECT_EQ(motion_blur->GetHeight(), static_cast<uint32_t>(kHeight));
        EXPECT_EQ(motion_blur->GetSampleSetting(), 8u);

        const VTRL::DOF* dof = scene->GetDOF();
        ASSERT_NE(dof, nullptr);
        EXPECT_EQ(dof->IsHalfRes(), c.half_resolution_dof);
        // The warm-up's last frame ran with the motion blur on, so the depth of field read its output.
        EXPECT_EQ(*dof->GetInputTexture(), *motion_blur->GetOutputTexture());
    }
}

TEST_F(PostEffectsTest, MotionBlurSkipsTheCutFrameThenFeedsTheDepthOfField)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const VTRL::ComputeMotionBlur& motion_blur = *scene->GetMotionBlur();
    const VTRL::DOF& dof = *scene->GetDOF();

    // The first frame starts the shot: no compute pass, no blur, "final" into the depth of field.
    Frame();
    EXPECT_FALSE(motion_blur.IsEnabled());
    EXPECT_EQ(Count("Dispatch("), 0u);
    EXPECT_EQ(DrawInto(motion_blur.GetBlurJob()), nullptr);
    EXPECT_EQ(*dof.GetInputTexture(), scene->m_targets.final);

    Frame();
    EXPECT_TRUE(motion_blur.IsEnabled());
    EXPECT_EQ(Count("Dispatch("), 2u);
    const JobDraw* blur = DrawInto(motion_blur.GetBlurJob());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(IdAt(Slot(*blur, "input_texture")), scene->m_targets.final);
    EXPECT_EQ(*dof.GetInputTexture(), *motion_blur.GetOutputTexture());
    // The G-buffer draws write velocities scaled by the motion blur's values.
    const JobDraw* mesh = DrawInto(scene->GetMainJob());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Slot(*mesh, "velocity_min_max_scale_factor"), static_cast<const void*>(motion_blur.GetVelocityParams()));

    // Switch 16 off: nothing of the motion blur, "final" into the depth of field again.
    scene->SetRenderSwitch(RenderSwitches::kMotionBlur, false);
    Frame();
    EXPECT_EQ(Count("Dispatch("), 0u);
    EXPECT_EQ(DrawInto(motion_blur.GetBlurJob()), nullptr);
    EXPECT_EQ(*scene->GetDOF()->GetInputTexture(), scene->m_targets.final);
}

// The scene's frames follow the motion blur's own rule (ComputeMotionBlur::UpdateForShot, the
// one the frame uses): no blur before 5 ms, in the frame of a camera cut (the authored scene cuts
// at 5000 ms), nor while 5 ms earlier was the other shot; and none of it with switch 16 off.
// The HDR reduction dispatches too in the second shot, so the motion blur's dispatches are
// counted by their jobs.
TEST_F(PostEffectsTest, TheSceneLeavesOutTheFramesTheMotionBlursRuleSkips)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const VTRL::ComputeMotionBlur& motion_blur = *scene->GetMotionBlur();
    const auto blur_dispatches = [&] {
        return Count("Dispatch(" + std::to_string(motion_blur.GetTileMaxJob()) + ", ") +
               Count("Dispatch(" + std::to_string(motion_blur.GetNeighborMaxJob()) + ", ");
    };
    const struct
    {
        int32_t elapsed_ms;
        bool blurred;
        const char* what;
    } kFrames[] = {
        {0, false, "time 0"},
        {4, false, "time 4: before 5 ms"},
        {3000, true, "time 3004, inside the first shot"},
        {1996, false, "time 5000: the cut"},
        {3, false, "time 5003: 5 ms earlier was the first shot"},
        {3, true, "time 5006, inside the second shot"},
    };
    for (const auto& f : kFrames) {
        Frame(f.elapsed_ms);
        EXPECT_EQ(motion_blur.IsEnabled(), f.blurred) << f.what;
        EXPECT_EQ(blur_dispatches(), f.blurred ? 2u : 0u) << f.what;
        EXPECT_EQ(DrawInto(motion_blur.GetBlurJob()) != nullptr, f.blurred) << f.what;
    }
    scene->SetRenderSwitch(RenderSwitches::kMotionBlur, false);
    Frame(100);
    EXPECT_EQ(blur_dispatches(), 0u) << "switch 16 off";
    EXPECT_EQ(DrawInto(motion_blur.GetBlurJob()), nullptr) << "switch 16 off";
}

// Init makes the debug mip texture ("debug_mip", 64 x 64, six levels) and every
// mesh draw hands it over as "mip_texture".
TEST_F(PostEffectsTest, TheMeshPassesHandOverTheDebugMipTexture)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(scene->m_debug_mip_texture, 0u);
    ASSERT_NE(scene->m_debug_mip_texture, NGL_REFUSED_ID);
    Frame();
    const JobDraw* mesh = DrawInto(scene->GetMainJob());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(IdAt(Slot(*mesh, "mip_texture")), scene->m_debug_mip_texture);
}

TEST_F(PostEffectsTest, TheFinalPassReadsTheBloomOutputsOfItsVariant)
{
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        TearDown();
        Start({{RenderSwitches::kMobileBloom, mobile}});
        ASSERT_FALSE(HasFatalFailure());
        Frame();
        const JobDraw* final = DrawInto(*scene->m_jobs.final);
        ASSERT_NE(final, nullptr);
        const VTRL::Bloom& bloom = *scene->GetBloom();
        VTRL::Transitions& transitions = VTRL::Transitions::Get();
        if (mobile) {
            const uint32_t output = bloom.GetUpBlurOutput(bloom.GetLevelCount() - 1);
            EXPECT_EQ(IdAt(Slot(*final, "bloom_texture0")), output);
            EXPECT_EQ(Slot(*final, "bloom_texture1"), nullptr);
            EXPECT_EQ(transitions.GetTextureState(output), 6);
        } else {
            for (uint32_t level = 0; level < 4; ++level) {
                const std::string slot = "bloom_texture" + std::to_string(level);
                EXPECT_EQ(IdAt(Slot(*final, slot.c_str())), bloom.GetLevelBlurOutput(level));
                EXPECT_EQ(transitions.GetTextureState(bloom.GetLevelBlurOutput(level)), 6);
            }
        }
    }
}

TEST_F(PostEffectsTest, ResizeAndShaderReloadReachEveryEffect)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    Frame();
    const VTRL::Bloom& bloom = *scene->GetBloom();
    const VTRL::ComputeMotionBlur& motion_blur = *scene->GetMotionBlur();
    const VTRL::DOF& dof = *scene->GetDOF();
    VTRL::FragmentBlur& ssao_blur = *scene->GetSsaoBlur();
    VTRL::FragmentBlur& transparency_blur = *scene->GetTransparencyBlur();

    driver->Backend().ClearCalls();
    scene->Resize(0, 0, 1280, 720);
    // The bloom's kernel follows 9 per 1080 lines (3, its minimum, at 180 lines).
    EXPECT_EQ(bloom.GetLevelSize(0), (std::array<uint32_t, 3>{640, 360, 1}));
    EXPECT_EQ(scene->GetBloom()->LevelBlur(0).VerticalPass().KernelSize(), 6u);
    EXPECT_EQ(motion_blur.GetWidth(), 1280u);
    EXPECT_EQ(motion_blur.GetHeight(), 720u);
    EXPECT_EQ(dof.GetWidth(), 1280u);
    EXPECT_EQ(dof.GetKernelSize(), static_cast<uint32_t>(scene->GetEffectSizes().scaled_depth_of_field_size));
    // 18 and 8 for 720 lines.
    EXPECT_EQ(ssao_blur.VerticalPass().KernelSize(), 12u);
    EXPECT_EQ(transparency_blur.VerticalPass().KernelSize(), 5u);
    EXPECT_EQ(Count("ResizeTexture([" + std::to_string(bloom.BrightTextures()[0]) + "], [640, 360, 1])"), 1u);
    const std::vector<std::string> texts = driver->Backend().CallTexts();
    const std::string ssao_output = std::to_string(ssao_blur.GetOutputTexture());
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& t) {
                                // The blur's two textures in one call: "ResizeTexture([a, b], [w, h, levels])".
                                const std::string ids = t.substr(0, t.find("], [") + 1);
                                return t.rfind("ResizeTexture([", 0) == 0 &&
                                       (ids.find("[" + ssao_output + ",") != std::string::npos ||
                                        ids.find(" " + ssao_output + "]") != std::string::npos) &&
                                       t.find("], [640, 360, 0])") != std::string::npos;
                            }),
              1);

    driver->Backend().ClearCalls();
    scene->ReloadShaders();
    for (uint32_t job : {bloom.BrightJob(), motion_blur.GetBlurJob(), motion_blur.GetTileMaxJob(),
                         dof.GetCurrentApplyJob(), ssao_blur.GetHorizontalJob(0), transparency_blur.GetHorizontalJob(0)})
        EXPECT_GE(Count("DeleteRenderers(" + std::to_string(job) + ")"), 1u) << "job " << job;

    // The next frame draws every effect again at the new size.
    Frame();
    EXPECT_NE(DrawInto(bloom.BrightJob()), nullptr);
    EXPECT_NE(DrawInto(motion_blur.GetBlurJob()), nullptr);
    EXPECT_NE(DrawInto(dof.GetCurrentApplyJob()), nullptr);
}

}  // namespace
