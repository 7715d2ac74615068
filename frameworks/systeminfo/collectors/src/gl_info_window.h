#pragma once
// The hidden window with a desktop OpenGL context that the OpenGL information collector reads
// through. GLFW is initialised once per process on first use and terminated at process exit.

struct GLFWwindow;

namespace sysinf {

class GLInfoWindow {
public:
    // A hidden, non-resizable 256 x 256 window with a context of at least `major`.`minor`, the
    // compatibility profile above 3.1, 8-bit colour without alpha and a 24-bit depth buffer.
    // Raises the core runtime's requirement exception when GLFW gives no window.
    GLInfoWindow(int major, int minor);
    // Destroys the window and with it the context, which is then current nowhere.
    ~GLInfoWindow();
    GLInfoWindow(const GLInfoWindow&) = delete;
    GLInfoWindow& operator=(const GLInfoWindow&) = delete;

    // Makes the context current on the calling thread.
    void makeCurrent();

private:
    GLFWwindow* window_ = nullptr;
};

} // namespace sysinf
