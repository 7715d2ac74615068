// The global illumination and the particle system inside the scene, on the recording back end
// with the authored test scene: creation at Init or on switch 10, the GI mesh and probes, the GI
// passes of the second command buffer and what the irradiance volumes read of them, the probe
// debug drawing, the particle system behind factory type 9, its update and its draws in the
// half-resolution transparency job, and the shader registrations after a reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/light_shape.h"
#include "qxc/xroom.h"
#include "scene5/global_illumination.h"
#include "scene5/light.h"
#include "scene5/mesh.h"
#include "scene5/particle_system.h"
#include "scene5/particle_system_factory.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/authored_scene_test.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

// A Draw or Dispatch with the bytes of the slots the test reads.
struct Work
{
    bool dispatch = false;
    uint32_t job = 0;
    uint32_t shader = 0;
    uint32_t groups[3] = {0, 0, 0};
    std::map<std::string, std::vector<uint8_t>> values;

    // A slot without an entry in kSlotSizes is stored with an empty byte vector, so this answers
    // whether the slot was bound, not whether its bytes were kept.
    bool Has(const std::string& slot) const { return values.count(slot) != 0; }
    template <typename T>
    T Get(const std::string& slot, size_t index = 0) const
    {
        // An unbound slot, or one with too few bytes, gives a zero value and no failure. `index`
        // counts in units of T: index 2 of a uint32_t needs 12 stored bytes and reads bytes 8 to
        // 11.
        T value{};
        const auto found = values.find(slot);
        if (found != values.end() && found->second.size() >= (index + 1) * sizeof(T))
            std::memcpy(&value, found->second.data() + index * sizeof(T), sizeof(T));
        return value;
    }
};

// The two capture callbacks are plain functions with no fixture to write to, so they share this
// list with the tests. It outlives a single test; Frame() empties it before each frame it runs.
std::vector<Work>& Recorded()
{
    static std::vector<Work> work;
    return work;
}

// The back end passes untyped pointers with no length, so the byte count to copy has to come from
// here. An entry larger than the bound value would read past its end. The 12 bytes of
// "m_envprobe_sh_atlas" are three uint32_t: buffer, byte offset and byte size. Other slots are
// recorded by presence alone.
const std::map<std::string, size_t> kSlotSizes = {
    {"indirect_lighting_factor", 4}, {"m_envprobe_envmap_atlas", 4}, {"m_envprobe_sh_atlas_texture", 4},
    {"m_envprobe_sh_atlas", 12},     {"envprobe_index", 4},          {"gbuffer_depth_texture", 4},
    {"vp_inv", 64},
};

Work Capture(uint32_t job, uint32_t shader, const void** values)
{
    Work work;
    work.job = job;
    work.shader = shader;
    // `values` runs parallel to kBuiltinUniforms, so the position in the array gives the name; the
    // array must have kBuiltinUniformCount entries.
    for (size_t slot = 0; slot < VTRL::kBuiltinUniformCount; ++slot) {
        // A null entry is a slot the call did not bind. Leaving it out of the map is what lets a
        // test check with Has() that the SH input of the other mode is absent.
        if (!values[slot])
            continue;
        const std::string name = VTRL::kBuiltinUniforms[slot].name;
        const auto size = kSlotSizes.find(name);
        const auto* bytes = static_cast<const uint8_t*>(values[slot]);
        // The bytes are copied during the call, so the record does not depend on how long the
        // caller's storage lives or whether it is reused for the next draw.
        work.values[name] = size == kSlotSizes.end() ? std::vector<uint8_t>{}
                                                     : std::vector<uint8_t>(bytes, bytes + size->second);
    }
    return work;
}

void CapturingDraw(uint32_t job, NGL_primitive, uint32_t shader, uint32_t, const uint32_t*, uint32_t, NGL_cull_mode,
                   const void** values)
{
    Recorded().push_back(Capture(job, shader, values));
}

// Shares Capture() with the draws and adds the group counts, so both kinds of work land in one
// list in the order they were issued.
void CapturingDispatch(uint32_t job, uint32_t shader, uint32_t x, uint32_t y, uint32_t z, const void** values)
{
    Work work = Capture(job, shader, values);
    work.dispatch = true;
    work.groups[0] = x;
    work.groups[1] = y;
    work.groups[2] = z;
    Recorded().push_back(std::move(work));
}

