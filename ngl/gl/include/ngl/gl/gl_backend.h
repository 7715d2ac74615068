// The OpenGL 4 back end (API ids 0 and 1). It works on the GL context the host has made current
// on the calling thread and keeps to that thread.
#pragma once

#include <cstdint>
#include <vector>

// A host that renders the screen into GL textures of its own instead of the window-system
// framebuffer implements this and passes it as platform handle 0 of the context descriptor. The
// back end keeps the pointer until DestroyContext and never deletes it.
struct NGL_gl_adapter_interface
{
    virtual ~NGL_gl_adapter_interface() = default;
    // The GL texture names that stand for the screen, for example one per swap image.
    virtual void GetDefaultTextures(std::vector<uint32_t>& textures) = 0;
    // The index, into that list, of the texture that is the screen for the current frame.
    virtual uint32_t CurrentDefaultTexture() = 0;
};

namespace OGL4 {

// Registers the back end with CreateContext; call once before the first CreateContext.
void RegisterOpenGLBackend();

}  // namespace OGL4
