// Draw and Dispatch: the renderer bound on a key change, uniforms written into the command
// buffer's rings and descriptor sets, push constants, viewport and scissor, queries.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "ngl/ngl_shared_slots.h"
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

// A ring's draw offset never passes its size: it moves only by what was found to fit.
bool RingFits(const VK_uniform_ring& ring, VkDeviceSize size)
{
    return size <= ring.m_size - ring.m_draw_offset;
}

// Refuses a draw whose ring r is full; logs once per recording of the command buffer.
[[gnu::cold]] bool RingFull(VK_instance& instance, const VK_job& job, uint32_t r)
{
    VK_command_buffer& record = instance.m_command_buffers[job.m_command_buffer_number];
    if (!record.m_ring_overflow_logged) {
        NGL_log_callback("!!!error: uniform ring %u of command buffer %u is full (%llu bytes): draws of %s are "
                         "refused until the command buffer begins again.",
                         r, job.m_command_buffer_number, static_cast<unsigned long long>(job.m_rings[r].m_size),
                         job.CurrentSubpass().m_name.c_str());
        record.m_ring_overflow_logged = true;
    }
    return false;
}

// Ring room for the sets a draw writes.
inline bool RingsHaveRoom(VK_instance& instance, const VK_job& job, const VK_renderer& renderer, bool write_set1)
{
    if (!RingFits(job.m_rings[0], renderer.m_binding_sets[0].m_total_size))
        return RingFull(instance, job, 0);
    const uint32_t set1_size = renderer.m_binding_sets[1].m_total_size;
    if (write_set1 && set1_size != 0 && !RingFits(job.m_rings[1], set1_size))
        return RingFull(instance, job, 1);
    return true;
}

