// The NGL function table: 33 process-wide function pointers through which callers reach the one
// current back end, and CreateContext, which chooses and builds that back end.
//
// Threads: every call, and the table itself, belong to the test's command thread; nothing here
// takes a lock. Ids are positions in the current instance's lists; command buffers are small
// numbers chosen by the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "ngl/ngl.h"

// The slots' contracts (job: job id; results of void slots are not read by any caller):
//  0-2  BeginCommandBuffer, EndCommandBuffer, SubmitCommandBuffer: record, finish, queue a command
//       buffer (only back ends with command buffers give them meaning).
//  3    GenJob: creates a render (kind 0) or compute job from a copy of the descriptor; its id.
//  4-6  Begin (reset the applied state, select subpass 0, bind its attachments), NextSubpass, End.
//  7, 8 BlendState (colour attachment 0-7, blend function, write mask bits RGBA), DepthState:
//       requests for later draws of the job (an unknown job or attachment: ignored, logged).
//  9    Draw: indexed draw of the whole index buffer with the renderer for (shader code, vertex
//       layout), built on first use through the job's m_load_shader_callback.
//  10, 11 DrawInstanced, DrawIndirect (argument buffer is a vertex-buffer id): no caller here.
//  12   Dispatch: false when the compute renderer for the shader code could not be built.
//  13   DispatchIndirect: group counts from a buffer (x, y, z ignored); no caller here.
//  14-16 GenTexture, GenVertexBuffer, GenIndexBuffer: id 0 creates and writes the new id, another
//       id rebuilds in place; a refusal returns false and writes NGL_REFUSED_ID into the id.
//       GenTexture may lower the descriptor's level count.
//  17   ViewportScissor: x, y, width, height each; null leaves that one unchanged.
//  18, 19 GetString, GetInteger: the instance's property; null and 0 outside codes 0-30.
//  20   DeleteRenderers: the next draw builds them again.
//  21   CustomAction: the codes of NGL_custom_action, each back end acting on those it names.
//  22   LineWidth (OpenGL only).
//  23, 24 GetTextureContent (texture 0 is the system colour buffer), GetVertexBufferContent:
//       read back into the vector, given the resource's current state.
//  25   ResizeTexture: rebuilds the textures at the new width, height, depth and the attachments
//       of the jobs that use them.
//  26-28 Flush, Finish (wait until the GPU is idle), DestroyContext (deletes the instance and
//       every object; ids are void afterwards).
//  29   Barrier: applies the listed resource-state transitions.
//  30-32 BeginStatistic (attaches the caller's record, which outlives the frame), EndStatistic,
//       GetStatistic.
//
// X(slot, name, result, parameters): every slot in slot order.
#define NGL_FUNCTION_TABLE(X)                                                                     \
    X(0, BeginCommandBuffer, void, (uint32_t command_buffer))                                    \
    X(1, EndCommandBuffer, void, (uint32_t command_buffer))                                      \
    X(2, SubmitCommandBuffer, void, (uint32_t command_buffer))                                   \
    X(3, GenJob, uint32_t, (const NGL_job_descriptor& descriptor))                               \
    X(4, Begin, void, (uint32_t job, uint32_t command_buffer))                                   \
    X(5, NextSubpass, void, (uint32_t job))                                                      \
    X(6, End, void, (uint32_t job))                                                              \
    X(7, BlendState, void,                                                                       \
      (uint32_t job, uint32_t attachment, NGL_blend_func func, uint32_t color_mask))             \
    X(8, DepthState, void, (uint32_t job, NGL_depth_func func, int32_t depth_write))             \
    X(9, Draw, void,                                                                             \
      (uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count, \
       const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,                \
       const void** uniform_values))                                                             \
    X(10, DrawInstanced, void,                                                                   \
      (uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count, \
       const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,                \
       const void** uniform_values, uint32_t instance_count))                                    \
    X(11, DrawIndirect, void,                                                                    \
      (uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count, \
       const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,                \
       const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset))         \
    X(12, Dispatch, bool,                                                                        \
      (uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,                   \
       const void** uniform_values))                                                             \
    X(13, DispatchIndirect, bool,                                                                \
      (uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,                   \
       const void** uniform_values, uint32_t argument_buffer, uint32_t argument_offset))         \
    X(14, GenTexture, bool,                                                                      \
      (uint32_t& texture, NGL_texture_descriptor& descriptor,                                    \
       std::vector<std::vector<uint8_t>>* subresources))                                         \
    X(15, GenVertexBuffer, bool,                                                                 \
      (uint32_t& buffer, const NGL_vertex_descriptor& layout, uint32_t vertex_count,             \
       const void* data))                                                                        \
    X(16, GenIndexBuffer, bool,                                                                  \
      (uint32_t& buffer, NGL_format format, uint32_t index_count, const void* data))             \
    X(17, ViewportScissor, void, (uint32_t job, const int32_t* viewport, const int32_t* scissor)) \
    X(18, GetString, const char*, (NGL_property property))                                       \
    X(19, GetInteger, int32_t, (NGL_property property))                                          \
    X(20, DeleteRenderers, void, (uint32_t job))                                                 \
    X(21, CustomAction, void, (uint32_t id, int32_t action))                                     \
    X(22, LineWidth, void, (uint32_t job, float width))                                          \
    X(23, GetTextureContent, bool,                                                               \
      (uint32_t texture, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,       \
       NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data))  \
    X(24, GetVertexBufferContent, bool,                                                          \
      (uint32_t buffer, NGL_resource_state state, std::vector<uint8_t>* data))                   \
    X(25, ResizeTexture, bool, (uint32_t count, const uint32_t* textures, const int32_t* size))  \
    X(26, Flush, void, ())                                                                       \
    X(27, Finish, void, ())                                                                      \
    X(28, DestroyContext, void, ())                                                              \
    X(29, Barrier, void,                                                                         \
      (uint32_t command_buffer, std::vector<NGL_texture_barrier>& textures,                      \
       std::vector<NGL_buffer_barrier>& buffers))                                                \
    X(30, BeginStatistic, void, (NGL_statistics& record))                                        \
    X(31, EndStatistic, void, ())                                                                \
    X(32, GetStatistic, void, ())

#define NGL_DECLARE_SLOT_TYPE(slot, name, result, parameters) using NGL_##name##_fn = result(*) parameters;
NGL_FUNCTION_TABLE(NGL_DECLARE_SLOT_TYPE)
#undef NGL_DECLARE_SLOT_TYPE

// The table. At load, and after CreateContext before a back end fills them, every slot holds
// its do-nothing stub, which returns zero of its result type.
#define NGL_DECLARE_SLOT(slot, name, result, parameters) extern NGL_##name##_fn name;
NGL_FUNCTION_TABLE(NGL_DECLARE_SLOT)
#undef NGL_DECLARE_SLOT

// Every message of the graphics layer goes through this printf-style function; at load it is one
// that does nothing.
extern NGL_log_function NGL_log_callback;

// Builds the back end the descriptor's API id names (0 and 1 OpenGL, 2 Direct3D 11, 3 Direct3D 12,
// 6 Vulkan) and lets it fill the table. A non-null log function replaces NGL_log_callback first.
// False when a context exists already (nothing changes then; DestroyContext it first). Otherwise
// false when the id names no back end, when that back end is not built into the program or when
// its initialisation fails; no instance exists after such a false result and every slot holds its
// stub. An exception raised by a back end's initialisation leaves the same state and is passed on.
bool CreateContext(const NGL_context_descriptor& descriptor);
