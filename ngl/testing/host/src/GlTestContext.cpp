/*
 * Wraps one hidden GLFW window and the OpenGL context that belongs to it. A constructor that fails
 * leaves m_window null, and the other methods test that pointer before they call GLFW, so an
 * invalid context answers false or 0. Which context is current is state of the thread, not of the
 * object: constructing a second context displaces the first, and callers switch back with
 * makeCurrent.
 */
#include "ngl/testing/host/GlTestContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "testfw/glfw/GlfwStartup.h"

namespace testfw::host {

GlTestContext::GlTestContext(int width, int height) {
    if (!glfw::readyOnThisThread())
        return;
    // Hints are global to GLFW and outlast a window's creation, so those set for an earlier window
    // would otherwise carry over into this one.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
    // The version is a minimum; a driver may hand out a later compatible one, which majorVersion
    // and minorVersion then report.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    m_window = glfwCreateWindow(width, height, "vantrel test", nullptr, nullptr);
    if (m_window)
        glfwMakeContextCurrent(m_window);
}

GlTestContext::~GlTestContext() {
    if (!m_window)
        return;
    // Detaches only its own context, so destroying one object leaves another's current context in
    // place.
    if (glfwGetCurrentContext() == m_window)
        glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(m_window);
}

bool GlTestContext::makeCurrent() {
    if (!m_window)
        return false;
    glfwMakeContextCurrent(m_window);
    // glfwMakeContextCurrent returns nothing, so reading the current context back is how a failed
    // switch shows.
    return glfwGetCurrentContext() == m_window;
}

bool GlTestContext::doneCurrent() {
    if (!m_window)
        return false;
    // Detaches whichever context the calling thread has current, even if it belongs to another
    // object.
    glfwMakeContextCurrent(nullptr);
    return true;
}

bool GlTestContext::swapBuffers() {
    if (!m_window)
        return false;
    glfwSwapBuffers(m_window);
    return true;
}

int GlTestContext::majorVersion() {
    return m_window ? glfwGetWindowAttrib(m_window, GLFW_CONTEXT_VERSION_MAJOR) : 0;
}

int GlTestContext::minorVersion() {
    return m_window ? glfwGetWindowAttrib(m_window, GLFW_CONTEXT_VERSION_MINOR) : 0;
}

// Answers from the attributes of the context actually created, not from the hints. A flag outside
// the cases gives false.
bool GlTestContext::hasFlag(int flag) {
    if (!m_window)
        return false;
    switch (flag) {
    case FLAG_CORE_PROFILE:
        return glfwGetWindowAttrib(m_window, GLFW_OPENGL_PROFILE) == GLFW_OPENGL_CORE_PROFILE;
    case FLAG_COMPATIBILITY_PROFILE:
        return glfwGetWindowAttrib(m_window, GLFW_OPENGL_PROFILE) == GLFW_OPENGL_COMPAT_PROFILE;
    case FLAG_DEBUG:
        return glfwGetWindowAttrib(m_window, GLFW_OPENGL_DEBUG_CONTEXT) == GLFW_TRUE;
    case FLAG_FORWARD_COMPATIBLE:
        return glfwGetWindowAttrib(m_window, GLFW_OPENGL_FORWARD_COMPAT) == GLFW_TRUE;
    case FLAG_ROBUSTNESS:
        // Either reset strategy counts as robust, whether it loses the context on a reset or gives
        // no notification.
        return glfwGetWindowAttrib(m_window, GLFW_CONTEXT_ROBUSTNESS) != GLFW_NO_ROBUSTNESS;
    default:
        return false;
    }
}

int GlTestContext::width() const {
    int width = 0;
    // GLFW accepts null for the dimension not wanted; without a window the result stays 0.
    if (m_window)
        glfwGetFramebufferSize(m_window, &width, nullptr);
    return width;
}

int GlTestContext::height() const {
    int height = 0;
    if (m_window)
        glfwGetFramebufferSize(m_window, nullptr, &height);
    return height;
}

} // namespace testfw::host
