// Draw and Dispatch: the renderer bound on a key change, uniforms written into the command
// buffer's rings and descriptor sets, push constants, viewport and scissor, queries.
#include <algorithm>
#include <cstring>

#include "vk_choices.h"
#include "vk_commands.h"
#include "vk_instance.h"
#include "vk_renderers.h"
#include "vk_statistics.h"

#ifdef NGL_VK_COMMAND_COUNTERS
#define VK_COUNT(instance, counter) (++(instance).m_counters.counter)
#else
#define VK_COUNT(instance, counter) ((void)(instance))
#endif

namespace VULKAN {

namespace {

VkDeviceSize AlignUp(VkDeviceSize value, VkDeviceSize alignment)
{
    alignment = std::max<VkDeviceSize>(alignment, 1);
    return (value + alignment - 1) / alignment * alignment;
}

// Ring room for the sets a draw writes; logs once per recording of the command buffer.
bool RingsHaveRoom(VK_instance& instance, const VK_job& job, const VK_renderer& renderer, bool write_set1)
{
    VK_command_buffer& record = instance.m_command_buffers[job.m_command_buffer_number];
    for (uint32_t s = 0; s < (write_set1 ? 2u : 1u); ++s) {
        const VK_uniform_ring& ring = job.m_rings[s];
        const VkDeviceSize size = renderer.m_binding_sets[s].m_total_size;
        if (size == 0 || (ring.m_draw_offset <= ring.m_size && size <= ring.m_size - ring.m_draw_offset))
            continue;
        if (!record.m_ring_overflow_logged) {
            NGL_log_callback("!!!error: uniform ring %u of command buffer %u is full (%llu bytes): draws of %s are "
                             "refused until the command buffer begins again.",
                             s, job.m_command_buffer_number, static_cast<unsigned long long>(ring.m_size),
                             job.CurrentSubpass().m_name.c_str());
            record.m_ring_overflow_logged = true;
        }
        return false;
    }
    return true;
}

bool IsImageDescriptor(VkDescriptorType type)
{
    return type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER || type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE ||
           type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE || type == VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT;
}

bool SameInfo(const VK_descriptor_info& a, const VK_descriptor_info& b)
{
    return a.m_buffer.buffer == b.m_buffer.buffer && a.m_buffer.offset == b.m_buffer.offset &&
           a.m_buffer.range == b.m_buffer.range && a.m_image.sampler == b.m_image.sampler &&
           a.m_image.imageView == b.m_image.imageView && a.m_image.imageLayout == b.m_image.imageLayout &&
           a.m_texel_view == b.m_texel_view;
}

// Step 4 and 5 of a draw: binding set 0 always, set 1 when the renderer changed. The stage blocks
// are dynamic uniform buffers, so a set whose descriptors are those it was last written with in
// this recording is bound again with the draw's ring offsets instead of being written anew. False,
// after a log line, when an image the shader reads was never given: the device must not see a set
// naming no image, so the draw or dispatch is left out.
bool WriteUniforms(VK_instance& instance, VK_job& job, VK_renderer& renderer, bool write_set1,
                   const void** values, VkPipelineBindPoint point)
{
    std::vector<VkWriteDescriptorSet>& writes = instance.m_scratch_descriptor_writes;
    writes.clear();
    const uint32_t n = job.m_command_buffer_number;
    const bool has_sets = renderer.m_sets_per_draw != 0 && n < kCommandBufferCount;
    const VkDescriptorSet* group = nullptr;  // taken when a set must be written
    const uint32_t set_count = write_set1 ? 2u : 1u;
    VkDescriptorSet sets_to_bind[2] = {};
    bool rewritten[2] = {};
    uint32_t first_layout = 0, bind_count = 0;
    uint32_t dynamic_offsets[2 * kMaxDynamicBlocksPerSet] = {};
    uint32_t dynamic_count = 0;
    const VkDeviceSize alignment = instance.m_properties.limits.minUniformBufferOffsetAlignment;
    for (uint32_t s = 0; s < set_count; ++s) {
        VK_binding_set& set = renderer.m_binding_sets[s];
        VK_descriptor_set& descriptors = set.m_descriptor_set;
        VK_uniform_ring& ring = job.m_rings[s];
        VkDeviceSize block_offsets[NGL_NUM_SHADER_TYPES] = {};
        if (has_sets && set.m_total_size != 0) {
            ring.m_used = 0;
            for (int32_t stage : set.m_block_stages) {
                VK_stage_block& block = set.m_stages[stage];
                const VkDeviceSize offset = ring.m_draw_offset + ring.m_used;
                block.m_write_pointer = ring.m_mapped + offset;
                // A member the draw gives no value reads 0, not what an earlier recording left.
                std::memset(block.m_write_pointer, 0, block.m_size);
                block_offsets[stage] = offset;
                descriptors.m_infos[size_t(block.m_block_write)].m_buffer = {ring.m_buffer, 0, block.m_size};
                ring.m_used += AlignUp(block.m_size, alignment);
            }
        }
        for (const VK_uniform_record& uniform : renderer.m_uniforms[s]) {
            if (uniform.m_value_index < 0)
                continue;
            const void* value = values ? values[uniform.m_value_index] : nullptr;
            if (value)
                BindUniform(set, job, uniform, value);
            else
                NGL_log_callback("not set uniform: %s in %s - %u\n", uniform.m_name.c_str(),
                                 job.CurrentSubpass().m_name.c_str(), uint32_t(job.m_requested_state.m_shader_code));
        }
        if (has_sets)
            ring.m_draw_offset += set.m_total_size;
        if (has_sets && !descriptors.m_writes.empty()) {
            VkDescriptorSet destination = descriptors.m_written_sets[n];
            const std::vector<VK_descriptor_info>& written = descriptors.m_written_infos[n];
            if (destination == VK_NULL_HANDLE || descriptors.m_written_generations[n] != instance.m_resource_generation ||
                !std::equal(descriptors.m_infos.begin(), descriptors.m_infos.end(), written.begin(), written.end(), SameInfo)) {
                if (!group)
                    group = renderer.NextDescriptorSets(n);
                if (!group)
                    continue;
                destination = group[set.m_layout_index];
                for (VkWriteDescriptorSet write : descriptors.m_writes) {
                    write.dstSet = destination;
                    writes.push_back(write);
                }
                rewritten[s] = true;
                VK_COUNT(instance, m_set_writes[s]);
            }
            if (bind_count == 0)
                first_layout = set.m_layout_index;
            sets_to_bind[bind_count++] = destination;
            for (int32_t stage : set.m_dynamic_stages)
                dynamic_offsets[dynamic_count++] = stage < 0 ? 0 : uint32_t(block_offsets[stage]);
        }
        for (int32_t stage : set.m_pushing_stages) {
            const VK_stage_block& block = set.m_stages[stage];
            vkCmdPushConstants(job.m_command_buffer, renderer.m_pipeline_layout, block.m_push_range_stages,
                               block.m_push_offset, block.m_push_size, block.m_push_data);
        }
    }
    for (const VkWriteDescriptorSet& write : writes) {
        if (IsImageDescriptor(write.descriptorType) && write.pImageInfo->imageView == VK_NULL_HANDLE) {
            NGL_log_callback("!!!error: %s - %u left out: binding %u names no texture.\n",
                             job.CurrentSubpass().m_name.c_str(), uint32_t(job.m_requested_state.m_shader_code),
                             write.dstBinding);
            return false;
        }
    }
    if (!writes.empty())
        vkUpdateDescriptorSets(instance.m_device, uint32_t(writes.size()), writes.data(), 0, nullptr);
    for (uint32_t s = 0; s < set_count; ++s) {
        if (!rewritten[s])
            continue;
        VK_binding_set& set = renderer.m_binding_sets[s];
        // Kept only now that the sets passed the check and are written.
        set.m_descriptor_set.m_written_infos[n] = set.m_descriptor_set.m_infos;
        set.m_descriptor_set.m_written_sets[n] = group[set.m_layout_index];
        set.m_descriptor_set.m_written_generations[n] = instance.m_resource_generation;
    }
    if (bind_count != 0)
        vkCmdBindDescriptorSets(job.m_command_buffer, point, renderer.m_pipeline_layout, first_layout, bind_count,
                                sets_to_bind, dynamic_count, dynamic_offsets);
    return true;
}

// The renderer for the requested key: the bound one, one of the job's, or a new one. Null when
// none can be built, then and at every later draw of the key without trying again. changed
// tells whether it must be bound.
VK_renderer* RequestedRenderer(VK_job& job, uint32_t vertex_buffer_count, const uint32_t* vertex_buffers, bool& changed)
{
    changed = !job.m_current_renderer || !SameRendererKey(job.m_requested_state, job.m_applied_state);
    if (!changed)
        return static_cast<VK_renderer*>(job.m_current_renderer);
    if (VK_renderer* renderer = job.FindRenderer())
        return renderer;
    if (job.HasFailedBuild(SameRendererKey))
        return nullptr;
    VK_renderer* renderer = job.IsCompute() ? static_cast<VK_renderer*>(job.CreateRenderer())
                                            : job.CreateRenderer(vertex_buffer_count, vertex_buffers);
    if (!renderer)
        job.RecordFailedBuild(job.CurrentSubpass().m_name);
    return renderer;
}

void BindRenderer(VK_instance& instance, VK_job& job, VK_renderer& renderer, VkPipelineBindPoint point)
{
    vkCmdBindPipeline(job.m_command_buffer, point, renderer.m_pipeline);
    VK_COUNT(instance, m_pipeline_binds);
    job.m_current_renderer = &renderer;
}

VK_job* StartedJob(uint32_t id)
{
    VK_instance* instance = Instance();
    VK_job* job = instance ? instance->m_jobs.Find(id) : nullptr;
    return job && job->m_is_started ? job : nullptr;
}

}  // namespace

void Draw(uint32_t id, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    VK_job* job = StartedJob(id);
    if (!job || job->IsCompute())
        return;
    VK_instance& instance = *Instance();
    const VK_index_buffer* indices = instance.m_index_buffers.Find(index_buffer);
    if (!indices) {
        NGL_log_callback("!!!error: draw of %s names no index buffer (%u).", job->CurrentSubpass().m_name.c_str(),
                         index_buffer);
        return;
    }
    NGL_pipeline_state& requested = job->m_requested_state;
    NGL_pipeline_state& applied = job->m_applied_state;
    int32_t layout_sum = 0;
    for (uint32_t i = 0; i < vertex_buffer_count; ++i) {
        if (const VK_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[i]))
            layout_sum += int32_t(buffer->m_layout_sum);
    }
    requested.m_layout_sum = layout_sum;
    requested.m_shader_code = int32_t(shader_code);
    requested.m_primitive = primitive;
    requested.m_cull_mode = cull;