// Gives a test access to the constructed pipeline just before the real Init, so that Init already
// sees switches the test has changed.
class HookedPipeline : public VTRL::Scene5Pipeline
{
public:
    QXC::QXC_Status Init() override
    {
        // Calling an empty std::function throws, and most tests pass no hook.
        if (before_init)
            before_init(*this);
        return Scene5Pipeline::Init();
    }
    std::function<void(HookedPipeline&)> before_init;
};

class GiParticleTest : public VTRL::Testing::AuthoredSceneTest
{
protected:
    // Loads the authored scene with the capturing callbacks. `adjust` changes the harness settings
    // before the load, while `before_init` acts on the pipeline object itself. It can be called
    // again within one test after TearDown(), which the tests with several cases do.
    void Start(const std::function<void(HookedPipeline&)>& before_init = {}, const std::string& scene_file = "scene_5_high.xml",
               const std::function<void(VTRL::Testing::HarnessSettings&)>& adjust = {})
    {
        VTRL::Testing::HarnessSettings settings = VTRL::Testing::AuthoredSceneSettings(scene_file);
        if (adjust)
            adjust(settings);
        // The factory lambda holds its own copy of `before_init`, so it does not depend on the
        // lifetime of the reference passed to Start().
        Load(
            [this, before_init] {
                auto created = std::make_unique<HookedPipeline>();
                // A non-owning pointer: ownership leaves with the returned unique_ptr. It is
                // replaced by the next Start() and must not be used between TearDown() and that
                // call.
                scene = created.get();
                scene->before_init = before_init;
                return created;
            },
            settings, CapturingDraw, CapturingDispatch);
    }

    void Frame(int32_t elapsed_ms = 40)
    {
        // Clearing first means the list describes one frame only, even when a test runs several.
        // It also invalidates the pointers handed out earlier by WorkOf() and WithShader().
        Recorded().clear();
        RunFrame(elapsed_ms);
    }

    std::vector<const Work*> WorkOf(uint32_t job) const
    {
        // The results point into the vector behind Recorded(), in recording order, and stay valid
        // only until the next call is recorded or the next Frame().
        std::vector<const Work*> found;
        for (const Work& work : Recorded())
            if (work.job == job)
                found.push_back(&work);
        return found;
    }

    // Takes the signed type in which the pipeline keeps its shader codes and casts it to match the
    // unsigned code of the recorded call.
    std::vector<const Work*> WithShader(int32_t shader) const
    {
        std::vector<const Work*> found;
        for (const Work& work : Recorded())
            if (work.shader == static_cast<uint32_t>(shader))
                found.push_back(&work);
        return found;
    }

    // The call texts from the first that starts with `from` to the next that starts with `to`.
    std::vector<std::string> CallsBetween(const std::string& from, const std::string& to) const
    {
        std::vector<std::string> texts;
        bool inside = false;
        // `rfind(x, 0) == 0` is a prefix test. Callers therefore end the prefix with the comma or
        // bracket after the number, so that job 5 does not match job 50.
        for (const std::string& text : driver->Backend().CallTexts()) {
            if (!inside && text.rfind(from, 0) == 0) {
                inside = true;
                // The opening text is left out of the result, as is the closing one. Without a
                // closing text the range runs to the end of the log; without an opening one the
                // result is empty.
                continue;
            }
            if (inside && text.rfind(to, 0) == 0)
                break;
            if (inside)
                texts.push_back(text);
        }
        return texts;
    }

