#pragma once
// A host graphics context for tests: a hidden GLFW window with an OpenGL 4.5 core-profile context
// (llvmpipe through GLX under Xvfb).
//
// Threads: GLFW is initialised by the first context of the process, on the calling thread; every
// later context is created, used and destroyed on that same thread. A context created on another
// thread is not valid.

#include <testfw/GraphicsContext.h>

struct GLFWwindow;

namespace testfw::host {

class GlTestContext : public GraphicsContext {
public:
    // Creates the window and leaves its context current on the calling thread.
    explicit GlTestContext(int width = 64, int height = 64);
    ~GlTestContext() override;
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool isValid() override { return m_window != nullptr; }
    bool makeCurrent() override;
    bool doneCurrent() override;
    bool swapBuffers() override;
    int type() override { return CONTEXT_GL; }
    int majorVersion() override;
    int minorVersion() override;
    bool hasFlag(int flag) override;

    // Framebuffer size in pixels.
    int width() const;
    int height() const;

private:
    GLFWwindow* m_window = nullptr;
};

}  // namespace testfw::host
