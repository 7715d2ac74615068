// The per-frame slots of the OpenGL back end: jobs, state requests, draws and dispatches. GL has
// no command buffers: every call acts on the context at once.
#pragma once

#include <cstdint>

#include "ngl/ngl_table.h"

namespace OGL4 {

void Begin(uint32_t job, uint32_t command_buffer);
void NextSubpass(uint32_t job);
void End(uint32_t job);
void BlendState(uint32_t job, uint32_t attachment, NGL_blend_func func, uint32_t color_mask);
void DepthState(uint32_t job, NGL_depth_func func, int32_t depth_write);
void ViewportScissor(uint32_t job, const int32_t* viewport, const int32_t* scissor);
void Draw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values);
bool Dispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values);
void DeleteRenderers(uint32_t job);
void Flush();
void Finish();

}  // namespace OGL4
