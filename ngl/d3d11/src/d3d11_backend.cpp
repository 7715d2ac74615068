// Registration with CreateContext.
#include "ngl/d3d11/d3d11_backend.h"

#include "d3d11_instance.h"

namespace D3D11 {

namespace {

bool CreateContext(const NGL_context_descriptor& descriptor)
{
    // Owned from here on by the current-instance pointer: DestroyContext, or CreateContext when
    // initialisation raises, deletes it.
    auto* instance = new D3D11_instance();
    instance->m_context_descriptor = descriptor;
    instance->Init();
    return true;
}

}  // namespace

void RegisterDirect3D11Backend()
{
    ngl::RegisterBackend(ngl::Backend::direct3d11, &CreateContext);
}

}  // namespace D3D11
