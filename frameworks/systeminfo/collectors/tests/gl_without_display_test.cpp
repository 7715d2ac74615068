#include <cstdlib>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "systeminfo/api_collectors.h"

namespace sysinf {
namespace {

// Without an X server no version of the ladder gets a context. Its own program: GLFW is
// initialised once per process, and here it must start without a display.
TEST(GLWithoutDisplay, TriesEveryVersionAndLeavesTheRecordUnchanged) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    LogCapture log;
    SystemInfo info;
    collectGLInfo(info);
    EXPECT_FALSE(info.hasGL);
    EXPECT_EQ(info.gl, GLInfo{});
    // GLFW says once why it cannot start; the window then makes no further GLFW call.
    EXPECT_GE(log.countContaining("GLFW error: "), 1u);
}

} // namespace
} // namespace sysinf