    bool changed = false;
    VK_renderer* renderer = RequestedRenderer(*job, vertex_buffer_count, vertex_buffers, changed);
    if (!renderer || !RingsHaveRoom(instance, *job, *renderer, changed))
        return;
    const VkCommandBuffer command_buffer = job->m_command_buffer;
    if (changed)
        BindRenderer(instance, *job, *renderer, VK_PIPELINE_BIND_POINT_GRAPHICS);

    const bool to_far = requested.m_depth_func == NGL_DEPTH_TO_FAR || applied.m_depth_func == NGL_DEPTH_TO_FAR;
    if (to_far || !std::equal(requested.m_viewport, requested.m_viewport + 4, applied.m_viewport)) {
        const int32_t* v = requested.m_viewport;
        const float min_depth = requested.m_depth_func == NGL_DEPTH_TO_FAR ? 1.0f : 0.0f;
        const VkViewport viewport = {float(v[0]), float(v[1]), float(v[2]), float(v[3]), min_depth, 1.0f};
        vkCmdSetViewport(command_buffer, 0, 1, &viewport);
        VK_COUNT(instance, m_viewports);
    }
    if (!std::equal(requested.m_scissor, requested.m_scissor + 4, applied.m_scissor)) {
        const VkRect2D scissor = ClipScissor(requested.m_scissor);
        vkCmdSetScissor(command_buffer, 0, 1, &scissor);
        VK_COUNT(instance, m_scissors);
    }

