// Frames for the job and renderer tests: the command-buffer slots wrapped with a wait, and a
// test-side recording of a draw from the job's requested state (pipeline, descriptor sets with
// uniform values at dynamic ring offsets, push constants, vertex and index buffers), which lets renderer tests set key
// fields that Draw takes from its arguments.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vk_instance.h"
#include "vk_jobs.h"
#include "vk_renderers.h"

// Begins one of the nine NGL command buffers through its slot.
inline void OpenCommandBuffer(uint32_t n)
{
    ::BeginCommandBuffer(n);
}

// Ends and submits the command buffer through the slots and waits until it has run.
inline void SubmitCommandBufferAndWait(uint32_t n)
{
    VULKAN::VK_instance& instance = *VULKAN::Instance();
    ::EndCommandBuffer(n);
    ::SubmitCommandBuffer(n);
    ASSERT_EQ(vkWaitForFences(instance.m_device, 1, &instance.m_command_buffers[n].m_fence, VK_TRUE, UINT64_MAX),
              VK_SUCCESS);
}

// Ends the frame: presents the acquired image and moves to the next backbuffer.
inline void PresentFrame()
{
    ::CustomAction(0, -1);
}

struct TestDraw
{
    std::vector<uint32_t> vertex_buffers;
    uint32_t index_buffer = 0;
    const void** values = nullptr;
};

// Records one draw (or, in a compute job, a 1 x 1 x 1 dispatch) with the renderer the job finds or
// builds for its requested state; false when there is none.
inline bool RecordDraw(VULKAN::VK_job& job, const TestDraw& draw)
{
    VULKAN::VK_instance& instance = *VULKAN::Instance();
    VULKAN::VK_renderer* renderer = job.FindRenderer();
    if (!renderer)
        renderer = job.CreateRenderer(uint32_t(draw.vertex_buffers.size()), draw.vertex_buffers.data());
    if (!renderer)
        return false;
    const VkPipelineBindPoint point = job.IsCompute() ? VK_PIPELINE_BIND_POINT_COMPUTE : VK_PIPELINE_BIND_POINT_GRAPHICS;
    const VkCommandBuffer command_buffer = job.m_command_buffer;
    vkCmdBindPipeline(command_buffer, point, renderer->m_pipeline);
    if (!job.IsCompute()) {
        const int32_t* v = job.m_requested_state.m_viewport;
        const VkViewport viewport = {float(v[0]), float(v[1]), float(v[2]), float(v[3]), 0.0f, 1.0f};
        vkCmdSetViewport(command_buffer, 0, 1, &viewport);
        const int32_t* s = job.m_requested_state.m_scissor;
        const VkRect2D scissor = {{s[0], s[1]}, {uint32_t(s[2]), uint32_t(s[3])}};
        vkCmdSetScissor(command_buffer, 0, 1, &scissor);
    }
    const VkDescriptorSet* sets = renderer->NextDescriptorSets(job.m_command_buffer_number);
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorSet> bound;
    std::vector<uint32_t> dynamic_offsets;  // the stage blocks' ring offsets
    uint32_t group = 0;
    const VkDeviceSize alignment = instance.m_properties.limits.minUniformBufferOffsetAlignment;
    for (uint32_t s = 0; s < 2; ++s) {
        VULKAN::VK_binding_set& set = renderer->m_binding_sets[s];
        VULKAN::VK_uniform_ring& ring = job.m_rings[s];
        VULKAN::VK_descriptor_set& descriptors = set.m_descriptor_set;
        VkDeviceSize used = 0;  // by the blocks placed so far
        VkDeviceSize block_offsets[NGL_NUM_SHADER_TYPES] = {};
        for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
            VULKAN::VK_stage_block& block = set.m_stages[stage];
            if (block.m_size == 0 || block.m_block_write < 0)
                continue;
            block_offsets[stage] = ring.m_draw_offset + used;
            block.m_write_pointer = ring.m_mapped + block_offsets[stage];
            descriptors.m_infos[size_t(block.m_block_write)].m_buffer = {ring.m_buffer, 0, block.m_size};
            used += (block.m_size + alignment - 1) / alignment * alignment;
        }
        for (const VULKAN::VK_uniform_record& uniform : renderer->m_uniforms[s]) {
            if (uniform.m_value_index >= 0 && draw.values && draw.values[uniform.m_value_index])
                VULKAN::BindUniform(set, job, uniform, draw.values[uniform.m_value_index]);
        }
        ring.m_draw_offset += set.m_total_size;
        if (!descriptors.m_writes.empty() && sets) {
            for (VkWriteDescriptorSet write : descriptors.m_writes) {
                write.dstSet = sets[group];
                writes.push_back(write);
            }
            bound.push_back(sets[group++]);
            for (int32_t stage : set.m_dynamic_stages)
                dynamic_offsets.push_back(stage < 0 ? 0 : uint32_t(block_offsets[stage]));
        }
        for (VULKAN::VK_stage_block& block : set.m_stages) {
            if (block.m_push_size)
                vkCmdPushConstants(command_buffer, renderer->m_pipeline_layout, block.m_push_stages, block.m_push_offset,
                                   block.m_push_size, block.m_push_data);
        }
    }
    if (!writes.empty()) {
        vkUpdateDescriptorSets(instance.m_device, uint32_t(writes.size()), writes.data(), 0, nullptr);
        vkCmdBindDescriptorSets(command_buffer, point, renderer->m_pipeline_layout, 0, uint32_t(bound.size()),
                                bound.data(), uint32_t(dynamic_offsets.size()), dynamic_offsets.data());
    }
    if (job.IsCompute()) {
        vkCmdDispatch(command_buffer, 1, 1, 1);
        return true;
    }
    if (!draw.vertex_buffers.empty()) {
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(command_buffer, 0, 1, &instance.m_vertex_buffers.Find(draw.vertex_buffers[0])->m_buffer,
                               &offset);
    }
    const VULKAN::VK_index_buffer& indices = *instance.m_index_buffers.Find(draw.index_buffer);
    vkCmdBindIndexBuffer(command_buffer, indices.m_buffer, 0, indices.m_index_type);
    vkCmdDrawIndexed(command_buffer, indices.m_count, 1, 0, 0, 0);
    return true;
}
