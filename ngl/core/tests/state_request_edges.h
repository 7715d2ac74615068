// One test for every back end: BlendState, DepthState and ViewportScissor write only the
// requested state of the job their id names, and every back end treats the edges alike: an id
// that names no job and a colour attachment past the last (7) are ignored, each such call logged
// with one line. Each back end's test program calls the check with its own instance class and a
// job of its own; its log function must be the shared capture's CaptureLog.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ngl/ngl_shared_slots.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/log_capture.h"
#include "unknown_job_ids.h"

// The 31 words of the job's requested state.
inline std::vector<int32_t> RequestedWords(const NGL_job& job)
{
    const auto* words = reinterpret_cast<const int32_t*>(&job.m_requested_state);
    return {words, words + sizeof(NGL_pipeline_state) / sizeof(int32_t)};
}

// `job` names a job of the current instance (of class Instance); none of `unknown_ids` names one.
template <typename Instance>
void CheckStateRequestEdges(uint32_t job, std::initializer_list<uint32_t> unknown_ids)
{
    const NGL_job* record = ngl::CurrentJob<Instance>(job);
    ASSERT_NE(record, nullptr);
    const NGL_pipeline_state& requested = record->m_requested_state;
    const int32_t viewport[4] = {1, 2, 30, 40};
    const int32_t scissor[4] = {5, 6, 7, 8};
    ::BlendState(job, 7, NGL_BLEND_ONE_ONE, 5);
    ::DepthState(job, NGL_DEPTH_LEQUAL, 1);
    ::ViewportScissor(job, viewport, scissor);
    EXPECT_EQ(requested.m_blend[7], NGL_BLEND_ONE_ONE);
    EXPECT_EQ(requested.m_color_mask[7], 5);
    EXPECT_EQ(requested.m_depth_func, NGL_DEPTH_LEQUAL);
    EXPECT_EQ(requested.m_depth_write, 1);
    EXPECT_EQ(std::vector<int32_t>(requested.m_viewport, requested.m_viewport + 4), (std::vector<int32_t>{1, 2, 30, 40}));
    EXPECT_EQ(std::vector<int32_t>(requested.m_scissor, requested.m_scissor + 4), (std::vector<int32_t>{5, 6, 7, 8}));

    const std::vector<int32_t> before = RequestedWords(*record);
    ngl::testing::LoggedLines().clear();
    std::vector<std::string> expected;
    ::ViewportScissor(job, nullptr, nullptr);
    for (uint32_t attachment : {8u, 9u, 0xffffffffu}) {
        ::BlendState(job, attachment, NGL_BLEND_SRC_ALPHA, 15);
        expected.push_back("Error: colour attachment " + std::to_string(attachment) + " of job (" + record->Name() +
                           ") is past the last (7)!");
    }
    for (uint32_t id : unknown_ids) {
        ::BlendState(id, 0, NGL_BLEND_SRC_ALPHA, 15);
        ::DepthState(id, NGL_DEPTH_GREATER, 0);
        ::ViewportScissor(id, scissor, viewport);
    }
    const std::vector<std::string> unknown = StateRequestLines(unknown_ids);
    expected.insert(expected.end(), unknown.begin(), unknown.end());
    EXPECT_EQ(RequestedWords(*record), before);
    EXPECT_EQ(ngl::testing::LoggedLines(), expected);
}
