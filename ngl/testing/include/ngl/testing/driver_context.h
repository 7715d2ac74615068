// Test support: the graphics layer created on a software driver under an X server (Xvfb), for
// checks that draw real frames: OpenGL 4.5 on llvmpipe in a hidden GLFW window, or Vulkan on
// lavapipe in an X11 window with the validation layer loaded and a readable swap chain; or the
// Direct3D 11 back end on the headless reference device, which draws no pixels. Every message the
// graphics layer logs is kept; Complaints() gives the driver's own error reports.
//
//   DriverContext context(GetParam(), 64, 64);
//   ASSERT_TRUE(context.Created()) << context.MessagesText();
//   ... draw through the table, read back with GetTextureContent ...
//   EXPECT_EQ(DriverContext::Complaints(), std::vector<std::string>{});
//
// One context at a time, on the test's thread (GLFW's rule for the OpenGL one).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ngl/ngl.h"

class GraphicsContext;

namespace ngl::testing {

struct ReferenceHost;

enum class Driver
{
    Llvmpipe,  // OpenGL, API id 0
    Lavapipe,  // Vulkan, API id 6
    ReferenceDevice,  // Direct3D 11, API id 2, on the headless reference device (no window)
};

// "llvmpipe", "lavapipe" or "reference", usable as a test-name suffix.
std::string DriverName(Driver driver);
// The two software drivers, for parameterised tests.
std::vector<Driver> SoftwareDrivers();
// The name in test output (found by the test framework's printer).
inline void PrintTo(Driver driver, std::ostream* stream)
{
    *stream << DriverName(driver);
}

class DriverContext
{
public:
    // Registers the driver's back end, opens the window (the reference device: its host) of the
    // size and creates the context (validation on, that size as the system size). On lavapipe a
    // missing validation layer counts as a failure to create.
    DriverContext(Driver driver, int width, int height);
    // Destroys the graphics context, then the window or host.
    ~DriverContext();
    DriverContext(const DriverContext&) = delete;
    DriverContext& operator=(const DriverContext&) = delete;

    bool Created() const { return m_created; }
    Driver GetDriver() const { return m_driver; }
    NGL_api Api() const;
    // The host window (not for the reference device): swapBuffers shows an OpenGL frame; Vulkan
    // presents through the table.
    ::GraphicsContext& Host() { return *m_host; }
    // Lavapipe: resizes the X11 window, as a user resizing it during a run would; false, doing
    // nothing, on the other drivers.
    bool ResizeWindow(int width, int height);

    // The log function of these contexts, for a graphics context a test creates on a host window
    // of its own: what it logs joins Messages() and Complaints().
    static NGL_log_function LogFunction();
    // Every message since creation (kept after destruction until the next context), oldest first.
    static const std::vector<std::string>& Messages();
    static std::string MessagesText();
    // OpenGL debug messages of type ERROR, the validation layer's messages (the loader's debug
    // notes, which arrive through the same callback, left out) and the reference device's
    // messages, which join the messages when the context is destroyed.
    static std::vector<std::string> Complaints();
    // Whether the driver's checks ran: on lavapipe the back end logged that it enabled the
    // validation layer; OpenGL debug output and the reference device's messages are always on.
    bool ChecksEnabled() const;

    // Lavapipe and the reference device: builds, without drawing, the renderer that a triangle
    // draw of the shader code with the vertex buffers would use in the job's subpass, through the
    // job's shader callback (Vulkan: SPIR-V compile and reflection, set and pipeline layouts,
    // pipeline; Direct3D 11: the compiled shaders, their reflection and the input layout). False,
    // after the back end's log line, when it refuses; always on llvmpipe.
    bool BuildRenderer(uint32_t job, uint32_t subpass, uint32_t shader_code,
                       const std::vector<uint32_t>& vertex_buffers) const;

private:
    Driver m_driver;
    std::unique_ptr<::GraphicsContext> m_host;
    std::unique_ptr<ReferenceHost, void (*)(ReferenceHost*)> m_reference;
    bool m_created = false;
};

}  // namespace ngl::testing
