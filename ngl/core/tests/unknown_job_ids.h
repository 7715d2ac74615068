// One test for every back end: each job slot of the table, called with an id that names no job,
// does nothing. Such ids reach the slots as the NGL_REFUSED_ID that a refused GenJob writes, or as
// an id past the instance's jobs; a back end that dereferenced its look-up there crashed (under
// UBSan "reference binding to null pointer"). Each back end's test program includes this header
// and calls the check on its own instance, inside a command buffer where it has them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"

// Calls Begin, NextSubpass, End, BlendState, DepthState, ViewportScissor, Draw, DrawInstanced,
// DrawIndirect, Dispatch, DispatchIndirect and DeleteRenderers through the table with every id;
// none of the ids may name a job. Dispatch and DispatchIndirect must answer false. The caller
// checks afterwards that its back end's state is unharmed (its log, its debug output).
inline void CallJobSlotsWithUnknownIds(std::initializer_list<uint32_t> ids, uint32_t command_buffer)
{
    const int32_t rectangle[4] = {0, 0, 8, 8};
    const uint32_t vertex_buffers[1] = {0};
    const void* values[8] = {};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        ::Begin(id, command_buffer);
        ::BlendState(id, 0, NGL_BLEND_ONE_ONE, 15);
        ::DepthState(id, NGL_DEPTH_LESS, 1);
        ::ViewportScissor(id, rectangle, rectangle);
        ::Draw(id, NGL_TRIANGLES, 0, 1, vertex_buffers, 0, NGL_CULL_BACK, values);
        ::DrawInstanced(id, NGL_TRIANGLES, 0, 1, vertex_buffers, 0, NGL_CULL_BACK, values, 2);
        ::DrawIndirect(id, NGL_TRIANGLES, 0, 1, vertex_buffers, 0, NGL_CULL_BACK, values, 0, 0);
        EXPECT_FALSE(::Dispatch(id, 0, 1, 1, 1, values));
        EXPECT_FALSE(::DispatchIndirect(id, 0, 1, 1, 1, values, 0, 0));
        ::NextSubpass(id);
        ::End(id);
        ::DeleteRenderers(id);
    }
}

// What the shared state requests (BlendState, DepthState, ViewportScissor) log for the ids, in
// the order CallJobSlotsWithUnknownIds calls them: one line a call.
inline std::vector<std::string> StateRequestLines(std::initializer_list<uint32_t> ids)
{
    std::vector<std::string> lines;
    for (uint32_t id : ids)
        lines.insert(lines.end(), 3, "Error: job id " + std::to_string(id) + " names no job!");
    return lines;
}
