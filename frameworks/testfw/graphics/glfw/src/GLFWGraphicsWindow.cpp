/*
 * Creates and drives one GLFW window whose context follows a requested interface, version and
 * buffer format. The request is first turned into a plain list of hints, which needs no running
 * GLFW, and create then applies that list and opens the window. A failed creation ends in an
 * exception with window_ null. While window_ is null, the size queries answer 0, shouldClose
 * answers false, and the event and close calls do nothing.
 */
#include "testfw/glfw/GLFWGraphicsWindow.h"

#include "testfw/glfw/GlfwStartup.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <hexrt/log.h>
#include <hexrt/require.h>

namespace {

// The last definition of that kind with a version, or null.
const tfw::ApiDefinition* lastOfType(const std::vector<tfw::ApiDefinition>& apis, tfw::ApiDefinition::Type type) {
    // Later matches overwrite earlier ones. The result points into apis and must not outlive it.
    const tfw::ApiDefinition* found = nullptr;
    for (const tfw::ApiDefinition& definition : apis)
        if (definition.type == type)
            found = &definition;
    return found;
}

} // namespace

GLFWGraphicsWindow::~GLFWGraphicsWindow() {
    if (window_)
        glfwDestroyWindow(window_);
}

std::vector<std::pair<int, int>> GLFWGraphicsWindow::windowHints(const GraphicsFormat& format,
                                                                 const std::vector<tfw::ApiDefinition>& apis,
                                                                 const std::string& api, bool hidden) {
    const bool desktop = api.find("desktop") != std::string::npos;
    // Core needs the exact text, while "desktop" anywhere selects OpenGL: "desktop_core_x" gives a
    // compatibility profile.
    const bool core = api == "desktop_core";
    const tfw::ApiDefinition* definition = lastOfType(apis, desktop ? tfw::ApiDefinition::GL : tfw::ApiDefinition::ES);
    const int major = definition ? definition->major : 0;
    const int minor = definition ? definition->minor : 0;

    std::vector<std::pair<int, int>> hints;
    // Without a version GLFW's default (1.0) takes whatever the driver offers; 0.0 would be refused.
    if (major >= 1) {
        hints.emplace_back(GLFW_CONTEXT_VERSION_MAJOR, major);
        // A major version without a minor asks for minor 0, so 4 and -1 become 4.0.
        hints.emplace_back(GLFW_CONTEXT_VERSION_MINOR, minor < 0 ? 0 : minor);
    }
    const std::pair<int, int> sizes[] = {
        {GLFW_RED_BITS, format.red},     {GLFW_GREEN_BITS, format.green},     {GLFW_BLUE_BITS, format.blue},
        {GLFW_ALPHA_BITS, format.alpha}, {GLFW_DEPTH_BITS, format.depth},     {GLFW_STENCIL_BITS, format.stencil},
        {GLFW_SAMPLES, format.samples},
    };
    // Zero is a real request and is passed on; a negative size adds no hint, which leaves GLFW's
    // default in force.
    for (const auto& [hint, value] : sizes)
        if (value >= 0)
            hints.emplace_back(hint, value);
    if (hidden)
        hints.emplace_back(GLFW_VISIBLE, GLFW_FALSE);

    if (!desktop) {
        hints.emplace_back(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    } else {
        hints.emplace_back(GLFW_CLIENT_API, GLFW_OPENGL_API);
        // GLFW rejects a profile request below OpenGL 3.2, so 3.1 gets none even for
        // "desktop_core".
        if (major > 3 || (major == 3 && minor > 1)) {
            if (core) {
                hints.emplace_back(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
                hints.emplace_back(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
            } else {
                hints.emplace_back(GLFW_OPENGL_PROFILE, GLFW_OPENGL_COMPAT_PROFILE);
            }
        }
    }
    hints.emplace_back(GLFW_RESIZABLE, GLFW_FALSE);
    return hints;
}

void GLFWGraphicsWindow::create(int width, int height, const std::string& title, bool fullscreen,
                                const std::vector<tfw::ApiDefinition>& apis, const std::string& api, bool hidden) {
    // Clearing the pointer matters because a failure further down would otherwise leave it on a
    // destroyed window.
    if (window_) {
        glfwDestroyWindow(window_);
        window_ = nullptr;
    }
    if (testfw::glfw::readyOnThisThread()) {
        GLFWmonitor* monitor = nullptr;
        // One missing dimension replaces both: 0 x 600 on a 1920 x 1080 monitor opens full screen
        // at 1920 x 1080. Without a video mode the size stays invalid and no window is created.
        if (width < 1 || height < 1) {
            monitor = glfwGetPrimaryMonitor();
            if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
                width = mode->width;
                height = mode->height;
            }
        } else if (fullscreen) {
            monitor = glfwGetPrimaryMonitor();
        }
        // Hints are global to GLFW and persist between windows, so those of an earlier window must
        // be reset first.
        glfwDefaultWindowHints();
        for (const auto& [hint, value] : windowHints(format_, apis, api, hidden))
            glfwWindowHint(hint, value);
        if (width >= 1 && height >= 1)
            window_ = glfwCreateWindow(width, height, title.c_str(), monitor, nullptr);
    }
    // Every failure meets here: GLFW not ready on this thread, no usable size, or creation
    // refused.
    if (window_ == nullptr)
        hexrt::require_exception_core("window_ != NULL", "glfwgraphicswindow", 149, "GLFWGraphicsWindow::create");
}

int GLFWGraphicsWindow::width() {
    int width = 0;
    if (window_)
        glfwGetWindowSize(window_, &width, nullptr);
    return width;
}

int GLFWGraphicsWindow::height() {
    int height = 0;
    if (window_)
        glfwGetWindowSize(window_, nullptr, &height);
    return height;
}

bool GLFWGraphicsWindow::shouldClose() {
    return window_ && glfwWindowShouldClose(window_) == GLFW_TRUE;
}

void GLFWGraphicsWindow::pollEvents() {
    // glfwPollEvents serves all GLFW windows of the process, not just this one.
    if (window_)
        glfwPollEvents();
}

void GLFWGraphicsWindow::requestClose() {
    if (window_)
        glfwSetWindowShouldClose(window_, GLFW_TRUE);
}