bool SameRect(const int32_t* a, const int32_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

bool IsImageDescriptor(VkDescriptorType type)
{
    return type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER || type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE ||
           type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE || type == VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT;
}

// Points the infos of the set's ring blocks at the ring's buffer. Only a draw changes them, all
// together, so the first block's info tells which ring they name.
[[gnu::noinline]] void NameRing(VK_binding_set& set, VkBuffer buffer)
{
    VK_descriptor_set& descriptors = set.m_descriptor_set;
    for (const VK_ring_block& block : set.m_ring_blocks)
        descriptors.SetBuffer(descriptors.m_infos[block.m_info], {buffer, 0, block.m_size});
}

// The bytes of the set's ring blocks from data that no value fills.
[[gnu::noinline]] void ZeroRanges(const VK_binding_set& set, uint8_t* data)
{
    for (const VK_zero_range& range : set.m_zero_ranges)
        std::memset(data + range.m_offset, 0, range.m_size);
}

// The ring blocks of one binding set for the current draw, from the ring's draw offset: their ring
// offsets among the set's dynamic offsets (all kMaxDynamicBlocksPerSet of them written), their
// infos naming the ring and their unfilled bytes zeroed; the ring moves past them. Their first
// byte, or null when the set has none.
[[gnu::always_inline]] inline uint8_t* PlaceBlocks(VK_binding_set& set, VK_uniform_ring& ring,
                                                   uint32_t* __restrict dynamic_offsets)
{
    const VkDeviceSize base = ring.m_draw_offset;
    for (size_t slot = 0; slot < kMaxDynamicBlocksPerSet; ++slot)
        dynamic_offsets[slot] = (uint32_t(base) + set.m_dynamic_set_offsets[slot]) & set.m_dynamic_masks[slot];
    if (set.m_first_ring_info < 0)
        return nullptr;
    if (set.m_descriptor_set.m_infos[size_t(set.m_first_ring_info)].m_buffer.buffer != ring.m_buffer)
        NameRing(set, ring.m_buffer);
    uint8_t* const data = ring.m_mapped + base;
    if (!set.m_zero_ranges.empty())
        ZeroRanges(set, data);
    ring.m_draw_offset = base + set.m_total_size;
    return data;
}

void CopyValue(uint8_t* destination, const void* value, uint32_t size)
{
    // The common sizes as fixed-size copies.
    switch (size) {
    case 16: std::memcpy(destination, value, 16); break;
    case 64: std::memcpy(destination, value, 64); break;
    case 4: std::memcpy(destination, value, 4); break;
    default: std::memcpy(destination, value, size); break;
    }
}

// A value step other than a ring copy of a given value; data is the set's first ring block, or
// null.
[[gnu::noinline]] void StoreOtherValue(VK_binding_set& set, const VK_uniform_record& uniform, const VK_value_step& step,
                                       uint8_t* data, const void* value, const VK_job& job)
{
    if (!value) {
        // A data uniform without a value reads 0 from the ring; its push-constant staging keeps
        // what it held.
        if (step.m_kind == VK_value_step::kRing && data)
            std::memset(data + step.m_offset, 0, step.m_size);
        if (step.m_first)
            NGL_log_callback("not set uniform: %s in %s - %u\n", uniform.m_name.c_str(),
                             job.CurrentSubpass().m_name.c_str(), uint32_t(job.m_requested_state.m_shader_code));
        return;
    }
    switch (step.m_kind) {
    case VK_value_step::kPush:
        CopyValue(set.m_stages[step.m_stage].m_push_data + step.m_offset, value, step.m_size);
        break;
    case VK_value_step::kResource: BindUniform(set, job, uniform, value); break;
    default: break;
    }
}

// The draw's values of the set's uniforms, by the set's value steps; data is the set's first ring
// block, or null.
[[gnu::noinline]] void StoreValues(VK_binding_set& set, const std::vector<VK_uniform_record>& uniforms, uint8_t* data,
                                   const VK_job& job, const void** values)
{
    for (const VK_value_step& step : set.m_value_steps) {
        const void* value = values ? values[step.m_value_index] : nullptr;
        if (step.m_kind == VK_value_step::kRing && value && data)
            CopyValue(data + step.m_offset, value, step.m_size);
        else
            StoreOtherValue(set, uniforms[step.m_record], step, data, value, job);
    }
}

// One copy of a value of the size (of its own size with size 0); false when the value is missing.
template <uint32_t size>
[[gnu::always_inline]] inline bool CopyPlannedValue(uint8_t* data, const void** values, const VK_ring_copy& copy)
{
    const void* value = values[copy.m_value_index];
    if (!value)
        return false;
    std::memcpy(data + copy.m_offset, value, size != 0 ? size : copy.m_size);
    return true;
}

// The copies of a run, all of the size (of their own sizes with size 0); false at the first value
// missing.
template <uint32_t size>
[[gnu::always_inline]] inline bool CopyRunInLoop(uint8_t* data, const void** values, const VK_copy_run& run)
{
    for (uint32_t i = 0; i < run.m_count; ++i) {
        if (!CopyPlannedValue<size>(data, values, run.m_first[i]))
            return false;
    }
    return true;
}

// CopyRunInLoop with runs of one or two copies made without a loop.
template <uint32_t size>
[[gnu::always_inline]] inline bool CopyRun(uint8_t* data, const void** values, const VK_copy_run& run)
{
    const VK_ring_copy* const first = run.m_first;
    if (run.m_count == 1)
        return CopyPlannedValue<size>(data, values, first[0]);
    if (run.m_count == 2)
        return CopyPlannedValue<size>(data, values, first[0]) && CopyPlannedValue<size>(data, values, first[1]);
    return CopyRunInLoop<size>(data, values, run);
}

// The plan's copies into data; false at the first value missing.
[[gnu::always_inline]] inline bool CopyPlannedValues(const VK_copy_plan& plan, uint8_t* data, const void** values)
{
    return CopyRun<64>(data, values, plan.m_of_64) && CopyRun<16>(data, values, plan.m_of_16) &&
           CopyRunInLoop<0>(data, values, plan.m_others);
}

// StoreValues with the common case, every step a ring copy of a given value, inline by the set's
// copy plan. A value missing half-way has StoreValues make every step again, in order.
[[gnu::always_inline]] inline void StoreDrawValues(VK_binding_set& set, const std::vector<VK_uniform_record>& uniforms,
                                                   uint8_t* data, const VK_job& job, const void** values)
{
    if (!values || !data || !set.m_ring_steps_only || !CopyPlannedValues(set.m_copy_plan, data, values))
        StoreValues(set, uniforms, data, job, values);
}

// The set's descriptor writes aimed at the destination, after the write_count writes the draw
// collected before; the new count.
[[gnu::noinline]] uint32_t AppendWrites(VK_instance& instance, const VK_descriptor_set& descriptors,
                                        VkDescriptorSet destination, uint32_t write_count)
{
    std::vector<VkWriteDescriptorSet>& writes = instance.m_scratch_descriptor_writes;
    writes.resize(write_count);
    for (VkWriteDescriptorSet write : descriptors.m_writes) {
        write.dstSet = destination;
        writes.push_back(write);
    }
    return uint32_t(writes.size());
}

// Writes the collected descriptors and records the sets as written for command buffer n; false,
// after a log line, when an image descriptor names no image.
[[gnu::noinline]] bool UpdateSets(VK_instance& instance, const VK_job& job, VK_renderer& renderer,
                                  const VkDescriptorSet* group, const bool* rewritten, uint32_t set_count)
{
    const std::vector<VkWriteDescriptorSet>& writes = instance.m_scratch_descriptor_writes;
    for (const VkWriteDescriptorSet& write : writes) {
        if (IsImageDescriptor(write.descriptorType) && write.pImageInfo->imageView == VK_NULL_HANDLE) {
            NGL_log_callback("!!!error: %s - %u left out: binding %u names no texture.\n",
                             job.CurrentSubpass().m_name.c_str(), uint32_t(job.m_requested_state.m_shader_code),
                             write.dstBinding);
            return false;
        }
    }
    vkUpdateDescriptorSets(instance.m_device, uint32_t(writes.size()), writes.data(), 0, nullptr);
    const uint32_t n = job.m_command_buffer_number;
    for (uint32_t s = 0; s < set_count; ++s) {
        if (!rewritten[s])
            continue;
        VK_descriptor_set& descriptors = renderer.m_binding_sets[s].m_descriptor_set;
        // Kept only now that the sets passed the check and are written.
        descriptors.m_written_sets[n] = group[renderer.m_binding_sets[s].m_layout_index];
        descriptors.m_written_versions[n] = descriptors.m_infos_version;
        descriptors.m_written_generations[n] = instance.m_resource_generation;
    }
    return true;
}

// WriteUniforms for a renderer with descriptors in set 0 alone and no push constants.
[[gnu::always_inline]] inline bool WriteSet0(VK_instance& instance, VK_job& job, VK_renderer& renderer,
                                             const void** values, VkPipelineBindPoint point)
{
    const uint32_t n = job.m_command_buffer_number;
    VK_binding_set& set = renderer.m_binding_sets[0];
    VK_descriptor_set& descriptors = set.m_descriptor_set;
    uint32_t dynamic_offsets[kMaxDynamicBlocksPerSet];
    uint8_t* const data = PlaceBlocks(set, job.m_rings[0], dynamic_offsets);
    StoreDrawValues(set, renderer.m_uniforms[0], data, job, values);
    VkDescriptorSet destination = descriptors.m_written_sets[n];
    if (destination == VK_NULL_HANDLE || descriptors.m_written_generations[n] != instance.m_resource_generation ||
        descriptors.m_written_versions[n] != descriptors.m_infos_version) {
        const VkDescriptorSet* group = renderer.NextDescriptorSets(n);
        if (!group)
            return true;
        destination = group[set.m_layout_index];
        AppendWrites(instance, descriptors, destination, 0);
        VK_COUNT(instance, m_set_writes[0]);
        const bool rewritten[2] = {true, false};
        if (!UpdateSets(instance, job, renderer, group, rewritten, 1))
            return false;
    }
    instance.m_cmd.vkCmdBindDescriptorSets(job.m_command_buffer, point, renderer.m_pipeline_layout, set.m_layout_index,
                                           1, &destination, uint32_t(set.m_dynamic_stages.size()), dynamic_offsets);
    return true;
}

// Step 4 and 5 of a draw: binding set 0 always, set 1 when the renderer changed. The stage blocks
// are dynamic uniform buffers, so a set whose descriptors are those it was last written with in
// this recording is bound again with the draw's ring offsets instead of being written anew. False,
// after a log line, when an image the shader reads was never given: the device must not see a set
// naming no image, so the draw or dispatch is left out.
[[gnu::noinline]] bool WriteUniforms(VK_instance& instance, VK_job& job, VK_renderer& renderer, bool write_set1,
                                     const void** values, VkPipelineBindPoint point)
{
    const uint32_t n = job.m_command_buffer_number;
    const bool has_sets = renderer.m_sets_per_draw != 0 && n < kCommandBufferCount;
    const VkDescriptorSet* group = nullptr;  // taken when a set must be written
    const uint32_t set_count = write_set1 ? 2u : 1u;
    VkDescriptorSet sets_to_bind[2];
    bool rewritten[2] = {false, false};
    uint32_t first_layout = 0, bind_count = 0, write_count = 0;
    uint32_t dynamic_offsets[2 * kMaxDynamicBlocksPerSet];  // PlaceBlocks writes six at each set's first
    uint32_t dynamic_count = 0;
    for (uint32_t s = 0; s < set_count; ++s) {
        VK_binding_set& set = renderer.m_binding_sets[s];
        if (!set.m_is_used)
            continue;
        VK_descriptor_set& descriptors = set.m_descriptor_set;
        uint8_t* const data = has_sets ? PlaceBlocks(set, job.m_rings[s], dynamic_offsets + dynamic_count) : nullptr;
        StoreDrawValues(set, renderer.m_uniforms[s], data, job, values);
        if (has_sets && !descriptors.m_writes.empty()) {
            VkDescriptorSet destination = descriptors.m_written_sets[n];
            if (destination == VK_NULL_HANDLE || descriptors.m_written_generations[n] != instance.m_resource_generation ||
                descriptors.m_written_versions[n] != descriptors.m_infos_version) {
                if (!group)
                    group = renderer.NextDescriptorSets(n);
                if (!group)
                    continue;
                destination = group[set.m_layout_index];
                write_count = AppendWrites(instance, descriptors, destination, write_count);
                rewritten[s] = true;
                VK_COUNT(instance, m_set_writes[s]);
            }
            if (bind_count == 0)
                first_layout = set.m_layout_index;
            sets_to_bind[bind_count++] = destination;
            dynamic_count += uint32_t(set.m_dynamic_stages.size());
        }
        for (int32_t stage : set.m_pushing_stages) {
            const VK_stage_block& block = set.m_stages[stage];
            instance.m_cmd.vkCmdPushConstants(job.m_command_buffer, renderer.m_pipeline_layout,
                                              block.m_push_range_stages, block.m_push_offset, block.m_push_size,
                                              block.m_push_data);
        }
    }
    if (write_count != 0 && !UpdateSets(instance, job, renderer, group, rewritten, set_count))
        return false;
    if (bind_count != 0)
        instance.m_cmd.vkCmdBindDescriptorSets(job.m_command_buffer, point, renderer.m_pipeline_layout, first_layout,
                                               bind_count, sets_to_bind, dynamic_count, dynamic_offsets);
    return true;
}

// The set of a ring-draws renderer for command buffer n, written now and kept in its m_ring_sets:
// each ring block's descriptor names n's ring at the block's offset in the set, so that one
// dynamic offset, the draw's ring offset, serves every block. Null when no sets can be had.
[[gnu::noinline]] VkDescriptorSet WriteRingSet(VK_instance& instance, const VK_job& job, VK_renderer& renderer)
{
    const uint32_t n = job.m_command_buffer_number;
    VK_binding_set& set = renderer.m_binding_sets[0];
    VK_descriptor_set& descriptors = set.m_descriptor_set;
    for (const VK_ring_block& block : set.m_ring_blocks)
        descriptors.SetBuffer(descriptors.m_infos[block.m_info], {job.m_rings[0].m_buffer, block.m_set_offset, block.m_size});
    const VkDescriptorSet* group = renderer.NextDescriptorSets(n);
    if (!group)
        return VK_NULL_HANDLE;
    AppendWrites(instance, descriptors, group[set.m_layout_index], 0);
    VK_COUNT(instance, m_set_writes[0]);
    const bool rewritten[2] = {true, false};
    if (!UpdateSets(instance, job, renderer, group, rewritten, 1))
        return VK_NULL_HANDLE;
    renderer.m_ring_sets[n] = group[set.m_layout_index];
    return renderer.m_ring_sets[n];
}

// StoreValues for a ring-draws renderer's draw whose values are not all given, into the blocks
// placed for it last.
[[gnu::noinline]] void StoreRingDrawValues(VK_job& job, VK_renderer& renderer, const void** values)
{
    const VK_uniform_ring& ring = job.m_rings[0];
    uint8_t* const data = ring.m_mapped + ring.m_draw_offset - renderer.m_ring_plan.m_size;
    StoreValues(renderer.m_binding_sets[0], renderer.m_uniforms[0], data, job, values);
}

// WriteUniforms for a ring-draws renderer (VK_renderer::m_ring_draws), whose room in ring 0 was
// checked: the values copied by the plan, and set 0 bound with the draw's ring offset as every
// block's dynamic offset, written first at the renderer's first draw in command buffer n.
[[gnu::always_inline]] inline void WriteRingDraw(VK_instance& instance, VK_job& job, VK_renderer& renderer,
                                                 const void** values, VkPipelineBindPoint point)
{
    const VK_ring_draw_plan& plan = renderer.m_ring_plan;
    VK_uniform_ring& ring = job.m_rings[0];
    const auto base = uint32_t(ring.m_draw_offset);
    // Rounded up to a multiple of four for whole 16-byte stores.
    uint32_t dynamic_offsets[(kMaxDynamicBlocksPerSet + 3) / 4 * 4];
    std::fill_n(dynamic_offsets, std::size(dynamic_offsets), base);
    uint8_t* const data = ring.m_mapped + base;
    ring.m_draw_offset = base + plan.m_size;
    if (plan.m_zeroes)
        ZeroRanges(renderer.m_binding_sets[0], data);
    if (!values || !CopyPlannedValues(plan.m_copies, data, values))
        StoreRingDrawValues(job, renderer, values);
    VkDescriptorSet destination = renderer.m_ring_sets[job.m_command_buffer_number];
    if (destination == VK_NULL_HANDLE) {
        destination = WriteRingSet(instance, job, renderer);
        if (destination == VK_NULL_HANDLE)
            return;
    }
    instance.m_cmd.vkCmdBindDescriptorSets(job.m_command_buffer, point, renderer.m_pipeline_layout, 0, 1, &destination,
                                           plan.m_dynamic_count, dynamic_offsets);
}

// WriteUniforms, with the common renderers' paths inline.
[[gnu::always_inline]] inline bool WriteDrawUniforms(VK_instance& instance, VK_job& job, VK_renderer& renderer,
                                                     bool write_set1, const void** values, VkPipelineBindPoint point)
{
    // A started job's command buffer is one of the nine (Begin refuses others).
    if (renderer.m_ring_draws) {
        WriteRingDraw(instance, job, renderer, values, point);
        return true;
    }
    if (renderer.m_set0_only)
        return WriteSet0(instance, job, renderer, values, point);
    return WriteUniforms(instance, job, renderer, write_set1, values, point);
}

// RequestedRenderer's search when the key changed and the bound renderer's last change was to
// another key: the job's renderers, then a new one. The bound renderer's next change is to it.
[[gnu::noinline]] VK_renderer* FindOtherRenderer(VK_job& job, uint32_t vertex_buffer_count,
                                                 const uint32_t* vertex_buffers)
{
    VK_renderer* renderer = job.FindOrBuildRenderer<VK_renderer>(job.CurrentSubpass().m_name, [&] {
        return job.IsCompute() ? static_cast<VK_renderer*>(job.CreateRenderer())
                               : job.CreateRenderer(vertex_buffer_count, vertex_buffers);
    });
    if (job.m_current_renderer && renderer)
        static_cast<VK_renderer*>(job.m_current_renderer)->m_next = renderer;
    return renderer;
}

// A draw's renderer, and whether it must be bound.
struct VK_renderer_choice
{
    VK_renderer* m_renderer = nullptr;
    bool m_changed = true;
};

// RequestedRenderer past the bound renderer's own request: the renderer the bound one last
// changed to when it has the requested key, else the bound one when it is bound and has that key,
// else one of the job's others or a new one. After a single key request, it is where that request
// leads from the bound one next time.
[[gnu::noinline]] VK_renderer_choice ChangedRenderer(VK_job& job, VK_renderer& bound, uint32_t vertex_buffer_count,
                                                     const uint32_t* vertex_buffers)
{
    VK_renderer* found = bound.m_next;
    if (!found || found == &bound || !SameRendererKey(found->m_key, job.m_requested_state)) {
        if (job.m_renderer_bound && SameRendererKey(job.m_requested_state, bound.m_key))
            return {&bound, false};
        found = FindOtherRenderer(job, vertex_buffer_count, vertex_buffers);
    }
    if (job.HasSingleKeyRequest() && found && found != &bound) {
        bound.m_request_next = found;
        bound.m_request_taken = job.m_key_request;
    }
    return {found, true};
}

// The renderer for the requested key: the bound one, the one a single key request from the bound
// one led to before, the one the bound one last changed to, one of the job's others, or a new one.
// Null when none can be built, then and at every later draw of the key without trying again.
// Without NGL_KEY_REQUESTED among the requested changes, the key is the bound one's. A key
// requested anew is most often a change, so the renderer the bound one last changed to is tried
// before the bound one's key: no two renderers of a job have the same key, so one other than the
// bound one with the requested key is a change.
inline VK_renderer_choice RequestedRenderer(VK_job& job, uint32_t requested_changes, uint32_t vertex_buffer_count,
                                            const uint32_t* vertex_buffers)
{
    auto* const bound = static_cast<VK_renderer*>(job.m_current_renderer);
    if (!bound)
        return {FindOtherRenderer(job, vertex_buffer_count, vertex_buffers), true};
    if ((requested_changes & NGL_KEY_REQUESTED) == 0)
        return {bound, false};
    // Taken only by a single request, after which the renderer it led to was kept.
    if (bound->m_request_taken == job.m_key_request)
        return {bound->m_request_next, true};
    return ChangedRenderer(job, *bound, vertex_buffer_count, vertex_buffers);
}

// The requested viewport when it changed or the depth maps to the far plane now or in the viewport
// set last, the requested scissor when it changed; both become the applied ones.
[[gnu::noinline]] void SetViewportScissor(VK_instance& instance, VK_job& job, bool to_far)
{
    const NGL_pipeline_state& requested = job.m_requested_state;
    NGL_pipeline_state& applied = job.m_applied_state;
    if (to_far || !SameRect(requested.m_viewport, applied.m_viewport)) {
        const int32_t* v = requested.m_viewport;
        job.m_far_viewport = requested.m_depth_func == NGL_DEPTH_TO_FAR;
        const VkViewport viewport = {float(v[0]), float(v[1]), float(v[2]), float(v[3]), job.m_far_viewport ? 1.0f : 0.0f,
                                     1.0f};
        instance.m_cmd.vkCmdSetViewport(job.m_command_buffer, 0, 1, &viewport);
        VK_COUNT(instance, m_viewports);
    }
    if (!SameRect(requested.m_scissor, applied.m_scissor)) {
        const VkRect2D scissor = ClipScissor(requested.m_scissor);
        instance.m_cmd.vkCmdSetScissor(job.m_command_buffer, 0, 1, &scissor);
        VK_COUNT(instance, m_scissors);
    }
    std::copy(std::begin(requested.m_viewport), std::end(requested.m_viewport), applied.m_viewport);
    std::copy(std::begin(requested.m_scissor), std::end(requested.m_scissor), applied.m_scissor);
}

void BindRenderer(VK_instance& instance, VK_job& job, VK_renderer& renderer, VkPipelineBindPoint point)
{
    instance.m_cmd.vkCmdBindPipeline(job.m_command_buffer, point, renderer.m_pipeline);
    VK_COUNT(instance, m_pipeline_binds);
    job.m_current_renderer = &renderer;
    job.m_renderer_bound = true;
    // The requested key is the bound renderer's: later requests change it from there.
    job.m_key_request = VK_key_request::kNone;
}

// The buffers of a draw into the job's m_draw_buffers with the sum of their layouts, which the
// requested key takes (only draws write it, so a draw that keeps the buffers keeps it too); false,
// after a log line, when the index buffer id names none. Kept for the next draw only when every id
// named a buffer.
[[gnu::noinline]] bool FindDrawBuffers(const VK_instance& instance, VK_job& job, uint32_t index_buffer,
                                       uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    VK_draw_buffers& buffers = job.m_draw_buffers;
    buffers = VK_draw_buffers();
    buffers.m_index_buffer = instance.m_index_buffers.Find(index_buffer);
    if (!buffers.m_index_buffer) {
        NGL_log_callback("!!!error: draw of %s names no index buffer (%u).", job.CurrentSubpass().m_name.c_str(),
                         index_buffer);
        return false;
    }
    buffers.m_index_count = buffers.m_index_buffer->m_count;
    buffers.m_vertex_buffer = vertex_buffer_count != 0 ? instance.m_vertex_buffers.Find(vertex_buffers[0]) : nullptr;
    if (vertex_buffer_count <= 1 && (vertex_buffer_count == 0 || buffers.m_vertex_buffer)) {
        buffers.m_vertex_buffer_count = vertex_buffer_count;
        buffers.m_index_buffer_id = index_buffer;
        buffers.m_vertex_buffer_id = vertex_buffer_count != 0 ? vertex_buffers[0] : 0;
    }
    buffers.m_layout_sum = buffers.m_vertex_buffer ? int32_t(buffers.m_vertex_buffer->m_layout_sum) : 0;
    for (uint32_t i = 1; i < vertex_buffer_count; ++i) {
        if (const VK_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[i]))
            buffers.m_layout_sum += int32_t(buffer->m_layout_sum);
    }
    if (job.m_requested_state.m_layout_sum != buffers.m_layout_sum) {
        job.m_requested_state.m_layout_sum = buffers.m_layout_sum;
        job.m_requested_changes |= NGL_KEY_REQUESTED;
        job.ForgetKeyRequests();
    }
    return true;
}