    size_t LogCount(const std::string& text) const
    {
        // Counts lines that contain the text, so two occurrences in one line count once.
        const auto lines = driver->Log().Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // The lights that light the lightmap this frame: on, and not spot lights.
    size_t LightmapLights() const
    {
        // Reads the list the GI object holds, so it needs an existing object and a frame that has
        // filled the list. Light type 2 is the spot light.
        size_t count = 0;
        for (const VTRL::Light* light : scene->GetGlobalIllumination()->lights)
            count += light->GetLightType() != 2 ? 1 : 0;
        return count;
    }

    HookedPipeline* scene = nullptr;
};

TEST_F(GiParticleTest, InitSetsUpTheObjectWithTheTierLimitTheIrradianceMeshAndTheProbes)
{
    const struct
    {
        const char* name;
        const char* scene_file;
        bool atlas;
        uint32_t limit;
    } kCases[] = {
        {"high, SH buffer", "scene_5_high.xml", false, 64},
        {"high, SH atlas", "scene_5_high.xml", true, 64},
        {"normal", "scene_5_normal.xml", false, 32},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh pipeline. TearDown() thus runs before this test's first Start()
        // and again from gtest at the end, so it has to cope with repeated calls.
        TearDown();
        Start({}, c.scene_file, [&](VTRL::Testing::HarnessSettings& s) { s.gi_use_texture_sh_atlas = c.atlas; });
        // A fatal assertion inside Start() returns only from the function it is in, so the test
        // has to stop itself before it dereferences `scene`.
        ASSERT_FALSE(HasFatalFailure());
        const VTRL::GlobalIllumination* gi = scene->GetGlobalIllumination();
        ASSERT_NE(gi, nullptr);
        EXPECT_EQ(gi->GetProbeCount(), c.limit);
        // The atlas has 16 rows for each probe of the tier limit, not for each probe in the scene:
        // 1024 rows at 64 and 512 at 32.
        EXPECT_EQ(gi->GetAtlasHeight(), static_cast<int32_t>(16 * c.limit));
        EXPECT_EQ(gi->IsTextureAtlasMode(), c.atlas);
        EXPECT_EQ(scene->IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas), c.atlas);
        ASSERT_EQ(gi->gi_meshes.size(), 1u);
        EXPECT_NE(gi->gi_meshes[0]->geometry, nullptr);
        // The six probes of the test scene, all in room 0 and in the rooms they touch.
        ASSERT_EQ(gi->GetProbes().size(), 6u);
        EXPECT_EQ(scene->GetProbes().size(), 6u);
        // Compares addresses: the GI object points at the scene's own probe elements and holds no
        // copies, so those elements must not move while it exists.
        EXPECT_EQ(&scene->GetProbes()[2], gi->GetProbes()[2]);
        ASSERT_FALSE(scene->rooms.empty());
        EXPECT_EQ(scene->rooms[0]->probes.size(), 6u);
        EXPECT_EQ(LogCount("is missing!"), 0u);
        EXPECT_EQ(LogCount("Can not load probes"), 0u);
    }
}

TEST_F(GiParticleTest, SwitchTenTurnedOnLaterCreatesTheObjectInTheFirstBuffer)
{
    // The switch has to go off before Init, because Init would otherwise create the object and
    // there would be no later creation to observe.
    Start([](HookedPipeline& hooked) { hooked.SetRenderSwitch(RenderSwitches::kGlobalIllumination, false); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(scene->GetGlobalIllumination(), nullptr);
    Frame();
    EXPECT_TRUE(WithShader(scene->m_shader_codes.light_irradiance).empty());

    // CallsBetween() takes the first match in the log, so earlier uses of the first command buffer
    // have to go before the switch is turned on.
    driver->Backend().ClearCalls();
    scene->SetRenderSwitch(RenderSwitches::kGlobalIllumination, true);
    // No frame runs between the switch and this check, so the creation must happen inside
    // SetRenderSwitch() itself.
    const VTRL::GlobalIllumination* gi = scene->GetGlobalIllumination();
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(gi->GetProbes().size(), 6u);
    // The probes' UV maps are rendered into the first buffer, which is ended and submitted.
    const std::string first = std::to_string(scene->m_first_command_buffer);
    const auto calls = CallsBetween("BeginCommandBuffer(" + first + ")", "EndCommandBuffer(" + first + ")");
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& t) { return t.rfind("Draw(", 0) == 0; }),
              calls.end());
    // A second change does not build it again.
    scene->SetRenderSwitch(RenderSwitches::kSsao, false);
    EXPECT_EQ(scene->GetGlobalIllumination(), gi);
}

