// Registration with CreateContext.
#include "ngl/gl/gl_backend.h"

#include "gl_instance.h"

namespace OGL4 {

namespace {

bool CreateContext(const NGL_context_descriptor& descriptor)
{
    // Owned from here on by the current-instance pointer: DestroyContext, or CreateContext on a
    // failure, deletes it.
    auto* instance = new OGL_instance();
    instance->m_context_descriptor = descriptor;
    // A loader may leave an error behind on a core-profile context.
    glGetError();
    instance->Init(descriptor.m_api, descriptor.m_major_version, descriptor.m_minor_version,
                   descriptor.m_enable_validation);
    return true;
}

}  // namespace

void RegisterOpenGLBackend()
{
    ngl::RegisterBackend(ngl::Backend::opengl4, &CreateContext);
}

}  // namespace OGL4
