// Pipeline-statistics records handed to BeginStatistic. The caller owns the record and keeps it
// alive while a back end holds it; back ends that count (OpenGL, Vulkan) write into it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Query positions of the 13 flags, results, names and targets, in this order.
enum NGL_statistics_query : int32_t
{
    NGL_STATISTICS_PRIMITIVES_SUBMITTED = 0,
    NGL_STATISTICS_VERTICES_SUBMITTED = 1,
    NGL_STATISTICS_VERTEX_SHADER_INVOCATIONS = 2,
    NGL_STATISTICS_TESS_CONTROL_SHADER_PATCHES = 3,
    NGL_STATISTICS_TESS_EVALUATION_SHADER_INVOCATIONS = 4,
    NGL_STATISTICS_GEOMETRY_SHADER_INVOCATIONS = 5,
    NGL_STATISTICS_GEOMETRY_SHADER_PRIMITIVES_EMITTED = 6,
    NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS = 7,
    NGL_STATISTICS_CLIPPING_INPUT_PRIMITIVES = 8,
    NGL_STATISTICS_CLIPPING_OUTPUT_PRIMITIVES = 9,
    NGL_STATISTICS_PRIMITIVES_GENERATED = 10,
    NGL_STATISTICS_SAMPLES_PASSED = 11,
    NGL_STATISTICS_TIME_ELAPSED = 12,
    NGL_STATISTICS_QUERY_COUNT = 13,
};

// One resource created while a record was attached.
struct NGL_allocation
{
    std::string m_name;
    uint64_t m_size = 0;  // bytes
};

// One counted draw.
struct NGL_draw_statistics
{
    uint64_t m_results[NGL_STATISTICS_QUERY_COUNT] = {};
    uint32_t m_query_names[NGL_STATISTICS_QUERY_COUNT] = {};
    uint32_t m_query_targets[NGL_STATISTICS_QUERY_COUNT] = {};  // 0 for a flag that is off
};

struct NGL_subpass_statistics
{
    std::string m_name;
    std::vector<NGL_draw_statistics> m_draws;  // in draw order
};

struct NGL_job_statistics
{
    std::vector<NGL_subpass_statistics> m_subpasses;  // one per subpass of the job
    uint64_t m_dispatch_count = 0;
    uint32_t m_scratch_query = 0;
    uint64_t m_dispatch_time = 0;  // nanoseconds, summed over the counted dispatches
    uint64_t m_compute_invocations = 0;  // compute shader invocations, summed over the counted dispatches
    uint8_t m_used = 0;  // the job drew or dispatched while counting
};

// What the instance holds when GetStatistic reads the frame: every live resource, whenever it
// was created, in bytes of its storage as the driver reports it where it can.
struct NGL_held_bytes
{
    uint64_t m_textures = 0;  // every texture with its levels, layers and faces, render targets included
    uint64_t m_render_targets = 0;  // of those, the renderable ones
    uint64_t m_buffers = 0;  // vertex, index and storage buffers
    uint32_t m_texture_count = 0;
    uint32_t m_buffer_count = 0;
};

struct NGL_statistics
{
    uint32_t m_reserved = 0;  // belongs to the scene engine; back ends leave it alone
    std::map<uint32_t, std::string> m_sampled_textures;  // texture id to texture name
    std::vector<NGL_allocation> m_renderable_textures;
    std::vector<NGL_allocation> m_textures;
    std::vector<NGL_allocation> m_storage_textures;
    std::vector<NGL_allocation> m_vertex_buffers;
    std::vector<NGL_allocation> m_index_buffers;
    std::vector<NGL_allocation> m_storage_buffers;
    std::vector<NGL_job_statistics> m_jobs;  // indexed by job id
    uint8_t m_query_flags[NGL_STATISTICS_QUERY_COUNT] = {};  // non-zero selects the query
    NGL_held_bytes m_held;  // written by GetStatistic
};
