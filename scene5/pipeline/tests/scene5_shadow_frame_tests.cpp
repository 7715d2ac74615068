// Shadow maps in the frames of the authored test scene on OpenGL 4.5 over llvmpipe and Vulkan
// over lavapipe (validation layer on) at 320 x 180: the spot light, turned onto the LOD ball,
// darkens the floor in the ball's shadow when shadows (switch 5)
// are on and brightens no pixel; the lighting passes bind every shadow map they read, so the
// Vulkan back end leaves no draw out for want of a texture. Needs an X server (xvfb-run).
//
// The effects the scene has no objects for yet stay off, as in scene5_frame_tests.
#include <gtest/gtest.h>

#include <dlfcn.h>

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
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/light.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "vtrl/transitions.h"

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

// RGBA8 texels as read back, in the state the frame left the texture in.
std::vector<uint8_t> Read(uint32_t texture)
{
    const auto state = static_cast<NGL_resource_state>(VTRL::Transitions::Get().GetTextureState(texture));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> texels;
    EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state, &width, &height, &texels));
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
    {
        auto scene = std::make_unique<VTRL::Scene5Pipeline>();
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        std::vector<uint32_t> ids = {0, 1, 2};
        scene->SetCommandBuffers(ids);
        scene->SetViewportSize(0, 0, kWidth, kHeight);
        scene->SetTextureType("ETC2");
        EXPECT_EQ(scene->Process(0xffffffffu, "scene_5_high.xml"), QXC::QXC_OK);
        for (int bit : {RenderSwitches::kSsaoBlur, RenderSwitches::kGlobalIllumination,
                        RenderSwitches::kHalfResTransparency, RenderSwitches::kFilmicTonemapper, RenderSwitches::kBloom,
                        RenderSwitches::kMotionBlur, RenderSwitches::kDepthOfField, RenderSwitches::kParticleSystems,
                        RenderSwitches::kTransparencyBlur})
            scene->SetRenderSwitch(bit, false);
        scene->SetRenderSwitch(RenderSwitches::kShadows, shadows);
        EXPECT_EQ(scene->Init(), QXC::QXC_OK);
        TurnTheSpotOntoTheBall(*scene);
        result.shadow_maps = scene->GetShadowMaps().size();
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

        const VTRL::Scene5RenderTargets& t = scene->m_targets;
        const std::vector<uint8_t> normal = Read(t.gbuffer_normal);
        for (size_t i = 0; i + 3 < normal.size(); i += 4)
            result.floor.push_back(normal[i + 1] > 240 && normal[i] > 100 && normal[i] < 156 && normal[i + 2] > 100 &&
                                   normal[i + 2] < 156);
        if (api == NGL_OPENGL) {
            uint32_t width = 0, height = 0;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(::GetTextureContent(
                t.lighting, 0, 0, 0, NGL_R32_G32_B32_A32_FLOAT,
                static_cast<NGL_resource_state>(VTRL::Transitions::Get().GetTextureState(t.lighting)), &width, &height,
                &bytes));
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
        scene.reset();
    }
    VTRL::ShaderFactory::DestroyInstance();
    ::DestroyContext();
    host.reset();
    for (const std::string& line : os->Lines())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    VTRL::Transitions::Release();
    QXC::OS::Release(&QXC::g_os);
    return result;
}

// Validation messages, debug errors and the back ends' "!!!error" lines (a draw left out for a
// binding that names no texture among them), the known unconsumed-output warning of the test
// scene's transparent material aside.
std::vector<std::string> GraphicsProblems()
{
    std::vector<std::string> problems;
    for (const std::string& line : GraphicsLog()) {
        const bool unconsumed_output = line.find("Shader-OutputNotConsumed") != std::string::npos &&
                                       line.find("with no matching attachment") != std::string::npos;
        const bool validation = line.find("Validation layer:") != std::string::npos &&
                                line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) != 0 &&
                                !unconsumed_output;
        if (validation || line.find("type=ERROR") != std::string::npos || line.find("rror") != std::string::npos ||
            line.find("names no texture") != std::string::npos)
            problems.push_back(line);
    }
    return problems;
}

class KeepDriverLoaded : public ::testing::Environment
{
public:
    void SetUp() override { dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); }
};
::testing::Environment* const g_keep_driver = ::testing::AddGlobalTestEnvironment(new KeepDriverLoaded);

TEST(Scene5ShadowFrames, TheSpotShadowDarkensTheFloorInFrontOfTheBallOnEachApi)
{
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult lit = RunFrames(api, false);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const FrameResult shadowed = RunFrames(api, true);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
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
