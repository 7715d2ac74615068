#pragma once
// Fills the graphics layer's context descriptor from a host graphics context, as the test harness
// does before CreateContext.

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
    std::vector<int64_t> screenshot_frames;  // parsed from "screenshot_frames"
    int32_t framebuffer_width = 0;  // pixels
    int32_t framebuffer_height = 0;
    NGL_log_function log_function = nullptr;
};

// The API id the context type asks for: 0 gives 7 (no API), OpenGL 0, OpenGL ES 1, Direct3D 11 2,
// type 8 gives 5, Vulkan 6, Direct3D 12 3. False for any other type.
bool ApiForContextType(int context_type, NGL_api& api);

// The X11 window id a Vulkan or Direct3D 12 context keeps as its first data member.
unsigned long NativeWindowOf(const GraphicsContext& context);

// Fills the descriptor; false, with the descriptor untouched, for a context type without an API id.
// Versions: the context's for OpenGL and OpenGL ES, else 1.0. The system colour buffer is
// readable when screenmode is 0 and a screenshot frame is listed. Platform handles on Linux:
// OpenGL none; Vulkan the X11 Display* (in the slot of the module handle), then the X11 window id.
// A Vulkan context that is not a VulkanTestWindow has no display of its own: the slot is null.
bool FillContextDescriptor(GraphicsContext& context, const ContextSettings& settings,
                           NGL_context_descriptor& descriptor);

}  // namespace testfw::host
