// The light shaft of the authored test scene's cube-flag directional light ("sun_cube") on
// OpenGL 4.5 over llvmpipe and on Vulkan over lavapipe (validation layer on), seen by a camera
// in front of the shaft box, against the same frames with the shaft's intensity at 0: "final"
// is brighter inside the box's screen area and unchanged far outside it. On OpenGL, which reads
// float targets back, the half-resolution transparency target itself holds in-scattered light
// inside the area and its clear value far outside. Needs an X server (run under xvfb-run).
//
// The scene's own shadow maps get their textures with the lights' shadow maps; until then the
// test gives the sun a shadow map with a texture (no casters: every sample is lit) and lets its
// shape cast shadows, which the shaft needs. The effects without objects stay off, as in the
// frame tests.
//
// The sky dome stays out of the frames. Behind the box stands only sky (the rooms' hulls are
// cull shells, never drawn), about 5 in "lighting"; the shaft adds about 1 % to it, and at any
// exposure the final pass's tone map and gamma raise a pixel by at most 0.5/255 per percent of
// added light. Against the cleared "lighting" the shaft shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/light_shaft_renderer.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"

namespace {

using VTRL::RenderSwitches;
using VTRL::Testing::GraphicsProblems;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr int kFrames = 2;
// Pixels this far (in half-resolution texels) outside the box's screen rectangle count as far.
constexpr int kFarMargin = 8;

VTRL::Light* FindLight(VTRL::Scene5& scene, const std::string& name)
{
    for (QXC::Actor* actor : scene.actors) {
        for (QXC::Node* node : actor->lights) {
            if (node->GetName() == name)
                return dynamic_cast<VTRL::Light*>(node);
        }
    }
    return nullptr;
}

// The box's screen rectangle in normalised coordinates (0 to 1, rows in the API's read-back
// order), and a texel's place relative to it.
struct ScreenRect
{
    float x0 = 0.0f, y0 = 0.0f, x1 = -1.0f, y1 = -1.0f;

    bool Inside(int x, int y, uint32_t width, uint32_t height) const
    {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        return u >= x0 && u <= x1 && v >= y0 && v <= y1;
    }
    // More than kFarMargin half-resolution texels away.
    bool FarOutside(int x, int y, uint32_t width, uint32_t height) const
    {
        const float mu = static_cast<float>(kFarMargin) / static_cast<float>(kWidth / 2);
        const float mv = static_cast<float>(kFarMargin) / static_cast<float>(kHeight / 2);
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        return u < x0 - mu || u > x1 + mu || v < y0 - mv || v > y1 + mv;
    }
};

struct ShaftFrame
{
    // "final", RGBA8.
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> final;
    // The half-resolution transparency target as floats (OpenGL only).
    uint32_t transp_width = 0;
    uint32_t transp_height = 0;
    std::vector<float> transp;
    ScreenRect box;
    bool shaft_listed = false;
    std::vector<std::string> scene_log;

    double Luminance(int x, int y) const
    {
        const uint8_t* t = &final[(static_cast<size_t>(y) * width + x) * 4];
        return (0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2]) / 255.0;
    }
    const float* Transp(int x, int y) const { return &transp[(static_cast<size_t>(y) * transp_width + x) * 4]; }
};

class ShaftScene : public VTRL::Scene5Pipeline
{
public:
    // The sky meshes go back for the scene to release.
    ~ShaftScene() override { skyMeshes.swap(m_hidden_sky); }

    QXC::QXC_Status Init() override
    {
        for (int bit : {RenderSwitches::kShadows, RenderSwitches::kSsaoBlur, RenderSwitches::kGlobalIllumination,
                        RenderSwitches::kFilmicTonemapper, RenderSwitches::kBloom, RenderSwitches::kMotionBlur,
                        RenderSwitches::kDepthOfField, RenderSwitches::kParticleSystems,
                        RenderSwitches::kTransparencyBlur})
            SetRenderSwitch(bit, false);
        SetRenderSwitch(RenderSwitches::kHalfResTransparency, true);
        if (VTRL::Light* sun = FindLight(*this, "sun_cube"))
            sun->shape->castShadow = true;
        const QXC::QXC_Status status = Scene5Pipeline::Init();
        m_hidden_sky.swap(skyMeshes);
        return status;
    }

private:
    std::vector<QXC::Mesh*> m_hidden_sky;
};

