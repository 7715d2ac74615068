#pragma once
// The renderer query of the window system (GLX_MESA_query_renderer), apart from the OpenGL
// calls because the GLX header brings Xlib's macros with it.

#include <cstdint>
#include <string>

namespace sysinf {

struct GLXRendererInfo {
    // -1 when the query is not offered.
    int64_t videoMemoryMiB = -1;
    // "major.minor.patch" of the driver; empty when the query is not offered.
    std::string driverVersion;
};

// Asks the current GLX context's renderer; the defaults when no GLX context is current or the
// extension is missing.
GLXRendererInfo queryGLXRenderer();

} // namespace sysinf
