// The newest scene's initialisation and three frames on the OpenGL back end over llvmpipe, at a
// small viewport, with the authored test scene, the second with the wireframe overlay: no
// back-end error, "final" holds a drawn image and "gbuffer_depth" the scene's depth. Needs an X
// server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <testfw/host/GlTestContext.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene5_pipeline.h"
#include "vtrl/transitions.h"

namespace {

constexpr int32_t kSize = 64;

std::vector<std::string>& GraphicsLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureGraphicsLog(const char* format, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GraphicsLog().push_back(text);
}

TEST(Scene5PipelineGl, TheTestSceneInitialisesAndRecordsThreeFrames)
{
    GraphicsLog().clear();
    VTRL::Transitions::Release();
    QXC::Testing::RecordingOS* os = QXC::Testing::RecordingOS::Install();
    QXC::Testing::DataFolder folder;
    QXC::File::SetWritePath(folder.Path().string());
    QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
    QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
    QXC::File::AddDataPath("scene5");

    OGL4::RegisterOpenGLBackend();
    auto context = std::make_unique<testfw::host::GlTestContext>(kSize, kSize);
    ASSERT_TRUE(context->isValid()) << "no OpenGL context; run under xvfb-run";
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_OPENGL;
    descriptor.m_major_version = 4;
    descriptor.m_minor_version = 5;
    descriptor.m_enable_validation = true;
    descriptor.m_system_width = kSize;
    descriptor.m_system_height = kSize;
    descriptor.m_log_function = CaptureGraphicsLog;
    ASSERT_TRUE(::CreateContext(descriptor));

    {
        auto scene = std::make_unique<VTRL::Scene5Pipeline>();
        uint32_t count = 0, sets = 0;
        scene->GetCommandBufferConfiguration(count, sets);
        std::vector<uint32_t> ids = {0, 1, 2};
        scene->SetCommandBuffers(ids);
        scene->SetViewportSize(0, 0, kSize, kSize);
        scene->SetTextureType("ETC2");
        ASSERT_EQ(scene->Process(0xffffffffu, "scene_5_high.xml"), QXC::QXC_OK);
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        for (int frame = 0; frame < 3; ++frame) {
            // The second frame draws the wireframe overlay at a line width of 2.
            scene->SetRenderSwitch(VTRL::RenderSwitches::kWireframeAlternate, frame == 1);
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

        uint32_t width = 0, height = 0;
        std::vector<uint8_t> final;
        ASSERT_TRUE(::GetTextureContent(scene->m_targets.final, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT,
                                        &width, &height, &final));
        EXPECT_EQ(width, static_cast<uint32_t>(kSize));
        ASSERT_FALSE(final.empty());
        EXPECT_TRUE(std::any_of(final.begin(), final.end(), [](uint8_t value) { return value > 1; }));

        // The G-buffer pass wrote depth nearer than the clear value 1 somewhere.
        std::vector<uint8_t> depth;
        ASSERT_TRUE(::GetTextureContent(scene->m_targets.gbuffer_depth, 0, 0, 0, NGL_D24_UNORM,
                                        NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE, &width, &height, &depth));
        ASSERT_EQ(depth.size(), size_t{kSize} * kSize * sizeof(float));
        size_t nearer = 0;
        for (size_t i = 0; i < depth.size() / sizeof(float); ++i) {
            float value = 0.0f;
            std::memcpy(&value, depth.data() + i * sizeof(float), sizeof(float));
            if (value < 1.0f)
                ++nearer;
        }
        EXPECT_GT(nearer, 0u);
        scene.reset();
    }
    ::DestroyContext();
    for (const std::string& line : GraphicsLog()) {
        EXPECT_EQ(line.find("type=ERROR"), std::string::npos) << line;
    }
    EXPECT_TRUE(os->Logged("Init render pipeline 1..."));
    EXPECT_TRUE(os->Logged("Init engine components..."));
    for (const std::string& line : os->Lines()) {
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        EXPECT_EQ(line.find("Can not upload"), std::string::npos) << line;
        EXPECT_EQ(line.find("Can not init material"), std::string::npos) << line;
    }
    context.reset();
    VTRL::Transitions::Release();
    QXC::OS::Release(&QXC::g_os);
}

}  // namespace