    if (!WriteUniforms(instance, *job, *renderer, changed, uniform_values, VK_PIPELINE_BIND_POINT_GRAPHICS))
        return;

    if (vertex_buffer_count != 0) {
        const VK_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[0]);
        if (buffer && buffer->m_buffer != job->m_bound_vertex_buffer) {
            const VkDeviceSize offset = 0;
            vkCmdBindVertexBuffers(command_buffer, 0, 1, &buffer->m_buffer, &offset);
            job->m_bound_vertex_buffer = buffer->m_buffer;
        }
    }
    if (indices->m_buffer != job->m_bound_index_buffer) {
        vkCmdBindIndexBuffer(command_buffer, indices->m_buffer, 0, indices->m_index_type);
        job->m_bound_index_buffer = indices->m_buffer;
    }
    const bool counted = BeginDrawQueries(instance, *job, id);
    vkCmdDrawIndexed(command_buffer, indices->m_count, 1, 0, 0, 0);
    VK_COUNT(instance, m_draws);
    if (counted)
        EndDrawQueries(*job);
    applied = requested;
}

bool Dispatch(uint32_t id, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values)
{
    VK_job* job = StartedJob(id);
    if (!job || !job->IsCompute())
        return false;
    VK_instance& instance = *Instance();
    job->m_requested_state.m_layout_sum = 0;
    job->m_requested_state.m_shader_code = int32_t(shader_code);
    bool changed = false;
    VK_renderer* renderer = RequestedRenderer(*job, 0, nullptr, changed);
    if (!renderer || !RingsHaveRoom(instance, *job, *renderer, changed))
        return false;
    if (changed)
        BindRenderer(instance, *job, *renderer, VK_PIPELINE_BIND_POINT_COMPUTE);
    if (!WriteUniforms(instance, *job, *renderer, changed, uniform_values, VK_PIPELINE_BIND_POINT_COMPUTE))
        return false;
    vkCmdDispatch(job->m_command_buffer, x, y, z);
    job->m_applied_state = job->m_requested_state;
    return true;
}

}  // namespace VULKAN
