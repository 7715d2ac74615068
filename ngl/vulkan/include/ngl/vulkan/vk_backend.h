// The Vulkan back end (namespace VULKAN) for API id 6, on an X11 window: the descriptor's
// handle 0 is the X11 Display*, handle 1 the X11 window id.
#pragma once

namespace VULKAN {

// Registers the back end's factory with CreateContext; call before the first CreateContext.
void RegisterVulkanBackend();

}  // namespace VULKAN
