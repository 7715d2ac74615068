// Global illumination and particles in real frames of the authored test scene, on OpenGL 4.5 over
// llvmpipe and on Vulkan over lavapipe (validation layer on), at 320 x 180: the irradiance
// probes brighten the frame, and the smoke and dust show in the half-resolution transparency
// target and in the final image. Needs an X server (run under xvfb-run).
//
// The effects the scene has no objects for yet stay off: shadows (5), the SSAO blur (8), light
// shafts (11), the filmic tone mapper (13), bloom (14), motion blur (16), depth of field (17)
// and the transparency blur (20).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "scene5/global_illumination.h"
#include "scene5/particle_system.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"

namespace {

using VTRL::RenderSwitches;
using VTRL::Testing::GraphicsProblems;
using VTRL::Testing::ReadTarget;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

// What a run gives: "final" as RGBA8, the texels of "half_res_transp" (four floats each) where the
// target exists, and on OpenGL the mean luminance of "lighting".
struct FrameResult
{
    std::vector<uint8_t> final;
    double lighting_luminance = -1.0;
    std::vector<float> half_res_transp;
    uint32_t live_particles = 0;
    std::vector<std::string> scene_log;

    double MeanLuminance() const
    {
        double sum = 0.0;
        for (size_t i = 0; i + 3 < final.size(); i += 4)
            sum += (0.2126 * final[i] + 0.7152 * final[i + 1] + 0.0722 * final[i + 2]) / 255.0;
        return final.empty() ? 0.0 : sum / static_cast<double>(final.size() / 4);
    }
};

struct SceneRun
{
    std::vector<std::pair<int, bool>> switches;
    // The free camera's eye and target; the scene's first shot without.
    std::optional<std::pair<QXC::Vector3, QXC::Vector3>> camera;
    int frames = 3;
    int32_t step_ms = 40;
    // Off: the sky dome is left out of the frames, which then show the cleared "lighting" where
    // no mesh stands.
    bool sky = true;

    FrameResult On(NGL_api api) const
    {
        FrameResult result;
        VTRL::Testing::FrameRun<> run(api, kWidth, kHeight, VTRL::Testing::RunDepthRange::kBackEnd);
        if (!run.Created())
            return result;
        VTRL::Scene5Pipeline& scene = run.Scene();
        for (int bit : {RenderSwitches::kShadows, RenderSwitches::kSsaoBlur, RenderSwitches::kHalfResTransparency,
                        RenderSwitches::kFilmicTonemapper, RenderSwitches::kBloom, RenderSwitches::kMotionBlur,
                        RenderSwitches::kDepthOfField, RenderSwitches::kTransparencyBlur})
            scene.SetRenderSwitch(bit, false);
        for (const auto& [bit, on] : switches)
            scene.SetRenderSwitch(bit, on);
        EXPECT_EQ(scene.Init(), QXC::QXC_OK);
        std::vector<QXC::Mesh*> hidden_sky;
        if (!sky)
            hidden_sky.swap(scene.skyMeshes);
        if (camera) {
            scene.EnableFreeCamera(true);
            scene.GetFreeCamera()->LookAt(camera->first, camera->second, QXC::Vector3(0.0f, 1.0f, 0.0f));
        }
        for (int frame = 0; frame < frames; ++frame)
            run.Frame(static_cast<uint32_t>(step_ms));
        ::Finish();

        const VTRL::Scene5RenderTargets& t = scene.m_targets;
        result.final = ReadTarget(t.final, NGL_R8_G8_B8_A8_UNORM);
        result.live_particles = scene.GetParticleSystem()->GetGatheredCount();
        if (api == NGL_OPENGL) {
            const std::vector<uint8_t> lighting = ReadTarget(t.lighting, NGL_R32_G32_B32_A32_FLOAT);
            double sum = 0.0;
            const size_t pixels = lighting.size() / (4 * sizeof(float));
            for (size_t i = 0; i < pixels; ++i) {
                float rgb[3];
                std::memcpy(rgb, lighting.data() + i * 4 * sizeof(float), sizeof rgb);
                sum += 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
            }
            result.lighting_luminance = pixels ? sum / static_cast<double>(pixels) : 0.0;
        }
        if (t.half_res_transp != 0) {
            const std::vector<uint8_t> bytes = ReadTarget(t.half_res_transp, NGL_R32_G32_B32_A32_FLOAT);
            result.half_res_transp.resize(bytes.size() / sizeof(float));
            std::memcpy(result.half_res_transp.data(), bytes.data(), bytes.size());
        }
        if (!sky)
            hidden_sky.swap(scene.skyMeshes);
        run.Close();
        result.scene_log = run.Log().Lines();
        return result;
    }
};

size_t DifferingPixels(const FrameResult& a, const FrameResult& b)
{
    size_t differing = 0;
    for (size_t i = 0; i + 3 < a.final.size() && i + 3 < b.final.size(); i += 4) {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(a.final[i + c]) - int(b.final[i + c])));
        differing += largest > 2 ? 1 : 0;
    }
    return differing;
}

void ExpectNoSceneErrors(const FrameResult& result)
{
    for (const std::string& line : result.scene_log) {
        EXPECT_EQ(line.find("is missing!"), std::string::npos) << line;
        EXPECT_EQ(line.find("Can not load probes"), std::string::npos) << line;
        EXPECT_EQ(line.find("Couldn't"), std::string::npos) << line;
    }
}

