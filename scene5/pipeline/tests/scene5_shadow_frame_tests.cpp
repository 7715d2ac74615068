// Shadow maps in the frames of the authored test scene on OpenGL 4.5 over llvmpipe and Vulkan
// over lavapipe (validation layer on) at 320 x 180: the spot light, turned onto the LOD ball,
// darkens the floor in the ball's shadow when shadows (switch 5)
// are on and brightens no pixel; the lighting passes bind every shadow map they read, so the
// Vulkan back end leaves no draw out for want of a texture. Needs an X server (xvfb-run).
//
// The effects the scene has no objects for yet stay off, as in scene5_frame_tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "scene5/light.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"

namespace {

using VTRL::RenderSwitches;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr int kFrames = 3;
// A floor pixel in the shadow loses at least this much luminance ("lighting" on OpenGL, "final"
// from 0 to 1 on Vulkan); the ball's shadow covers some 200 of them.
constexpr double kDarker = 0.03;
// Rounding between two runs.
constexpr double kBrighterTolerance = 0.01;

// RGBA8 texels as read back, in the state the frame left the texture in.
std::vector<uint8_t> Read(uint32_t texture)
{
    std::vector<uint8_t> texels = VTRL::Testing::ReadTarget(texture, NGL_R8_G8_B8_A8_UNORM);
    EXPECT_EQ(texels.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    return texels;
}

struct FrameResult
{
    // Per pixel: the luminance of "lighting" on OpenGL (a float target), of "final" on Vulkan,
    // which reads back only RGBA8 targets.
    std::vector<double> luminance;
    // Per pixel: the G-buffer normal faces up (the floor).
    std::vector<bool> floor;
    size_t shadow_maps = 0;
};

// The spot light behind and above the LOD ball (4, 1, 2) as the camera sees it, shining (its -z)
// down toward the camera at 30 degrees from the vertical, twenty times as bright: the ball's
// shadow falls on the floor in front of it.
void TurnTheSpotOntoTheBall(VTRL::Scene5Pipeline& scene)
{
    for (QXC::Actor* actor : scene.actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<VTRL::Light*>(node);
            if (!light || light->GetName() != "lamp_spot")
                continue;
            QXC::Matrix4x4 pose;
            const float x_axis[3] = {0.0f, 0.0f, -1.0f};
            const float y_axis[3] = {-0.866025f, 0.5f, 0.0f};
            const float z_axis[3] = {0.5f, 0.866025f, 0.0f};
            const float position[3] = {6.2f, 3.5f, 2.0f};
            for (int i = 0; i < 3; ++i) {
                pose.m[i] = x_axis[i];
                pose.m[4 + i] = y_axis[i];
                pose.m[8 + i] = z_axis[i];
                pose.m[12 + i] = position[i];
            }
            light->localTransform = pose;
            light->intensity_multiplier = 20.0f;
        }
    }
}

FrameResult RunFrames(NGL_api api, bool shadows)
{
    FrameResult result;
    VTRL::Testing::FrameRun<> run(api, kWidth, kHeight);
    if (!run.Created())
        return result;
    VTRL::Scene5Pipeline& scene = run.Scene();
    for (int bit : {RenderSwitches::kSsaoBlur, RenderSwitches::kGlobalIllumination,
                    RenderSwitches::kHalfResTransparency, RenderSwitches::kFilmicTonemapper, RenderSwitches::kBloom,
                    RenderSwitches::kMotionBlur, RenderSwitches::kDepthOfField, RenderSwitches::kParticleSystems,
                    RenderSwitches::kTransparencyBlur})
        scene.SetRenderSwitch(bit, false);
    scene.SetRenderSwitch(RenderSwitches::kShadows, shadows);
    EXPECT_EQ(scene.Init(), QXC::QXC_OK);
    TurnTheSpotOntoTheBall(scene);
    result.shadow_maps = scene.GetShadowMaps().size();
    for (int frame = 0; frame < kFrames; ++frame)
        run.Frame();
    ::Finish();

    const VTRL::Scene5RenderTargets& t = scene.m_targets;
    const std::vector<uint8_t> normal = Read(t.gbuffer_normal);
    for (size_t i = 0; i + 3 < normal.size(); i += 4)
        result.floor.push_back(normal[i + 1] > 240 && normal[i] > 100 && normal[i] < 156 && normal[i + 2] > 100 &&
                               normal[i + 2] < 156);
    if (api == NGL_OPENGL) {
        const std::vector<uint8_t> bytes = VTRL::Testing::ReadTarget(t.lighting, NGL_R32_G32_B32_A32_FLOAT);
        for (size_t i = 0; (i + 1) * 4 * sizeof(float) <= bytes.size(); ++i) {
            float rgb[3];
            std::memcpy(rgb, bytes.data() + i * 4 * sizeof(float), sizeof rgb);
            result.luminance.push_back(0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]);
        }
    } else {
        const std::vector<uint8_t> final = Read(t.final);
        for (size_t i = 0; i + 3 < final.size(); i += 4)
            result.luminance.push_back((0.2126 * final[i] + 0.7152 * final[i + 1] + 0.0722 * final[i + 2]) / 255.0);
    }
    run.Close();
    for (const std::string& line : run.Log().Lines())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    return result;
}

// Besides the usual complaints, the back ends' "!!!error" lines for a draw left out for a binding
// that names no texture.
std::vector<std::string> ShadowProblems()
{
    return VTRL::Testing::GraphicsProblems({"names no texture"});
}

TEST(Scene5ShadowFrames, TheSpotShadowDarkensTheFloorInFrontOfTheBallOnEachApi)
{
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult lit = RunFrames(api, false);
        EXPECT_EQ(ShadowProblems(), std::vector<std::string>{});
        const FrameResult shadowed = RunFrames(api, true);
        EXPECT_EQ(ShadowProblems(), std::vector<std::string>{});
        EXPECT_EQ(lit.shadow_maps, shadowed.shadow_maps);
        EXPECT_GT(shadowed.shadow_maps, 0u);
        ASSERT_EQ(lit.luminance.size(), shadowed.luminance.size());
        ASSERT_EQ(lit.floor.size(), lit.luminance.size());
        ASSERT_FALSE(lit.luminance.empty());
        // Floor pixels the shadow darkens; no pixel gains light.
        size_t darkened = 0, brighter = 0, floor = 0;
        for (size_t i = 0; i < lit.luminance.size(); ++i) {
            if (shadowed.luminance[i] > lit.luminance[i] + kBrighterTolerance)
                ++brighter;
            if (!lit.floor[i] || !shadowed.floor[i])
                continue;
            ++floor;
            if (shadowed.luminance[i] < lit.luminance[i] - kDarker)
                ++darkened;
        }
        EXPECT_GT(floor, static_cast<size_t>(kWidth * kHeight / 10));
        EXPECT_GT(darkened, 100u) << "of " << floor << " floor pixels";
        EXPECT_EQ(brighter, 0u);
    }
}

}  // namespace
