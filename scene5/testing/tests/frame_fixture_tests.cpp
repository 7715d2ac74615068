// The frame fixture's own checks: which graphics-log lines count as complaints, the run's files,
// and a context on each software driver whose messages reach the graphics log, so that a frame
// test's "no complaints" is never empty for want of lines. Needs an X server (xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/os.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"

namespace VTRL::Testing {
namespace {

bool Logged(const std::string& part)
{
    const std::vector<std::string>& lines = GraphicsLog();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(FrameFixture, GraphicsProblemsAreTheComplaintsWithoutTheKnownWarning)
{
    struct Case
    {
        const char* line;
        bool problem;
        bool problem_with_more;
    };
    const Case cases[] = {
        {"[ ERROR ] Validation layer: VUID-vkCmdDraw-None-02699: descriptor never updated", true, true},
        {"[ DEBUG ] Validation layer: Loader Message searching for layers", false, false},
        {"[ WARNING ] Validation layer: Shader-OutputNotConsumed: location 1 with no matching attachment", false,
         false},
        {"[ WARNING ] Validation layer: Shader-OutputNotConsumed: location 1 not read by the next stage", true, true},
        {"GL debug: type=ERROR severity=HIGH GL_INVALID_OPERATION", true, true},
        {"Compile error: lightshaft.frag", true, true},
        {"binding 2 names no texture", false, true},
        {"GL_RENDERER: llvmpipe", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GraphicsLog() = {c.line};
        EXPECT_EQ(GraphicsProblems().size(), c.problem ? 1u : 0u);
        EXPECT_EQ(GraphicsProblems({"names no texture"}).size(), c.problem_with_more ? 1u : 0u);
    }
    GraphicsLog().clear();
}

TEST(FrameFixture, SceneFilesFindTheTestSceneAndGoWithTheirLog)
{
    GraphicsLog() = {"a line of the last run"};
    std::string write_path;
    {
        SceneFiles files;
        EXPECT_TRUE(GraphicsLog().empty());
        EXPECT_EQ(QXC::g_os, &files.Log());
        EXPECT_TRUE(QXC::File::Exists("scene_5_high.xml"));
        EXPECT_TRUE(QXC::File::Exists("shaders/scene5/final.frag"));
        write_path = QXC::File::GetWritePath();
        EXPECT_TRUE(std::filesystem::is_directory(write_path)) << write_path;
    }
    EXPECT_EQ(QXC::g_os, nullptr);
    EXPECT_FALSE(std::filesystem::exists(write_path)) << write_path;
}

class FrameFixtureContext : public ::testing::TestWithParam<NGL_api>
{
};

TEST_P(FrameFixtureContext, TheBackEndsMessagesReachTheGraphicsLog)
{
    SceneFiles files;
    FrameContext context(GetParam(), 64, 64);
    ASSERT_TRUE(context.Created());
    // What each back end logs when it creates its context; on Vulkan, that validation is on.
    EXPECT_TRUE(Logged(GetParam() == NGL_OPENGL ? "GL_RENDERER:" : "validation_layers_is_enabled 1"))
        << GraphicsLog().size() << " lines";
    context.Close();
    EXPECT_FALSE(context.Created());
    context.Close();
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SoftwareDrivers, FrameFixtureContext, ::testing::Values(NGL_OPENGL, NGL_VULKAN),
                         [](const ::testing::TestParamInfo<NGL_api>& info) {
                             return std::string(info.param == NGL_OPENGL ? "llvmpipe" : "lavapipe");
                         });

}  // namespace
}  // namespace VTRL::Testing
