#pragma once
// Fills the graphics layer's context descriptor from a host graphics context: what the graphics
// test base hands to CreateContext, and what the tests' host contexts hand to it the same way.

#include <cstdint>
#include <string>
#include <vector>

#include <ngl/ngl.h>
#include <testfw/GraphicsContext.h>

namespace testfw::host {

// What the harness takes from the test's settings and its environment.
struct ContextSettings {
    std::string device_selection;  // Vulkan: device name[;index]; Direct3D 12: ...;adapter id
    bool validation_layer = false;  // the setting "validation_layer"
    int32_t screenmode = 0;  // the setting "screenmode": 0 on screen
    std::vector<int32_t> screenshot_frames;  // parsed from "screenshot_frames"
    int32_t framebuffer_width = 0;  // pixels
    int32_t framebuffer_height = 0;
    NGL_log_function log_function = nullptr;
};

// The X11 window id that a Vulkan or Direct3D 12 host context keeps as its first data member,
// directly behind the virtual-table pointer.
unsigned long NativeWindowOf(const GraphicsContext& context);

// Fills the descriptor; false, with the descriptor untouched, for a context type without an API
// id and for a Direct3D 11 type on a context that is not a DXGraphicsContext. API ids: type 0
// gives 7 (no API), OpenGL 0, OpenGL ES 1, Direct3D 11 2, type 8 gives 5, Vulkan 6, Direct3D 12 3.
// Versions: the context's for OpenGL and OpenGL ES, else 1.0. The system colour buffer is
// readable when screenmode is 0 and a screenshot frame is listed. Platform handles: Direct3D 11
// the context's device, immediate context and render-target view; Vulkan the X11 Display* that
// the host keeps behind its window id (in the slot of the program's module handle), then the
// window id; Direct3D 12 the window id; none for the others.
bool FillContextDescriptor(GraphicsContext& context, const ContextSettings& settings,
                           NGL_context_descriptor& descriptor);

}  // namespace testfw::host