// Binds the draw's first vertex buffer and its index buffer where the command buffer has others.
[[gnu::noinline]] void BindDrawBuffers(const VK_instance& instance, VK_job& job)
{
    VK_draw_buffers& buffers = job.m_draw_buffers;
    const VK_vertex_buffer* const first_buffer = buffers.m_vertex_buffer;
    if (first_buffer && first_buffer->m_buffer != job.m_bound_vertex_buffer) {
        const VkDeviceSize offset = 0;
        instance.m_cmd.vkCmdBindVertexBuffers(job.m_command_buffer, 0, 1, &first_buffer->m_buffer, &offset);
        job.m_bound_vertex_buffer = first_buffer->m_buffer;
    }
    const VK_index_buffer* const indices = buffers.m_index_buffer;
    if (indices->m_buffer != job.m_bound_index_buffer) {
        instance.m_cmd.vkCmdBindIndexBuffer(job.m_command_buffer, indices->m_buffer, 0, indices->m_index_type);
        job.m_bound_index_buffer = indices->m_buffer;
    }
    buffers.m_bound = true;
}

// ApplyRects once the rectangles were requested anew or the depth maps to the far plane now or in
// the viewport set last.
[[gnu::noinline]] void ApplyRequestedRects(VK_instance& instance, VK_job& job)
{
    const bool to_far = job.m_requested_state.m_depth_func == NGL_DEPTH_TO_FAR || job.m_far_viewport;
    static_assert(offsetof(NGL_pipeline_state, m_viewport) == kRendererKeyBytes);
    const bool same_rects =
        (job.m_requested_changes & NGL_RECTS_REQUESTED) == 0 ||
        SameStateBytes<offsetof(NGL_pipeline_state, m_viewport), sizeof(NGL_pipeline_state)>(job.m_requested_state,
                                                                                              job.m_applied_state);
    if (to_far || !same_rects)
        SetViewportScissor(instance, job, to_far);
}

