/*
 * Wraps an existing GLFW window as a graphics context. The constructor reads the kind, version and
 * flags once from the window's attributes and keeps them in members. Binding, releasing and
 * presenting go straight to GLFW, and the destructor destroys the window only if ownership was
 * handed over.
 */
#include "testfw/glfw/GLFWGraphicsContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <hexrt/require.h>

GLFWGraphicsContext::GLFWGraphicsContext(GLFWwindow* window, bool ownsWindow) : window_(window), ownsWindow_(ownsWindow) {
    if (!window_)
        hexrt::require_exception_core("window", "glfwgraphicscontext", 9, "GLFWGraphicsContext::GLFWGraphicsContext");
    type_ = glfwGetWindowAttrib(window_, GLFW_CLIENT_API) == GLFW_OPENGL_ES_API ? CONTEXT_GLES : CONTEXT_GL;
    major_ = glfwGetWindowAttrib(window_, GLFW_CONTEXT_VERSION_MAJOR);
    minor_ = glfwGetWindowAttrib(window_, GLFW_CONTEXT_VERSION_MINOR);
    if (type_ == CONTEXT_GL) {
        if (glfwGetWindowAttrib(window_, GLFW_OPENGL_PROFILE) == GLFW_OPENGL_CORE_PROFILE) {
            flags_ |= FLAG_CORE_PROFILE;
            if (glfwGetWindowAttrib(window_, GLFW_OPENGL_FORWARD_COMPAT) == GLFW_TRUE)
                flags_ |= FLAG_FORWARD_COMPATIBLE;
        } else {
            // Anything but core lands here, so a context that reports no profile counts as
            // compatibility too.
            flags_ |= FLAG_COMPATIBILITY_PROFILE;
        }
    }
    if (glfwGetWindowAttrib(window_, GLFW_OPENGL_DEBUG_CONTEXT) == GLFW_TRUE)
        flags_ |= FLAG_DEBUG;
    if (glfwGetWindowAttrib(window_, GLFW_CONTEXT_ROBUSTNESS) != GLFW_NO_ROBUSTNESS)
        flags_ |= FLAG_ROBUSTNESS;
}

GLFWGraphicsContext::~GLFWGraphicsContext() {
    if (window_ && ownsWindow_) {
        // This releases the calling thread's binding only; any other thread must release its own
        // before the destructor runs.
        if (glfwGetCurrentContext() == window_)
            glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window_);
    }
    window_ = nullptr;
}

bool GLFWGraphicsContext::makeCurrent() {
    glfwMakeContextCurrent(window_);
    // glfwMakeContextCurrent returns nothing, so success is read back from the thread's binding.
    return glfwGetCurrentContext() == window_;
}

bool GLFWGraphicsContext::doneCurrent() {
    glfwMakeContextCurrent(nullptr);
    return true;
}

bool GLFWGraphicsContext::swapBuffers() {
    glfwSwapBuffers(window_);
    return true;
}
