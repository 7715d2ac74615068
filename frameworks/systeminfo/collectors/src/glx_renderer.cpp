/*
 * Reads video memory and driver version of the current GLX renderer; each keeps its default when
 * its own query fails.
 */
#include "glx_renderer.h"

#include <epoxy/glx.h>

namespace sysinf {

GLXRendererInfo queryGLXRenderer() {
    GLXRendererInfo info;
    // Null without a current GLX context, and tested first because DefaultScreen dereferences it.
    Display* display = glXGetCurrentDisplay();
    if (!display || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer"))
        return info;
    unsigned int memory = 0;
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &memory))
        info.videoMemoryMiB = memory;
    unsigned int version[3] = {};
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VERSION_MESA, version))
        info.driverVersion =
            std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
    return info;
}

} // namespace sysinf
