#pragma once
// A GLFW window with an OpenGL or OpenGL ES context.
//
// Threads: GLFW is initialised by the first create of the process and lives until it ends. Every
// GLFW call of the process belongs to the thread of that first create; create on another thread
// fails.

#include <string>
#include <utility>
#include <vector>

#include <testfw/GraphicsContext.h>
#include <testfw/glfw/GraphicsWindow.h>
#include <testfw/api_definition.h>

struct GLFWwindow;

class GLFWGraphicsWindow : public GraphicsWindow {
public:
    GLFWGraphicsWindow() = default;
    ~GLFWGraphicsWindow() override;
    GLFWGraphicsWindow(const GLFWGraphicsWindow&) = delete;
    GLFWGraphicsWindow& operator=(const GLFWGraphicsWindow&) = delete;

    // Takes effect at the next create.
    void setFormat(const GraphicsFormat& format) { format_ = format; }

    // Creates the window. A width or height below 1 makes it full screen at the primary monitor's
    // resolution. `api` "desktop..." asks for desktop OpenGL ("desktop_core": the forward-
    // compatible core profile above 3.1), anything else OpenGL ES; the version is that of the last
    // matching definition of `apis`. Raises the requirement exception "window_ != NULL" when the
    // window cannot be made (GLFW logs why first).
    void create(int width, int height, const std::string& title, bool fullscreen,
                const std::vector<tfw::ApiDefinition>& apis, const std::string& api, bool hidden);

    // The GLFW window, owned by this object; null until create.
    GLFWwindow* handle() const { return window_; }

    int width() override;
    int height() override;
    bool shouldClose() override;
    void pollEvents() override;
    void requestClose() override;

    // The window hints create sets after resetting them to their defaults, in order, as GLFW
    // hint and value pairs.
    static std::vector<std::pair<int, int>> windowHints(const GraphicsFormat& format,
                                                        const std::vector<tfw::ApiDefinition>& apis,
                                                        const std::string& api, bool hidden);

private:
    GLFWwindow* window_ = nullptr;
    GraphicsFormat format_;
};
