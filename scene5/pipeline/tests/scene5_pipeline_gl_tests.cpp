// The newest scene's initialisation and three frames on the OpenGL back end over llvmpipe, at a
// small viewport, with the authored test scene, the second with the wireframe overlay: no
// back-end error, "final" holds a drawn image and "gbuffer_depth" the scene's depth. Needs an X
// server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"

namespace {

constexpr int32_t kSize = 64;

TEST(Scene5PipelineGl, TheTestSceneInitialisesAndRecordsThreeFrames)
{
    VTRL::Testing::FrameRun<> run(NGL_OPENGL, kSize, kSize);
    ASSERT_TRUE(run.Created());
    VTRL::Scene5Pipeline& scene = run.Scene();
    ASSERT_EQ(scene.Init(), QXC::QXC_OK);
    for (int frame = 0; frame < 3; ++frame) {
        // The second frame draws the wireframe overlay at a line width of 2.
        scene.SetRenderSwitch(VTRL::RenderSwitches::kWireframeAlternate, frame == 1);
        run.Frame();
    }
    ::Finish();

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> final;
    ASSERT_TRUE(::GetTextureContent(scene.m_targets.final, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT,
                                    &width, &height, &final));
    EXPECT_EQ(width, static_cast<uint32_t>(kSize));
    ASSERT_FALSE(final.empty());
    EXPECT_TRUE(std::any_of(final.begin(), final.end(), [](uint8_t value) { return value > 1; }));

    // The G-buffer pass wrote depth nearer than the clear value 1 somewhere.
    std::vector<uint8_t> depth;
    ASSERT_TRUE(::GetTextureContent(scene.m_targets.gbuffer_depth, 0, 0, 0, NGL_D24_UNORM,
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
    run.Close();
    for (const std::string& line : VTRL::Testing::GraphicsLog()) {
        EXPECT_EQ(line.find("type=ERROR"), std::string::npos) << line;
    }
    EXPECT_TRUE(run.Log().Logged("Init render pipeline 1..."));
    EXPECT_TRUE(run.Log().Logged("Init engine components..."));
    for (const std::string& line : run.Log().Lines()) {
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        EXPECT_EQ(line.find("Can not upload"), std::string::npos) << line;
        EXPECT_EQ(line.find("Can not init material"), std::string::npos) << line;
    }
}

}  // namespace
