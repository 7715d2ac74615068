#pragma once
// The graphics context over the OpenGL or OpenGL ES context of a GLFW window. Its type, version
// and flags are read from the window once, at construction.
//
// Threads: created and destroyed on the thread that owns GLFW (GLFWGraphicsWindow);
// makeCurrent binds the context to the calling thread.

#include <testfw/GraphicsContext.h>

struct GLFWwindow;

class GLFWGraphicsContext : public GraphicsContext {
public:
    // Raises the requirement exception "window" for a null window. With `ownsWindow` the
    // context destroys the window.
    GLFWGraphicsContext(GLFWwindow* window, bool ownsWindow);
    ~GLFWGraphicsContext() override;
    GLFWGraphicsContext(const GLFWGraphicsContext&) = delete;
    GLFWGraphicsContext& operator=(const GLFWGraphicsContext&) = delete;

    bool isValid() override { return window_ != nullptr; }
    // True when the window's context is now current on the calling thread.
    bool makeCurrent() override;
    bool doneCurrent() override;
    bool swapBuffers() override;
    int type() override { return type_; }
    int majorVersion() override { return major_; }
    int minorVersion() override { return minor_; }
    // True when any bit of `flag` is one of the context's flags.
    bool hasFlag(int flag) override { return (flags_ & flag) != 0; }

private:
    GLFWwindow* window_;  // first data member
    int type_ = CONTEXT_GL;
    int major_ = 0;
    int minor_ = 0;
    int flags_ = 0;
    bool ownsWindow_;
};