ShaftFrame RunShaftScene(NGL_api api, bool with_shaft)
{
    ShaftFrame result;
    VTRL::Testing::FrameRun<ShaftScene> run(api, kWidth, kHeight, VTRL::Testing::RunDepthRange::kBackEnd);
    if (!run.Created())
        return result;
    ShaftScene& scene = run.Scene();
    std::unique_ptr<VTRL::LightShadowMap> map;
    EXPECT_EQ(scene.Init(), QXC::QXC_OK);
    VTRL::Light* sun = FindLight(scene, "sun_cube");
    EXPECT_NE(sun, nullptr);
    if (sun) {
        map = VTRL::InitShadowMap(&scene, sun, nullptr, 64);
        sun->SetShadowMap(map.get());
    }
    scene.SetWarmingUp(true);
    scene.WarmUp();
    scene.SetWarmingUp(false);
    scene.animationTimeMs = 0;

    // The map's camera and matrix for the sun as it stands; drawn once, it stays.
    if (map) {
        map->Update(0);
        ::BeginCommandBuffer(3);
        map->Render(3);
        ::EndCommandBuffer(3);
        ::SubmitCommandBuffer(3);
        ::Finish();
    }
    if (sun && !with_shaft) {
        for (VTRL::ShaftValues& values : sun->GetLightshaft()->values)
            values.intensity = 0.0f;
    }
    if (sun) {
        const QXC::Vector3 center = (sun->world_box.min + sun->world_box.max) * 0.5f;
        scene.EnableFreeCamera(true);
        scene.GetFreeCamera()->LookAt(center + QXC::Vector3(0.0f, 2.0f, 24.0f), center,
                                      QXC::Vector3(0.0f, 1.0f, 0.0f));
    }
    for (int frame = 0; frame < kFrames; ++frame)
        run.Frame();
    ::Finish();

    const VTRL::VisibleLists& visible = scene.GetVisibleLists();
    result.shaft_listed = std::find(visible.shaft_lights.begin(), visible.shaft_lights.end(), sun) !=
                          visible.shaft_lights.end();
    result.final = VTRL::Testing::ReadTarget(scene.m_targets.final, NGL_R8_G8_B8_A8_UNORM, &result.width,
                                             &result.height);
    if (api == NGL_OPENGL) {
        const std::vector<uint8_t> bytes =
            VTRL::Testing::ReadTarget(scene.m_targets.half_res_transp, NGL_R32_G32_B32_A32_FLOAT,
                                      &result.transp_width, &result.transp_height);
        result.transp.resize(bytes.size() / sizeof(float));
        std::memcpy(result.transp.data(), bytes.data(), result.transp.size() * sizeof(float));
    }

    // The box's corners on the screen; OpenGL reads the bottom row first, Vulkan the top row.
    if (sun && scene.GetViewCamera()) {
        const QXC::Matrix4x4& vp = scene.GetViewCamera()->viewProjection;
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (const QXC::Vector3& corner : sun->volume_corners) {
            const QXC::Vector4 clip = vp * QXC::Vector4(corner, 1.0f);
            float p[2] = {(clip.x / clip.w) * 0.5f + 0.5f, (clip.y / clip.w) * 0.5f + 0.5f};
            if (api == NGL_VULKAN)
                p[1] = 1.0f - p[1];
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        result.box = ScreenRect{lo[0], lo[1], hi[0], hi[1]};
    }
    run.DestroyScene();
    map.reset();
    run.Close();
    result.scene_log = run.Log().Lines();
    return result;
}

TEST(LightShaftFrames, TheSunsShaftLightsItsScreenAreaAndNothingFarOutsideOnEachApi)
{
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const ShaftFrame lit = RunShaftScene(api, true);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const ShaftFrame dark = RunShaftScene(api, false);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        ASSERT_TRUE(lit.shaft_listed);
        ASSERT_EQ(lit.width, static_cast<uint32_t>(kWidth));
        ASSERT_EQ(lit.final.size(), dark.final.size());
        // The box stands in view without filling it, so that there is a far outside.
        const ScreenRect& box = lit.box;
        ASSERT_GT(box.x1 - box.x0, 0.05f);
        ASSERT_GT(box.y1 - box.y0, 0.05f);
        ASSERT_TRUE(box.x0 > 0.1f || box.x1 < 0.9f || box.y0 > 0.1f || box.y1 < 0.9f);

        size_t inside = 0, brighter = 0, far = 0, unchanged = 0;
        for (int y = 0; y < static_cast<int>(lit.height); ++y) {
            for (int x = 0; x < static_cast<int>(lit.width); ++x) {
                if (box.Inside(x, y, lit.width, lit.height)) {
                    ++inside;
                    brighter += lit.Luminance(x, y) > dark.Luminance(x, y) + 1.5 / 255.0 ? 1 : 0;
                } else if (box.FarOutside(x, y, lit.width, lit.height)) {
                    ++far;
                    const size_t i = (static_cast<size_t>(y) * lit.width + x) * 4;
                    unchanged += std::equal(&lit.final[i], &lit.final[i] + 4, &dark.final[i]) ? 1 : 0;
                }
            }
        }
        EXPECT_GT(brighter, inside / 10) << brighter << " of " << inside << " pixels of the box's area";
        ASSERT_GT(far, 0u);
        EXPECT_EQ(unchanged, far);

        if (api == NGL_OPENGL) {
            ASSERT_EQ(lit.transp_width, static_cast<uint32_t>(kWidth / 2));
            size_t transp_inside = 0, transp_lit = 0, transp_far = 0, transp_clear = 0;
            for (int y = 0; y < static_cast<int>(lit.transp_height); ++y) {
                for (int x = 0; x < static_cast<int>(lit.transp_width); ++x) {
                    const float* t = lit.Transp(x, y);
                    if (box.Inside(x, y, lit.transp_width, lit.transp_height)) {
                        ++transp_inside;
                        transp_lit += (t[0] > 0.0f || t[1] > 0.0f || t[2] > 0.0f) ? 1 : 0;
                    } else if (box.FarOutside(x, y, lit.transp_width, lit.transp_height)) {
                        ++transp_far;
                        // The job's clear value.
                        transp_clear += (t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f && t[3] == 1.0f) ? 1 : 0;
                    }
                }
            }
            EXPECT_GT(transp_lit, transp_inside / 10) << transp_lit << " of " << transp_inside;
            EXPECT_EQ(transp_clear, transp_far);
        }
        for (const std::string& line : lit.scene_log) {
            EXPECT_EQ(line.find("rror"), std::string::npos) << line;
            for (const char* file : {"slice.vert", "box.vert", "lightshaft.frag"}) {
                EXPECT_FALSE(line.find("compile fail") != std::string::npos && line.find(file) != std::string::npos)
                    << line;
            }
        }
    }
}

}  // namespace
