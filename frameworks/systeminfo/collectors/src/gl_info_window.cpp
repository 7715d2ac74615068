/*
 * Sets up GLFW once per process and wraps a hidden window whose desktop OpenGL context is there to
 * be queried. The constructor raises when no window comes back, so a finished object holds one
 * until its destructor runs. Call makeCurrent before any OpenGL call.
 */
#include "gl_info_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <mutex>

#include <hexrt/log.h>
#include <hexrt/require.h>

namespace sysinf {
namespace {

void logGlfwError(int code, const char* description) {
    hexrt::log::Logger::log(hexrt::log::Error, "GLFW error: %s: %s\n", code, description);
}

void initGlfwOnce() {
    static std::once_flag once;
    // A failed glfwInit is not tried again; glfwCreateWindow then returns null and the constructor
    // raises.
    std::call_once(once, [] {
        glfwSetErrorCallback(logGlfwError);
        if (glfwInit() == GLFW_TRUE)
            std::atexit(glfwTerminate);
        hexrt::log::Logger::log(hexrt::log::Info, "GLFW init");
    });
}

} // namespace

GLInfoWindow::GLInfoWindow(int major, int minor) {
    initGlfwOnce();
    // GLFW keeps hints from one window to the next. Without the reset, the profile hint of a 3.2
    // request would make a later 3.1 request fail.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    if (major > 3 || (major == 3 && minor > 1))
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_COMPAT_PROFILE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window_ = glfwCreateWindow(256, 256, "glinfocollector", nullptr, nullptr);
    HEXRT_REQUIRE(window_ != NULL);
}

GLInfoWindow::~GLInfoWindow() { glfwDestroyWindow(window_); }

void GLInfoWindow::makeCurrent() { glfwMakeContextCurrent(window_); }

} // namespace sysinf