TEST_F(GiParticleTest, TheFrameUpdatesTheVisibleProbesInTheSecondBufferAndTheVolumesReadThem)
{
    for (const bool atlas : {false, true}) {
        SCOPED_TRACE(atlas ? "SH atlas" : "SH buffer");
        TearDown();
        Start({}, "scene_5_high.xml", [&](VTRL::Testing::HarnessSettings& s) { s.gi_use_texture_sh_atlas = atlas; });
        ASSERT_FALSE(HasFatalFailure());
        Frame();
        const VTRL::GlobalIllumination& gi = *scene->GetGlobalIllumination();
        const size_t visible = scene->GetVisibleLists().probes.size();
        ASSERT_GT(visible, 0u);
        // The near and far lists together have as many probes as the visible list.
        EXPECT_EQ(visible, scene->GetVisibleLists().near_probes.size() + scene->GetVisibleLists().far_probes.size());

        // Buffer 2: the direct light of every light but spot lights, one transfer per visible
        // probe, the SH reduction over them.
        EXPECT_EQ(WorkOf(gi.GetDirectLightJob()).size(), LightmapLights());
        // Keeps the comparison above from passing with zero draws against zero lights.
        EXPECT_GT(LightmapLights(), 0u);
        EXPECT_EQ(WorkOf(gi.GetTransferJob()).size(), visible);
        const auto sh = WorkOf(gi.GetShJob());
        ASSERT_EQ(sh.size(), 1u);
        EXPECT_TRUE(sh[0]->dispatch);
        EXPECT_EQ(sh[0]->groups[0], 1u);
        // One group row per visible probe: with six visible probes the dispatch is 1 x 6 x 1.
        EXPECT_EQ(sh[0]->groups[1], visible);
        EXPECT_EQ(sh[0]->groups[2], 1u);
        // A Work record does not say which command buffer it went into, so the placement is
        // checked on the call texts between the begin and end of buffer 2.
        const std::string second = std::to_string(driver->CommandBuffers()[1]);
        const auto calls = CallsBetween("BeginCommandBuffer(" + second + ")", "EndCommandBuffer(" + second + ")");
        const std::string dispatch = "Dispatch(" + std::to_string(gi.GetShJob()) + ", " +
                                     std::to_string(gi.GetShShader()) + ", 1, " + std::to_string(visible) + ", 1)";
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                [&](const std::string& t) { return t.rfind(dispatch, 0) == 0; }));

        // The volumes: one per visible probe, each with the object's inputs.
        const auto volumes = WithShader(scene->m_shader_codes.light_irradiance);
        ASSERT_EQ(volumes.size(), visible);
        for (const Work* volume : volumes) {
            EXPECT_FLOAT_EQ(volume->Get<float>("indirect_lighting_factor"), gi.scale);
            EXPECT_EQ(volume->Get<uint32_t>("m_envprobe_envmap_atlas"), gi.GetEnvmapAtlas());
            EXPECT_TRUE(volume->Has("vp_inv"));
            // The shader input holds the probe index as a float; it is converted back to compute
            // the expected buffer offset.
            const auto index = static_cast<uint32_t>(volume->Get<float>("envprobe_index"));
            if (atlas) {
                EXPECT_EQ(volume->Get<uint32_t>("m_envprobe_sh_atlas_texture"), gi.GetShAtlas());
                EXPECT_FALSE(volume->Has("m_envprobe_sh_atlas"));
            } else {
                EXPECT_FALSE(volume->Has("m_envprobe_sh_atlas_texture"));
                EXPECT_EQ(volume->Get<uint32_t>("m_envprobe_sh_atlas", 0), gi.GetShBuffer());
                // Each probe's block starts at a multiple of 256 bytes, so index 3 starts at 768.
                // Only 144 bytes are bound: nine coefficients of 16 bytes each.
                EXPECT_EQ(volume->Get<uint32_t>("m_envprobe_sh_atlas", 1), 256u * index);
                EXPECT_EQ(volume->Get<uint32_t>("m_envprobe_sh_atlas", 2), 144u);
            }
        }
        // What they read is in a shader-read state before the lighting job.
        auto& transitions = VTRL::Transitions::Get();
        EXPECT_EQ(transitions.GetTextureState(gi.GetEnvmapAtlas()), NGL_SHADER_RESOURCE);
        if (atlas) {
            EXPECT_EQ(transitions.GetTextureState(gi.GetShAtlas()), NGL_SHADER_RESOURCE);
        }
    }
}

