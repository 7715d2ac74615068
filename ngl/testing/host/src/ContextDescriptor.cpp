/*
 * Turns a host context and the harness settings into the record the graphics layer starts from.
 * FillContextDescriptor first maps the context type to an API id, then gathers the fields in a
 * local record and moves it out as the last step. For Vulkan, the handles depend on the memory
 * layout that NativeWindowOf reads.
 */
#include "testfw/host/ContextDescriptor.h"

#include <cstring>

#include "testfw/host/VulkanTestWindow.h"

namespace testfw::host {

// Writes api only on a match. After false the caller's variable is as it was, which in
// FillContextDescriptor means uninitialised, so the result must be tested before api is read.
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

unsigned long NativeWindowOf(const GraphicsContext& context) {
    // The shared layout of host contexts: the window id directly behind the virtual-table pointer.
    unsigned long window = 0;
    std::memcpy(&window, reinterpret_cast<const char*>(&context) + sizeof(void*), sizeof window);
    return window;
}

bool FillContextDescriptor(GraphicsContext& context, const ContextSettings& settings,
                           NGL_context_descriptor& descriptor) {
    const int type = context.type();
    NGL_api api;
    if (!ApiForContextType(type, api))
        return false;

    // A fresh record, so a descriptor used before keeps nothing: its old handles are replaced, not
    // appended to.
    NGL_context_descriptor filled;
    filled.m_info = settings.device_selection;
    filled.m_api = api;
    if (type == GraphicsContext::CONTEXT_GL || type == GraphicsContext::CONTEXT_GLES) {
        filled.m_major_version = context.majorVersion();
        filled.m_minor_version = context.minorVersion();
    }
    filled.m_enable_validation = settings.validation_layer;
    filled.m_no_fullscreen = false;
    // Both conditions count: screenmode 0 with frames {5} gives true; screenmode 1 with {5}, or 0
    // with no frames, gives false.
    filled.m_system_color_buffer_readable = settings.screenmode == 0 && !settings.screenshot_frames.empty();
    filled.m_system_width = settings.framebuffer_width;
    filled.m_system_height = settings.framebuffer_height;
    filled.m_log_function = settings.log_function;
    if (type == GraphicsContext::CONTEXT_VULKAN) {
        const auto* window = dynamic_cast<const VulkanTestWindow*>(&context);
        // A slot is pushed even without a display, which keeps the window id at index 1.
        filled.m_handles.push_back(window ? static_cast<void*>(window->display()) : nullptr);
        // The id itself travels in the pointer-sized slot. It is no address: cast it back to an
        // integer, never dereference it.
        filled.m_handles.push_back(reinterpret_cast<void*>(static_cast<uintptr_t>(NativeWindowOf(context))));
    }
    descriptor = std::move(filled);
    return true;
}

} // namespace testfw::host
