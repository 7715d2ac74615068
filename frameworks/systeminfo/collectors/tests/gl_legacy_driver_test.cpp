#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "systeminfo/api_collectors.h"

namespace sysinf {
namespace {

// Mesa told to offer OpenGL 2.1 only, as an old driver would. Its own program: the driver reads
// the override once per display.
TEST(GLOnALegacyDriver, FallsBackToTwoPointOneAndReadsWhatItDefines) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    LogCapture log;
    SystemInfo info;
    collectGLInfo(info);
    ASSERT_TRUE(info.hasGL);
    const GLInfo& gl = info.gl;
    EXPECT_EQ(gl.versionMajor, 2);
    EXPECT_EQ(gl.versionMinor, 1);
    // 4.4 down to 3.0 failed, each with a GLFW error.
    EXPECT_GE(log.countContaining("GLFW error: "), 9u);
    // The limits of 1.1, 1.2, 1.3, 1.4 and 2.0 only.
    ASSERT_EQ(gl.limits.size(), 33u);
    EXPECT_EQ(gl.limits.back().first, "GL_MAX_TEXTURE_COORDS");
    EXPECT_FALSE(gl.GL_SHADING_LANGUAGE_VERSION.empty());
    EXPECT_EQ(gl.GL_MAX_COMPUTE_WORK_GROUP_SIZE, (std::array<int32_t, 3>{-1, -1, -1}));
    EXPECT_TRUE(gl.GL_PROGRAM_BINARY_FORMATS.empty());
    // The extensions come split from the one extension string, sorted.
    ASSERT_GT(gl.GL_EXTENSIONS.size(), 50u);
    EXPECT_TRUE(std::is_sorted(gl.GL_EXTENSIONS.begin(), gl.GL_EXTENSIONS.end()));
    EXPECT_TRUE(std::none_of(gl.GL_EXTENSIONS.begin(), gl.GL_EXTENSIONS.end(),
                             [](const std::string& e) { return e.empty() || e.find(' ') != std::string::npos; }));
}

} // namespace
} // namespace sysinf
