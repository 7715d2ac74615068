// The per-frame slots of the OpenGL back end: jobs, state requests, draws and dispatches. GL has
// no command buffers: every call acts on the context at once.
#pragma once

#include <cstdint>

#include "ngl/ngl_table.h"

namespace OGL4 {

struct OGL_job;

// The job the id names, or null for an id that names none (NGL_REFUSED_ID from a refused GenJob,
// an id past the list, or any id without an instance). Every job slot below looks its job up
// here and does nothing for such an id (Dispatch and DispatchIndirect return false), as the other
// back ends do.
OGL_job* FindJob(uint32_t id);

void Begin(uint32_t job, uint32_t command_buffer);
void NextSubpass(uint32_t job);
void End(uint32_t job);
// The shared request, of the flag's low byte; BlendState and ViewportScissor are the shared ones.
void DepthState(uint32_t job, NGL_depth_func func, int32_t depth_write);
void Draw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values);
void DrawInstanced(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values, uint32_t instance_count);
// The draw arguments come from the vertex buffer argument_buffer at the byte offset.
void DrawIndirect(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset);
bool Dispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values);
// The group counts come from the vertex buffer argument_buffer; x, y and z are not used.
bool DispatchIndirect(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                      const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset);
// glLineWidth at once; not part of the pipeline state.
void LineWidth(uint32_t job, float width);
// -2 wait for the GPU, 100 unbind the program, 101 glFinish, 102 mip chain of texture id,
// 200-202 texture 0's clear colour red, green, blue, 300/301 wireframe on/off; others nothing.
void CustomAction(uint32_t id, int32_t action);
void DeleteRenderers(uint32_t job);
void Flush();
void Finish();

}  // namespace OGL4
