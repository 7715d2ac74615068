// Pipeline statistics of the OpenGL back end: per-draw queries, per-job dispatch times and compute
// invocations, the sampled textures, written into the caller's NGL_statistics record while it is
// attached; GetStatistic adds the bytes the instance holds, from the live objects' descriptors.
#pragma once

#include <cstdint>

#include "ngl/ngl_statistics.h"
#include "ngl/ngl_table.h"

namespace OGL4 {

// Attach the record, start the frame data afresh and put the counting Draw and Dispatch into
// the table. All three do nothing without the pipeline-statistics extension.
void BeginStatistic(NGL_statistics& record);
// Puts the plain Draw and Dispatch back; queries stay pending until GetStatistic.
void EndStatistic();
// Waits for and reads every pending draw query of the used jobs, then the held bytes.
void GetStatistic();

void CountingDraw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                  const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                  const void** uniform_values);
bool CountingDispatch(uint32_t job, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z,
                      const void** uniform_values);

}  // namespace OGL4
