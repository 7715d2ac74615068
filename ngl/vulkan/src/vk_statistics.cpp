// BeginStatistic, EndStatistic, GetStatistic and the queries around counted draws.
#include "vk_statistics.h"

#include <array>

#include "vk_errors.h"
#include "vk_instance.h"

namespace VULKAN {

namespace {

// In the order Vulkan returns them: by bit position.
constexpr VkQueryPipelineStatisticFlags kPipelineStatistics =
    VK_QUERY_PIPELINE_STATISTIC_INPUT_ASSEMBLY_VERTICES_BIT | VK_QUERY_PIPELINE_STATISTIC_INPUT_ASSEMBLY_PRIMITIVES_BIT |
    VK_QUERY_PIPELINE_STATISTIC_VERTEX_SHADER_INVOCATIONS_BIT | VK_QUERY_PIPELINE_STATISTIC_CLIPPING_INVOCATIONS_BIT |
    VK_QUERY_PIPELINE_STATISTIC_CLIPPING_PRIMITIVES_BIT | VK_QUERY_PIPELINE_STATISTIC_FRAGMENT_SHADER_INVOCATIONS_BIT;
// Must equal the number of bits set in kPipelineStatistics, because Vulkan writes one value per
// bit and GetStatistic's buffer is sized by this.
constexpr uint32_t kPipelineStatisticCount = 6;

// Gives a graphics job a statistics and an occlusion pool, and a compute job a statistics pool
// alone. After a failure m_statistics_pool is null, so the job goes uncounted and the next
// BeginStatistic tries again.
bool CreatePools(VK_instance& instance, VK_job& job)
{
    const char* func = "VULKAN::BeginStatistic";
    VkQueryPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    info.queryType = VK_QUERY_TYPE_PIPELINE_STATISTICS;
    info.queryCount = kQueryCount;
    info.pipelineStatistics =
        job.IsCompute() ? VkQueryPipelineStatisticFlags{VK_QUERY_PIPELINE_STATISTIC_COMPUTE_SHADER_INVOCATIONS_BIT}
                        : kPipelineStatistics;
    if (!VK_CHECK(vkCreateQueryPool(instance.m_device, &info, nullptr, &job.m_statistics_pool), func)) {
        job.m_statistics_pool = VK_NULL_HANDLE;
        return false;
    }
    if (job.IsCompute())
        return true;
    // The same info is used again for the second pool; pipelineStatistics has a meaning for the
    // first query type alone.
    info.queryType = VK_QUERY_TYPE_OCCLUSION;
    info.pipelineStatistics = 0;
    if (!VK_CHECK(vkCreateQueryPool(instance.m_device, &info, nullptr, &job.m_occlusion_pool), func)) {
        // The first pool goes too, so that a graphics job has both or neither. Other functions
        // test m_statistics_pool alone and then use both.
        vkDestroyQueryPool(instance.m_device, job.m_statistics_pool, nullptr);
        job.m_statistics_pool = job.m_occlusion_pool = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// The draw entry's thirteen results from the occlusion count and the six statistics.
void FillResults(const NGL_statistics& record, NGL_draw_statistics& draw, uint32_t samples,
                 const std::array<uint32_t, kPipelineStatisticCount>& statistics)
{
    // Seven entries are filled below; the others stay 0 and are written as 0 where their flag is
    // set.
    uint64_t results[NGL_STATISTICS_QUERY_COUNT] = {};
    // The indices follow the requested bits from lowest to highest. Geometry shader bits are not
    // requested and take no place, so clipping comes right after vertex invocations, at 3 and 4.
    results[NGL_STATISTICS_PRIMITIVES_SUBMITTED] = statistics[1];
    results[NGL_STATISTICS_VERTICES_SUBMITTED] = statistics[0];
    results[NGL_STATISTICS_VERTEX_SHADER_INVOCATIONS] = statistics[2];
    results[NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS] = statistics[5];
    results[NGL_STATISTICS_CLIPPING_INPUT_PRIMITIVES] = statistics[3];
    results[NGL_STATISTICS_CLIPPING_OUTPUT_PRIMITIVES] = statistics[4];
    results[NGL_STATISTICS_SAMPLES_PASSED] = samples;
    for (int32_t query = 0; query < NGL_STATISTICS_QUERY_COUNT; ++query) {
        if (record.m_query_flags[query])
            draw.m_results[query] = results[query];
    }
}

// Waits for one query's results; a failure is logged.
void ReadQueryResults(VkDevice device, VkQueryPool pool, uint32_t query, void* results, size_t size)
{
    // Results are 32-bit, as the 64-bit flag is not given. The wait bit blocks until the query has
    // finished on the GPU, so ask just for queries whose commands have been submitted. With one
    // query read, size serves as both buffer size and stride.
    const VkResult result = vkGetQueryPoolResults(device, pool, query, 1, size, results, size, VK_QUERY_RESULT_WAIT_BIT);
    if (result != VK_SUCCESS)
        NGL_log_callback("error for vkGetQueryPoolResults: %d", result);
}

// The compute job's counted dispatches, summed into its entry.
void ReadDispatchQueries(const VK_instance& instance, const VK_job& job, NGL_job_statistics& entry)
{
    // BeginDispatchQuery raises m_dispatch_count for each query it begins, so the queries to read
    // are 0 to m_dispatch_count - 1.
    for (uint32_t query = 0; query < entry.m_dispatch_count; ++query) {
        uint32_t invocations = 0;
        ReadQueryResults(instance.m_device, job.m_statistics_pool, query, &invocations, sizeof invocations);
        entry.m_compute_invocations += invocations;
    }
}

// The storage of every live resource: images by their memory requirements, buffers by their size.
NGL_held_bytes HeldBytes(VK_instance& instance)
{
    NGL_held_bytes held;
    for (uint32_t id = 0; id < instance.m_textures.Size(); ++id) {
        const VK_texture* texture = instance.m_textures.Find(id);
        if (!texture || texture->m_image == VK_NULL_HANDLE || texture->m_memory == VK_NULL_HANDLE)
            continue;
        VkMemoryRequirements requirements = {};
        vkGetImageMemoryRequirements(instance.m_device, texture->m_image, &requirements);
        held.m_textures += requirements.size;
        // Render targets are a part of the texture total and not an addition to it: a renderable
        // image of 4 MB adds 4 MB to both.
        if (texture->m_descriptor.m_is_renderable)
            held.m_render_targets += requirements.size;
        ++held.m_texture_count;
    }
    for (uint32_t id = 0; id < instance.m_vertex_buffers.Size(); ++id) {
        if (const VK_vertex_buffer* buffer = instance.m_vertex_buffers.Find(id); buffer && buffer->m_buffer) {
            held.m_buffers += buffer->m_size;
            ++held.m_buffer_count;
        }
    }
    for (uint32_t id = 0; id < instance.m_index_buffers.Size(); ++id) {
        if (const VK_index_buffer* buffer = instance.m_index_buffers.Find(id); buffer && buffer->m_buffer) {
            held.m_buffers += buffer->m_size;
            ++held.m_buffer_count;
        }
    }
    return held;
}

}  // namespace

// Starts a measurement. The instance keeps a pointer to the record until GetStatistic, so the
// record must stay alive and in place until then. The calls run BeginStatistic, counted work,
// EndStatistic, GetStatistic.
void BeginStatistic(NGL_statistics& record)
{
    VK_instance* instance = Instance();
    if (!instance)
        return;
    instance->m_statistics = &record;
    instance->m_statistics_active = true;
    instance->m_query_overflow_logged = false;
    // One entry per job id, sized once here. A job created later with a higher id has no entry,
    // and the Begin queries turn it away.
    record.m_jobs.resize(instance->m_jobs.Size());
    for (uint32_t id = 0; id < instance->m_jobs.Size(); ++id) {
        VK_job* job = instance->m_jobs.Find(id);
        NGL_job_statistics& entry = record.m_jobs[id];
        // Clears what an earlier measurement left, also for an id without a job.
        entry = NGL_job_statistics();
        if (!job)
            continue;
        const std::vector<VK_subpass>& subpasses = job->m_passes[0].m_subpasses;
        entry.m_subpasses.resize(subpasses.size());
        for (size_t i = 0; i < subpasses.size(); ++i) {
            entry.m_subpasses[i].m_name = subpasses[i].m_name;
            // Room for 128 draws up front spares regrowing while commands are recorded; it is not
            // a limit.
            entry.m_subpasses[i].m_draws.reserve(128);
        }
        job->m_query_counter = 0;
        // Vulkan requires a query to be reset before it begins again. While this is false, no
        // query of the job is begun.
        job->m_queries_reset = false;
        // Pools are kept from one measurement to the next and created at the first one that needs
        // them.
        if (!job->m_statistics_pool)
            CreatePools(*instance, *job);
    }
    record.m_sampled_textures.clear();
}

void EndStatistic()
{
    // This stops new queries but leaves m_statistics set, because GetStatistic still needs the
    // record.
    if (VK_instance* instance = Instance())
        instance->m_statistics_active = false;
}

// Reads the results back into the record and then lets go of it, so a second call without a new
// BeginStatistic returns at once. It can block until the GPU has finished the queries.
void GetStatistic()
{
    VK_instance* instance = Instance();
    if (!instance || !instance->m_statistics)
        return;
    NGL_statistics& record = *instance->m_statistics;
    for (uint32_t id = 0; id < record.m_jobs.size(); ++id) {
        NGL_job_statistics& entry = record.m_jobs[id];
        const VK_job* job = instance->m_jobs.Find(id);
        // A job without counted work has begun no queries, and waiting for their results might not
        // end.
        if (!entry.m_used || !job || !job->m_statistics_pool)
            continue;
        if (job->IsCompute()) {
            ReadDispatchQueries(*instance, *job, entry);
            continue;
        }
        // The number runs on across subpasses, as m_query_counter did during recording: with 3
        // draws in the first subpass and 2 in the second, the second one reads queries 3 and 4.
        // This depends on the subpasses being recorded in order.
        uint32_t query = 0;
        for (NGL_subpass_statistics& subpass : entry.m_subpasses) {
            for (NGL_draw_statistics& draw : subpass.m_draws) {
                uint32_t samples = 0;
                std::array<uint32_t, kPipelineStatisticCount> statistics = {};
                ReadQueryResults(instance->m_device, job->m_occlusion_pool, query, &samples, sizeof samples);
                ReadQueryResults(instance->m_device, job->m_statistics_pool, query, statistics.data(),
                                 sizeof statistics);
                FillResults(record, draw, samples, statistics);
                ++query;
            }
        }
    }
    record.m_held = HeldBytes(*instance);
    instance->m_statistics = nullptr;
}

// Returns true when both queries have begun. The caller must then call EndDrawQueries after the
// draw, and must not call it after false.
bool BeginDrawQueries(VK_instance& instance, VK_job& job, uint32_t job_id)
{
    if (!instance.m_statistics_active || !instance.m_statistics || job_id >= instance.m_statistics->m_jobs.size() ||
        !job.m_statistics_pool || !job.m_queries_reset)
        return false;
    if (job.m_query_counter >= kQueryCount) {
        // The flag belongs to the instance, so one message is logged per measurement, for the
        // first job that runs out.
        if (!instance.m_query_overflow_logged) {
            NGL_log_callback("!!!error: job %s counted %u draws, all its queries: later draws are not counted.",
                             job.Name().c_str(), kQueryCount);
            instance.m_query_overflow_logged = true;
        }
        return false;
    }
    NGL_job_statistics& entry = instance.m_statistics->m_jobs[job_id];
    // Checked before the entry is touched, so a refused draw leaves no draw record behind.
    if (job.m_current_subpass >= entry.m_subpasses.size())
        return false;
    entry.m_used = 1;
    // One draw record per query begun: GetStatistic numbers the queries by counting these records,
    // so the two must stay in step.
    entry.m_subpasses[job.m_current_subpass].m_draws.emplace_back();
    vkCmdBeginQuery(job.m_command_buffer, job.m_occlusion_pool, job.m_query_counter, 0);
    vkCmdBeginQuery(job.m_command_buffer, job.m_statistics_pool, job.m_query_counter, 0);
    return true;
}

// The counter moves on here and not in BeginDrawQueries, so that begin and end name the same query
// in both pools.
void EndDrawQueries(VK_job& job)
{
    vkCmdEndQuery(job.m_command_buffer, job.m_statistics_pool, job.m_query_counter);
    vkCmdEndQuery(job.m_command_buffer, job.m_occlusion_pool, job.m_query_counter);
    ++job.m_query_counter;
}

// The compute counterpart of BeginDrawQueries, with one pool and no subpasses. Dispatches beyond
// kQueryCount go uncounted without a message.
bool BeginDispatchQuery(VK_instance& instance, VK_job& job, uint32_t job_id)
{
    if (!instance.m_statistics_active || !instance.m_statistics || job_id >= instance.m_statistics->m_jobs.size() ||
        !job.m_statistics_pool || !job.m_queries_reset || job.m_query_counter >= kQueryCount)
        return false;
    NGL_job_statistics& entry = instance.m_statistics->m_jobs[job_id];
    entry.m_used = 1;
    ++entry.m_dispatch_count;
    vkCmdBeginQuery(job.m_command_buffer, job.m_statistics_pool, job.m_query_counter, 0);
    return true;
}

// Call this after the dispatch, and just when BeginDispatchQuery returned true; otherwise it would
// end a query that was not begun.
void EndDispatchQuery(VK_job& job)
{
    vkCmdEndQuery(job.m_command_buffer, job.m_statistics_pool, job.m_query_counter);
    ++job.m_query_counter;
}

}  // namespace VULKAN