// The viewport and scissor a draw needs: set when they were requested anew and differ from the
// applied ones, or when the depth maps to the far plane now or in the viewport set last.
[[gnu::always_inline]] inline void ApplyRects(VK_instance& instance, VK_job& job)
{
    if ((job.m_requested_changes & NGL_RECTS_REQUESTED) != 0 || job.m_far_viewport ||
        job.m_requested_state.m_depth_func == NGL_DEPTH_TO_FAR)
        ApplyRequestedRects(instance, job);
}

// The ring-draws renderer's pipeline, viewport, scissor and uniforms for a draw; false, logged,
// when ring 0 has no room for them.
[[gnu::always_inline]] inline bool PrepareRingDraw(VK_instance& instance, VK_job& job, VK_renderer& renderer,
                                                   bool changed, const void** values)
{
    if (!RingFits(job.m_rings[0], renderer.m_ring_plan.m_size))
        return RingFull(instance, job, 0);
    // The sets first: a pipeline of the same layout bound after them leaves them bound.
    WriteRingDraw(instance, job, renderer, values, VK_PIPELINE_BIND_POINT_GRAPHICS);
    if (changed)
        BindRenderer(instance, job, renderer, VK_PIPELINE_BIND_POINT_GRAPHICS);
    ApplyRects(instance, job);
    return true;
}

