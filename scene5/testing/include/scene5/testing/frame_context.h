// Test support: the graphics context of a run of the test scene (scene_frames.h) on a software
// driver: OpenGL 4.5 with debug output on llvmpipe in a test window, or Vulkan with the validation
// layer on lavapipe in an X11 window, both logging to CaptureGraphicsLog. Needs an X server
// (xvfb-run).
//
//   VTRL::Testing::SceneFiles files;
//   VTRL::Testing::FrameContext context(api, 320, 180);
//   if (!context.Created())
//       return;
//   ... the scene's run ...
//   context.Close();   // or when it goes
#pragma once

#include <cstdint>
#include <memory>

#include "ngl/ngl.h"

class GraphicsContext;

namespace VTRL::Testing {

class FrameContext
{
public:
    // Registers the API's back end, opens the window of the size and creates the context with
    // that size as the system size; a failure is the test's (the run is left without context).
    FrameContext(NGL_api api, int32_t width, int32_t height);
    ~FrameContext();
    FrameContext(const FrameContext&) = delete;
    FrameContext& operator=(const FrameContext&) = delete;

    bool Created() const { return m_created; }
    // As the harness does: the cameras' projections and planes follow the back end's depth range,
    // until Close.
    void FollowDepthRange();
    // Destroys the shader factory, the context and the window; the depth range back to -1 to 1.
    // Safe to call again.
    void Close();

private:
    std::unique_ptr<::GraphicsContext> m_host;
    bool m_created = false;
    bool m_follows_depth_range = false;
};

}  // namespace VTRL::Testing
