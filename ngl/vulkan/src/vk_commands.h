// The nine NGL command buffers, the end of a frame, the key's state requests, draws and dispatches
// of the Vulkan back end (table slots 0-2, 7-9, 12, 21, 27); the viewport request is the shared one.
#pragma once

#include <cstdint>

#include "ngl/ngl_table.h"

namespace VULKAN {

// Waits for command buffer n's last submission, then begins it for one-time submission with
// fresh uniform rings. n outside 0 to 8 is ignored by all three.
void BeginCommandBuffer(uint32_t n);
// Moves the swap-chain image this command buffer drew into to PRESENT_SRC, then ends it.
void EndCommandBuffer(uint32_t n);
// Queues it with its fence; the command buffer that acquired the frame's image waits for it.
void SubmitCommandBuffer(uint32_t n);

// The shared requests (ngl::RequestBlend, ngl::RequestDepth), which also count, for the next
// draw, each request that changes the requested key.
void BlendState(uint32_t job, uint32_t attachment, NGL_blend_func func, uint32_t color_mask);
void DepthState(uint32_t job, NGL_depth_func func, int32_t depth_write);
// A draw that finds no renderer, no index buffer or no room left in its command buffer's uniform
// rings is refused (after a log line) and records nothing.
void Draw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values);
// False when the job names no compute job or the renderer cannot be built or has no ring room.
bool Dispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values);

// NGL_ACTION_END_FRAME ends the frame (id ignored); NGL_ACTION_WINDOW_CHANGED makes the swap
// chain follow the window before the next acquisition; the three NGL_ACTION_CLEAR_COLOR actions set
// the screen's clear colour with its alpha unchanged; other actions do nothing.
void CustomAction(uint32_t id, int32_t action);
// Waits for the nine command buffers, the queue and the device.
void Finish();

}  // namespace VULKAN