// PrepareRingDraw for any other renderer: false, logged, when a ring has no room or a set cannot be
// written.
[[gnu::noinline]] bool PrepareOtherDraw(VK_instance& instance, VK_job& job, VK_renderer& renderer, bool changed,
                                        const void** values)
{
    if (!RingsHaveRoom(instance, job, renderer, changed))
        return false;
    if (changed)
        BindRenderer(instance, job, renderer, VK_PIPELINE_BIND_POINT_GRAPHICS);
    ApplyRects(instance, job);
    if (renderer.m_set0_only)
        return WriteSet0(instance, job, renderer, values, VK_PIPELINE_BIND_POINT_GRAPHICS);
    return WriteUniforms(instance, job, renderer, changed, values, VK_PIPELINE_BIND_POINT_GRAPHICS);
}

// Writes a draw's shader code, primitive and cull mode into the requested key, where one of them
// differs.
[[gnu::noinline]] void RequestDrawShader(VK_job& job, uint32_t shader_code, NGL_primitive primitive, NGL_cull_mode cull)
{
    NGL_pipeline_state& requested = job.m_requested_state;
    requested.m_shader_code = int32_t(shader_code);
    requested.m_primitive = primitive;
    requested.m_cull_mode = cull;
    job.m_requested_changes |= NGL_KEY_REQUESTED;
    job.ForgetKeyRequests();
}

