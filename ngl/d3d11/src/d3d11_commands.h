// The per-frame slots of the Direct3D 11 back end. There are no command buffers: every call goes
// straight to the host's immediate context, and a draw or dispatch applies only what differs
// between the job's requested and applied pipeline state.
#pragma once

#include <cstdint>

#include "ngl/ngl_table.h"

namespace D3D11 {

void Begin(uint32_t job, uint32_t command_buffer);
void NextSubpass(uint32_t job);
void End(uint32_t job);
void Draw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values);
void DrawInstanced(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values, uint32_t instance_count);
// The arguments come from the vertex buffer argument_buffer at the byte offset.
void DrawIndirect(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset);
bool Dispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values);
// The group counts come from the vertex buffer argument_buffer; x, y and z are not read.
bool DispatchIndirect(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                      const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset);
// 200, 201, 202: texture 0's clear colour red, green, blue (alpha kept); other codes nothing.
void CustomAction(uint32_t id, int32_t action);

}  // namespace D3D11
