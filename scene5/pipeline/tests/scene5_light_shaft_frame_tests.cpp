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

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <testfw/host/ContextDescriptor.h>
#include <testfw/host/GlTestContext.h>
#include <testfw/host/VulkanTestWindow.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "ngl/vulkan/vk_backend.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/file.h"
#include "qxc/light_shape.h"
#include "qxc/math_utils.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/light_shaft_renderer.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "vtrl/transitions.h"

namespace {

using VTRL::RenderSwitches;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr int kFrames = 2;
// Pixels this far (in half-resolution texels) outside the box's screen rectangle count as far.
constexpr int kFarMargin = 8;

std::vector<std::string>& GraphicsLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureGraphicsLog(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GraphicsLog().push_back(text);
}

std::vector<std::string> GraphicsProblems()
{
    std::vector<std::string> problems;
    for (const std::string& line : GraphicsLog()) {
        const bool unconsumed_output = line.find("Shader-OutputNotConsumed") != std::string::npos &&
                                       line.find("with no matching attachment") != std::string::npos;
        const bool validation = line.find("Validation layer:") != std::string::npos &&
                                line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) != 0 &&
                                !unconsumed_output;
        if (validation || line.find("type=ERROR") != std::string::npos || line.find("rror") != std::string::npos)
            problems.push_back(line);
    }
    return problems;
}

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
    GraphicsLog().clear();
    VTRL::Transitions::Release();
    QXC::Testing::RecordingOS* os = QXC::Testing::RecordingOS::Install();
    QXC::Testing::DataFolder folder;
    QXC::File::ClearDataPaths();
    QXC::File::SetWritePath(folder.Path().string());
    QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
    QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
    QXC::File::AddDataPath("scene5");

    std::unique_ptr<GraphicsContext> host;
    NGL_context_descriptor descriptor;
    if (api == NGL_OPENGL) {
        OGL4::RegisterOpenGLBackend();
        auto context = std::make_unique<testfw::host::GlTestContext>(kWidth, kHeight);
        EXPECT_TRUE(context->isValid()) << "no OpenGL context; run under xvfb-run";
        descriptor.m_api = NGL_OPENGL;
        descriptor.m_major_version = 4;
        descriptor.m_minor_version = 5;
        descriptor.m_enable_validation = true;
        descriptor.m_system_width = kWidth;
        descriptor.m_system_height = kHeight;
        descriptor.m_log_function = CaptureGraphicsLog;
        host = std::move(context);
    } else {
        VULKAN::RegisterVulkanBackend();
        auto window = std::make_unique<testfw::host::VulkanTestWindow>(kWidth, kHeight);
        EXPECT_TRUE(window->isValid()) << "no X11 display; run under xvfb-run";
        testfw::host::ContextSettings settings;
        settings.validation_layer = true;
        settings.framebuffer_width = kWidth;
        settings.framebuffer_height = kHeight;
        settings.log_function = CaptureGraphicsLog;
        EXPECT_TRUE(testfw::host::FillContextDescriptor(*window, settings, descriptor));
        host = std::move(window);
    }
    if (!host->isValid() || !::CreateContext(descriptor)) {
        ADD_FAILURE() << "no context for API " << api;
        QXC::OS::Release(&QXC::g_os);
        return result;
    }
    // As the harness does: the cameras' projections and planes follow the back end's depth range.
    QXC::SetZeroToOneDepth(::GetInteger(NGL_DEPTH_RANGE) == NGL_ZERO_TO_ONE);
    {
        std::unique_ptr<VTRL::LightShadowMap> map;
        auto scene = std::make_unique<ShaftScene>();
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        std::vector<uint32_t> ids = {0, 1, 2};
        scene->SetCommandBuffers(ids);
        scene->SetViewportSize(0, 0, kWidth, kHeight);
        scene->SetTextureType("ETC2");
        EXPECT_EQ(scene->Process(0xffffffffu, "scene_5_high.xml"), QXC::QXC_OK);
        EXPECT_EQ(scene->Init(), QXC::QXC_OK);
        VTRL::Light* sun = FindLight(*scene, "sun_cube");
        EXPECT_NE(sun, nullptr);
        if (sun) {
            map = VTRL::InitShadowMap(scene.get(), sun, nullptr, 64);
            sun->SetShadowMap(map.get());
        }
        scene->SetWarmingUp(true);
        scene->WarmUp();
        scene->SetWarmingUp(false);
        scene->animationTimeMs = 0;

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
            scene->EnableFreeCamera(true);
            scene->GetFreeCamera()->LookAt(center + QXC::Vector3(0.0f, 2.0f, 24.0f), center,
                                           QXC::Vector3(0.0f, 1.0f, 0.0f));
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            for (uint32_t& id : ids)
                id = (id + count) % (count * sets);
            scene->SetCommandBuffers(ids);
            scene->animationTimeMs += 40;
            scene->Animate();
            scene->Render();
            ::EndCommandBuffer(scene->GetLastCommandBuffer());
            ::SubmitCommandBuffer(scene->GetLastCommandBuffer());
        }
        ::Finish();

        const VTRL::VisibleLists& visible = scene->GetVisibleLists();
        result.shaft_listed = std::find(visible.shaft_lights.begin(), visible.shaft_lights.end(), sun) !=
                              visible.shaft_lights.end();
        const auto state = [](uint32_t texture) {
            return static_cast<NGL_resource_state>(VTRL::Transitions::Get().GetTextureState(texture));
        };
        const uint32_t final = scene->m_targets.final;
        EXPECT_TRUE(::GetTextureContent(final, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state(final), &result.width,
                                        &result.height, &result.final));
        if (api == NGL_OPENGL) {
            const uint32_t transp = scene->m_targets.half_res_transp;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(::GetTextureContent(transp, 0, 0, 0, NGL_R32_G32_B32_A32_FLOAT, state(transp),
                                            &result.transp_width, &result.transp_height, &bytes));
            result.transp.resize(bytes.size() / sizeof(float));
            std::memcpy(result.transp.data(), bytes.data(), result.transp.size() * sizeof(float));
        }

        // The box's corners on the screen; OpenGL reads the bottom row first, Vulkan the top row.
        if (sun && scene->GetViewCamera()) {
            const QXC::Matrix4x4& vp = scene->GetViewCamera()->viewProjection;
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
        scene.reset();
    }
    VTRL::ShaderFactory::DestroyInstance();
    ::DestroyContext();
    QXC::SetZeroToOneDepth(false);
    host.reset();
    result.scene_log = os->Lines();
    VTRL::Transitions::Release();
    QXC::OS::Release(&QXC::g_os);
    return result;
}

// lavapipe keeps a few bytes past vkDestroyDevice; kept loaded, the driver stays nameable in
// leak reports, where the sanitizer suppressions list it.
class KeepDriverLoaded : public ::testing::Environment
{
public:
    void SetUp() override { dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); }
};
::testing::Environment* const g_keep_driver = ::testing::AddGlobalTestEnvironment(new KeepDriverLoaded);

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