TEST_F(GiParticleTest, AnimateHandsTheLightsAndShadowsOnAndSwitchTenOffLeavesTheFrameWithoutGi)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    const VTRL::GlobalIllumination& gi = *scene->GetGlobalIllumination();
    // Every light that is on; the spot light is listed but adds no draw.
    size_t on = 0;
    // Counts the lit nodes from the actors themselves, which gives an expected number independent
    // of the GI object's list.
    for (QXC::Actor* actor : scene->actors)
        for (QXC::Node* node : actor->lights)
            on += node->visible ? 1 : 0;
    EXPECT_EQ(gi.lights.size(), on);
    EXPECT_TRUE(std::any_of(gi.lights.begin(), gi.lights.end(),
                            [](const VTRL::Light* light) { return light->GetLightType() == 2; }));
    EXPECT_LT(LightmapLights(), gi.lights.size());
    EXPECT_TRUE(gi.shadows);

    // The switch reaches `gi.shadows` through the update of the next frame, so a Frame() is needed
    // before the check.
    scene->SetRenderSwitch(RenderSwitches::kShadows, false);
    Frame();
    EXPECT_FALSE(gi.shadows);

    // The object is expected to outlive its switch: `gi` is still used below to ask for the job
    // numbers whose work must be gone.
    scene->SetRenderSwitch(RenderSwitches::kGlobalIllumination, false);
    Frame();
    EXPECT_TRUE(WorkOf(gi.GetDirectLightJob()).empty());
    EXPECT_TRUE(WorkOf(gi.GetShJob()).empty());
    EXPECT_TRUE(WithShader(scene->m_shader_codes.light_irradiance).empty());
    const std::string second = std::to_string(driver->CommandBuffers()[1]);
    EXPECT_TRUE(CallsBetween("BeginCommandBuffer(" + second + ")", "EndCommandBuffer(" + second + ")").empty());
}

TEST_F(GiParticleTest, ProbeDebugDrawingDrawsEveryProbeAfterTheFinalPass)
{
    const struct
    {
        const char* name;
        int bit;
    } kCases[] = {{"switch 2", RenderSwitches::kProbeDebug}, {"switch 3", RenderSwitches::kRenderProbesSh}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Start();
        ASSERT_FALSE(HasFatalFailure());
        const VTRL::GlobalIllumination& gi = *scene->GetGlobalIllumination();
        Frame();
        EXPECT_TRUE(WorkOf(gi.GetVisualizeJob()).empty());

        scene->SetRenderSwitch(c.bit, true);
        Frame();
        // Compared with the full probe list and not the visible one, since the debug drawing does
        // no culling.
        EXPECT_EQ(WorkOf(gi.GetVisualizeJob()).size(), gi.GetProbes().size());
        const std::string final_end = "End(" + std::to_string(*scene->m_jobs.final) + ")";
        const std::string visualize = "Begin(" + std::to_string(gi.GetVisualizeJob()) + ",";
        const auto texts = driver->Backend().CallTexts();
        const auto final_at = std::find(texts.begin(), texts.end(), final_end);
        const auto visualize_at = std::find_if(texts.begin(), texts.end(),
                                               [&](const std::string& t) { return t.rfind(visualize, 0) == 0; });
        ASSERT_NE(visualize_at, texts.end());
        // Iterators into the same vector compare by position. If the end of the final pass were
        // not in the log, `final_at` would be the end iterator and this would fail too.
        EXPECT_LT(final_at, visualize_at);
    }
}

TEST_F(GiParticleTest, AReloadIntoANewFactoryRegistersTheGiAndParticleShadersAgain)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // The next GetInstance() starts with an empty factory, so descriptors found below must have
    // been registered after this point.
    VTRL::ShaderFactory::DestroyInstance();
    // The switch itself does not matter here; changing one makes the pipeline register its shaders
    // again.
    scene->SetRenderSwitch(RenderSwitches::kSsao, false);
    const VTRL::ShaderFactory* factory = VTRL::ShaderFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    const auto& descriptors = factory->Descriptors();
    const VTRL::GlobalIllumination& gi = *scene->GetGlobalIllumination();
    const auto sh = descriptors.find(gi.GetShShader());
    ASSERT_NE(sh, descriptors.end());
    // The define follows the tier's probe limit of 64, not the six probes of the scene.
    EXPECT_EQ(sh->second.Defines().at("MAX_NUM_OF_PROBES_INT"), "64");
    for (int variant = 0; variant < 4; ++variant)
        EXPECT_EQ(descriptors.count(gi.GetDirectLightShaders()[variant]), 1u) << variant;
    const VTRL::ParticleSystem& particles = *scene->GetParticleSystem();
    for (uint32_t code : {particles.GetParticleShader(), particles.GetWireframeShader()}) {
        const auto found = descriptors.find(code);
        ASSERT_NE(found, descriptors.end());
        EXPECT_EQ(found->second.Defines().count("PARTICLE_BATCH"), 1u);
    }
    // The frame after the reload still draws the volumes and the SH pass.
    Frame();
    EXPECT_EQ(WorkOf(gi.GetShJob()).size(), 1u);
}