VK_job* StartedJob(VK_instance* instance, uint32_t id)
{
    VK_job* job = instance ? instance->m_jobs.Find(id) : nullptr;
    return job && job->m_is_started ? job : nullptr;
}

// DrawingJob by a look-up.
[[gnu::noinline]] VK_job* FindDrawingJob(VK_instance* instance, uint32_t id)
{
    VK_job* job = StartedJob(instance, id);
    return job && !job->IsCompute() ? job : nullptr;
}

// The started graphics job with the id, or null: most often the one begun last.
[[gnu::always_inline]] inline VK_job* DrawingJob(VK_instance* instance, uint32_t id)
{
    if (instance && id == instance->m_drawing_job_id)
        return instance->m_drawing_job;
    return FindDrawingJob(instance, id);
}

// The job with the id, or null: most often the one begun last.
[[gnu::always_inline]] inline VK_job* StateJob(uint32_t id)
{
    VK_instance* const instance = Instance();
    if (!instance)
        return nullptr;
    return id == instance->m_drawing_job_id ? instance->m_drawing_job : instance->m_jobs.Find(id);
}

}  // namespace

void BlendState(uint32_t id, uint32_t attachment, NGL_blend_func func, uint32_t color_mask)
{
    VK_job* const job = StateJob(id);
    if (!job || attachment >= std::size(job->m_requested_state.m_blend)) {
        ngl::RequestBlend(job, id, attachment, func, color_mask);  // logs what it ignores
        return;
    }
    const NGL_pipeline_state& requested = job->m_requested_state;
    if (requested.m_blend[attachment] == func && requested.m_color_mask[attachment] == int32_t(color_mask))
        return;
    job->NoteKeyRequest(VK_key_request::Word(1u + attachment, uint32_t(func), color_mask));
    ngl::WriteBlend(*job, attachment, func, color_mask);
}