TEST(Scene5GiParticleFrames, IrradianceProbesBrightenTheFrameOnEachApi)
{
    SceneRun with_gi;
    with_gi.switches = {{RenderSwitches::kGlobalIllumination, true}, {RenderSwitches::kParticleSystems, false}};
    SceneRun without_gi;
    without_gi.switches = {{RenderSwitches::kGlobalIllumination, false}, {RenderSwitches::kParticleSystems, false}};
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult lit = with_gi.On(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const FrameResult unlit = without_gi.On(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        ExpectNoSceneErrors(lit);
        if (api == NGL_OPENGL) {
            EXPECT_GT(lit.lighting_luminance, unlit.lighting_luminance * 1.02)
                << lit.lighting_luminance << " with, " << unlit.lighting_luminance << " without";
        }
        EXPECT_GT(lit.MeanLuminance(), unlit.MeanLuminance() + 0.002)
            << lit.MeanLuminance() << " with, " << unlit.MeanLuminance() << " without";
        EXPECT_GT(DifferingPixels(lit, unlit), lit.final.size() / 4 / 10);
    }
}

// In the office, close to the chimney's smoke and dust, three seconds in.
SceneRun ChimneyView()
{
    SceneRun run;
    run.camera = {{QXC::Vector3(3.0f, 1.5f, 0.5f), QXC::Vector3(5.0f, 1.5f, -3.0f)}};
    run.frames = 12;
    run.step_ms = 250;
    return run;
}

TEST(Scene5GiParticleFrames, TheSmokeShowsInTheHalfResolutionTargetAndTheFrameOnEachApi)
{
    // Behind the plume stands the sky (the office's hull is a cull shell, never drawn), about 5
    // in "lighting", where the tone map leaves little of thin smoke; against the cleared
    // "lighting" all of it shows. What the smoke does to the sky is the next test's.
    SceneRun base = ChimneyView();
    base.sky = false;
    SceneRun with_particles = base;
    with_particles.switches = {{RenderSwitches::kGlobalIllumination, false}, {RenderSwitches::kParticleSystems, true}};
    SceneRun without_particles = base;
    without_particles.switches = {{RenderSwitches::kGlobalIllumination, false},
                                  {RenderSwitches::kParticleSystems, false}};
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult smoke = with_particles.On(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const FrameResult clear = without_particles.On(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        ExpectNoSceneErrors(smoke);
        EXPECT_GT(smoke.live_particles, 10u);
        EXPECT_EQ(clear.live_particles, 0u);
        // Cleared to (0, 0, 0, 1); the particles blend colour in and take alpha away.
        const size_t texels = smoke.half_res_transp.size() / 4;
        ASSERT_EQ(texels, size_t{kWidth / 2} * (kHeight / 2));
        size_t covered = 0;
        for (size_t i = 0; i < texels; ++i) {
            const float* t = &smoke.half_res_transp[i * 4];
            covered += (t[3] < 0.98f || t[0] + t[1] + t[2] > 0.02f) ? 1 : 0;
        }
        EXPECT_GT(covered, texels / 50) << covered << " of " << texels;
        EXPECT_LT(covered, texels) << "the whole target changed";
        // And through the composite in "final".
        EXPECT_GT(DifferingPixels(smoke, clear), smoke.final.size() / 4 / 50);
    }
}

// Pixels where "final" is darker with the smoke: no channel brighter, one more than 2 darker.
size_t DarkerPixels(const FrameResult& with, const FrameResult& without)
{
    size_t darker = 0;
    for (size_t i = 0; i + 3 < with.final.size() && i + 3 < without.final.size(); i += 4) {
        int lowest = 0, highest = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int difference = int(with.final[i + c]) - int(without.final[i + c]);
            lowest = std::min(lowest, difference);
            highest = std::max(highest, difference);
        }
        darker += lowest < -2 && highest <= 0 ? 1 : 0;
    }
    return darker;
}

// The smoke hides part of the bright sky behind it: its alpha takes transmittance away in the
// half-resolution target (cleared alpha 1), and "final" comes out darker there. Smoke that only
// added its colour would darken nothing.
TEST(Scene5GiParticleFrames, TheSmokeHidesPartOfTheSkyBehindItOnEachApi)
{
    SceneRun with_particles = ChimneyView();
    with_particles.switches = {{RenderSwitches::kGlobalIllumination, false}, {RenderSwitches::kParticleSystems, true}};
    SceneRun without_particles = ChimneyView();
    without_particles.switches = {{RenderSwitches::kGlobalIllumination, false},
                                  {RenderSwitches::kParticleSystems, false}};
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult smoke = with_particles.On(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const FrameResult clear = without_particles.On(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        ExpectNoSceneErrors(smoke);
        EXPECT_GT(smoke.live_particles, 10u);
        const size_t texels = smoke.half_res_transp.size() / 4;
        ASSERT_EQ(texels, size_t{kWidth / 2} * (kHeight / 2));
        size_t hiding = 0;
        for (size_t i = 0; i < texels; ++i)
            hiding += smoke.half_res_transp[i * 4 + 3] < 0.98f ? 1 : 0;
        EXPECT_GT(hiding, texels / 100) << hiding << " of " << texels;
        EXPECT_GT(DarkerPixels(smoke, clear), smoke.final.size() / 4 / 100);
    }
}

}  // namespace