TEST_F(GiParticleTest, TheParticleSystemOwnsTheSceneEmittersAndDrawsThemIntoTheHalfResolutionJob)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    VTRL::ParticleSystem* particles = scene->GetParticleSystem();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(scene->ParticleSystems().GetParticleSystem(), particles);
    EXPECT_EQ(particles->GetEmitterCount(), 2);
    EXPECT_EQ(LogCount("Particle Emitter Count: 2"), 1u);
    EXPECT_NE(particles->GetParticleShader(), 0u);

    // Two seconds on: the smoke has live particles, drawn between Begin and End of the job.
    for (int i = 0; i < 4; ++i)
        Frame(500);
    // The four frames add 2000 ms. Only the last one is still in Recorded(), so the draws below
    // belong to that frame.
    EXPECT_EQ(particles->GetLastUpdateTime(), driver->AnimationTimeMs());
    EXPECT_GT(particles->GetGatheredCount(), 0u);
    // With the transparency blur the particles draw into its second pass.
    const VTRL::FragmentBlur* blur = scene->GetTransparencyBlur();
    // The target job depends on whether the blur exists, so the expected job is worked out here
    // once and used for both the draw records and the call texts.
    const uint32_t transp = blur ? blur->GetHorizontalJob(0) : *scene->m_jobs.transp_render;
    const auto draws = WithShader(static_cast<int32_t>(particles->GetParticleShader()));
    ASSERT_FALSE(draws.empty());
    for (const Work* draw : draws) {
        EXPECT_EQ(draw->job, transp);
        EXPECT_EQ(draw->Get<uint32_t>("gbuffer_depth_texture"), scene->m_targets.depth_half_texture);
    }
    // The blur's own pass draws once in its job before the particles.
    const size_t own_draws = blur ? 1 : 0;
    // Reads the call log anew on each call, so the same lambda serves the frame with particles and
    // the one after the switch is off.
    const auto draws_in_job = [&] {
        const auto inside =
            CallsBetween("Begin(" + std::to_string(transp) + ",", "End(" + std::to_string(transp) + ")");
        return static_cast<size_t>(std::count_if(inside.begin(), inside.end(),
                                                 [](const std::string& t) { return t.rfind("Draw(", 0) == 0; }));
    };
    // Counting the whole job shows that nothing else draws there: with the blur, N particle draws
    // make N + 1.
    EXPECT_EQ(draws_in_job(), draws.size() + own_draws);

    // Switch 19 off: no update, no draw.
    scene->SetRenderSwitch(RenderSwitches::kParticleSystems, false);
    // Taken before the frame, because the animation clock moves on by 500 ms while the particle
    // system's own time must stay where it was.
    const int32_t last = particles->GetLastUpdateTime();
    Frame(500);
    EXPECT_EQ(particles->GetLastUpdateTime(), last);
    EXPECT_EQ(draws_in_job(), own_draws);
}

TEST_F(GiParticleTest, TheNormalTierLeavesTheParticleSystemUnset)
{
    Start({}, "scene_5_normal.xml");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(LogCount("Init Particle Systems..."), 0u);
    const VTRL::ParticleSystem& particles = *scene->GetParticleSystem();
    // The system object exists on this tier too, but it has not been given a scene.
    EXPECT_EQ(particles.GetScene(), nullptr);
    // The emitters are still the system's: the scene reader made them through factory 9.
    EXPECT_EQ(particles.GetEmitterCount(), 2);
    for (int i = 0; i < 3; ++i)
        Frame(500);
    // After 1500 ms of frames the time is still 0, so no update has run although the emitters are
    // there.
    EXPECT_EQ(particles.GetLastUpdateTime(), 0);
}

TEST_F(GiParticleTest, TheSaveFramesOfTheSettingsAreWrittenAsTheUpdatesPassThem)
{
    // Past the warm-up's animated frame at 1 s.
    Start({}, "scene_5_high.xml", [](VTRL::Testing::HarnessSettings& s) { s.particle_save_frames = {1500}; });
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path file = driver->Data().Path() / VTRL::ParticleSystem::StateFileName(1500);
    for (int i = 0; i < 2; ++i)
        Frame(500);
    // Checked after two of the three frames, so the file is shown to come from the update that
    // passes 1500 ms and not from loading or an earlier frame.
    EXPECT_FALSE(std::filesystem::exists(file));
    Frame(500);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

}  // namespace