void DepthState(uint32_t id, NGL_depth_func func, int32_t depth_write)
{
    VK_job* const job = StateJob(id);
    if (!job) {
        ngl::RequestDepth(job, id, func, depth_write);  // logs the unknown id
        return;
    }
    if (job->m_requested_state.m_depth_func == func && job->m_requested_state.m_depth_write == depth_write)
        return;
    job->NoteKeyRequest(VK_key_request::Word(VK_key_request::kDepth, uint32_t(func), uint32_t(depth_write)));
    ngl::WriteDepth(*job, func, depth_write);
}

void Draw(uint32_t id, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
          const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    VK_instance* const current = Instance();
    VK_job* const job = DrawingJob(current, id);
    if (!job)
        return;
    VK_instance& instance = *current;
    // The draw's part of the key is written only where it differs, so that a draw after no request
    // compares nothing more of the state.
    const NGL_pipeline_state& requested = job->m_requested_state;
    if (requested.m_shader_code != int32_t(shader_code) || requested.m_primitive != primitive ||
        requested.m_cull_mode != cull)
        RequestDrawShader(*job, shader_code, primitive, cull);
    const VK_draw_buffers& buffers = job->m_draw_buffers;
    if (!buffers.SameIds(index_buffer, vertex_buffer_count, vertex_buffers) &&
        !FindDrawBuffers(instance, *job, index_buffer, vertex_buffer_count, vertex_buffers))
        return;

    const auto [renderer, changed] =
        RequestedRenderer(*job, job->m_requested_changes, vertex_buffer_count, vertex_buffers);
    if (!renderer)
        return;
    if (renderer->m_ring_draws) {
        if (!PrepareRingDraw(instance, *job, *renderer, changed, uniform_values))
            return;
    } else if (!PrepareOtherDraw(instance, *job, *renderer, changed, uniform_values)) {
        return;
    }

    if (!buffers.m_bound)
        BindDrawBuffers(instance, *job);
    const bool counted = instance.m_statistics_active && BeginDrawQueries(instance, *job, job->m_id);
    instance.m_cmd.vkCmdDrawIndexed(job->m_command_buffer, buffers.m_index_count, 1, 0, 0, 0);
    VK_COUNT(instance, m_draws);
    if (counted)
        EndDrawQueries(*job);
    job->m_requested_changes = 0;
    job->m_key_request = VK_key_request::kNone;
}

