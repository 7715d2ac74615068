/*
 * Translates a host graphics context and the harness settings into the descriptor for the graphics
 * layer. The context's type drives everything: it is first mapped to an API id, then selects
 * whether versions or native handles are added to the fields copied from the settings. Vulkan and
 * Direct3D 12 handles are read straight out of the host object's memory, so they depend on its
 * data-member order.
 */
#include "ngl/context_descriptor/ContextDescriptor.h"

#include <cstring>
#include <utility>

#include <testfw/DXGraphicsContext.h>

namespace testfw::host {

namespace {

// Leaves api unwritten when it returns false, so the caller must test the result before reading
// it.
bool ApiForContextType(int context_type, NGL_api& api) {
    switch (context_type) {
    case GraphicsContext::CONTEXT_NONE: api = NGL_NO_API; return true;
    case GraphicsContext::CONTEXT_GL: api = NGL_OPENGL; return true;
    case GraphicsContext::CONTEXT_GLES: api = NGL_OPENGL_ES; return true;
    case GraphicsContext::CONTEXT_DX11: api = NGL_DIRECT3D_11; return true;
    case GraphicsContext::CONTEXT_METAL: api = NGL_METAL_B; return true;
    case GraphicsContext::CONTEXT_VULKAN: api = NGL_VULKAN; return true;
    case GraphicsContext::CONTEXT_DX12: api = NGL_DIRECT3D_12; return true;
    default: return false;
    }
}

// The shared layout of the Vulkan and Direct3D 12 hosts: the window id directly behind the
// virtual-table pointer, then (Vulkan) the Display*.
void* HostDataMember(const GraphicsContext& context, size_t index) {
    void* value = nullptr;
    // Index 0 skips just the virtual-table pointer; with 8-byte pointers, index 1 reads bytes 16
    // to 23. A data member added ahead of these slots in the host would shift both.
    std::memcpy(&value, reinterpret_cast<const char*>(&context) + sizeof(void*) * (1 + index), sizeof value);
    return value;
}

} // namespace

unsigned long NativeWindowOf(const GraphicsContext& context) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(HostDataMember(context, 0)));
}

bool FillContextDescriptor(GraphicsContext& context, const ContextSettings& settings,
                           NGL_context_descriptor& descriptor) {
    const int type = context.type();
    NGL_api api;
    if (!ApiForContextType(type, api))
        return false;

    // Built in a local so that the early return below cannot leave the caller's descriptor half
    // filled.
    NGL_context_descriptor filled;
    filled.m_info = settings.device_selection;
    filled.m_api = api;
    filled.m_enable_validation = settings.validation_layer;
    filled.m_no_fullscreen = false;
    filled.m_system_color_buffer_readable = settings.screenmode == 0 && !settings.screenshot_frames.empty();
    filled.m_system_width = settings.framebuffer_width;
    filled.m_system_height = settings.framebuffer_height;
    filled.m_log_function = settings.log_function;
    switch (type) {
    case GraphicsContext::CONTEXT_GL:
    case GraphicsContext::CONTEXT_GLES:
        filled.m_major_version = context.majorVersion();
        filled.m_minor_version = context.minorVersion();
        break;
    case GraphicsContext::CONTEXT_DX11: {
        // A host of this type that is not a Direct3D 11 context has no device to hand down.
        auto* dx = dynamic_cast<DXGraphicsContext*>(&context);
        if (!dx)
            return false;
        filled.m_handles = {dx->device(), dx->deviceContext(), dx->renderTargetView()};
        break;
    }
    case GraphicsContext::CONTEXT_VULKAN:
        // The handle order is the reverse of the memory order: slot 1, the display, goes first.
        filled.m_handles = {HostDataMember(context, 1), HostDataMember(context, 0)};
        break;
    case GraphicsContext::CONTEXT_DX12:
        filled.m_handles = {HostDataMember(context, 0)};
        break;
    default:
        break;
    }
    descriptor = std::move(filled);
    return true;
}

} // namespace testfw::host