bool Dispatch(uint32_t id, uint32_t shader_code, uint32_t x, uint32_t y, uint32_t z, const void** uniform_values)
{
    VK_instance* const current = Instance();
    VK_job* job = StartedJob(current, id);
    if (!job || !job->IsCompute())
        return false;
    VK_instance& instance = *current;
    job->m_requested_state.m_layout_sum = 0;
    job->m_requested_state.m_shader_code = int32_t(shader_code);
    job->ForgetKeyRequests();
    const auto [renderer, changed] = RequestedRenderer(*job, NGL_KEY_REQUESTED, 0, nullptr);
    if (!renderer || !RingsHaveRoom(instance, *job, *renderer, changed))
        return false;
    if (changed)
        BindRenderer(instance, *job, *renderer, VK_PIPELINE_BIND_POINT_COMPUTE);
    if (!WriteDrawUniforms(instance, *job, *renderer, changed, uniform_values, VK_PIPELINE_BIND_POINT_COMPUTE))
        return false;
    const bool counted = instance.m_statistics_active && BeginDispatchQuery(instance, *job, id);
    instance.m_cmd.vkCmdDispatch(job->m_command_buffer, x, y, z);
    if (counted)
        EndDispatchQuery(*job);
    return true;
}

}  // namespace VULKAN
