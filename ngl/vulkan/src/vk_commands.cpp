// Command buffers, frames, CustomAction and Finish.
#include "vk_commands.h"

#include <algorithm>

#include "vk_errors.h"
#include "vk_instance.h"
#include "vk_renderers.h"

namespace VULKAN {

namespace {

VK_command_buffer* Record(uint32_t n)
{
    VK_instance* instance = Instance();
    return instance && n < kCommandBufferCount ? &instance->m_command_buffers[n] : nullptr;
}

// Both rings' mapped ranges, for memory that is not host-coherent.
void FlushRings(VK_instance& instance, VK_command_buffer& record, bool invalidate, const char* func)
{
    if (instance.m_coherent_ubo)
        return;
    if (invalidate)
        VK_CHECK(vkInvalidateMappedMemoryRanges(instance.m_device, 2, record.m_ranges), func);
    else
        VK_CHECK(vkFlushMappedMemoryRanges(instance.m_device, 2, record.m_ranges), func);
}

}  // namespace

void BeginCommandBuffer(uint32_t n)
{
    const char* func = "VULKAN::BeginCommandBuffer";
    VK_command_buffer* record = Record(n);
    if (!record)
        return;
    VK_instance& instance = *Instance();
    // The fence is reset when the command buffer is submitted, so that a command buffer begun and
    // never submitted leaves nothing waiting for a signal that never comes.
    VK_CHECK(vkWaitForFences(instance.m_device, 1, &record->m_fence, VK_TRUE, UINT64_MAX), func);
    FlushRings(instance, *record, true, func);
    // The descriptor sets of the last recording are free again now that it has run. Restarting
    // them at a job's Begin instead would hand a job begun twice in one recording the sets its
    // first draws still use.
    for (uint32_t id = 0; id < instance.m_jobs.Size(); ++id) {
        if (VK_job* job = instance.m_jobs.Find(id)) {
            for (const std::unique_ptr<NGL_renderer>& renderer : job->m_renderers) {
                auto& vk_renderer = static_cast<VK_renderer&>(*renderer);
                vk_renderer.m_descriptor_counters[n] = 0;
                for (VK_binding_set& set : vk_renderer.m_binding_sets)
                    set.m_descriptor_set.m_written_sets[n] = VK_NULL_HANDLE;
            }
        }
    }
    VK_CHECK(vkResetCommandBuffer(record->m_command_buffer, 0), func);
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VK_CHECK(vkBeginCommandBuffer(record->m_command_buffer, &begin), func);
    record->m_wait_for_image = false;
    record->m_swapchain_transitioned = false;
    record->m_ring_overflow_logged = false;
    for (VK_uniform_ring& ring : record->m_rings)
        ring.m_draw_offset = 0;
}

void EndCommandBuffer(uint32_t n)
{
    VK_command_buffer* record = Record(n);
    if (!record)
        return;
    VK_instance& instance = *Instance();
    if (record->m_swapchain_transitioned) {
        const uint32_t image = instance.m_backbuffers[instance.m_current_backbuffer].m_image_index;
        instance.TransitionImageLayout(record->m_command_buffer, instance.m_swapchain_images[image],
                                       VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                                       VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
        record->m_swapchain_transitioned = false;
    }
    VK_CHECK(vkEndCommandBuffer(record->m_command_buffer), "VULKAN::EndCommandBuffer");
}

void SubmitCommandBuffer(uint32_t n)
{
    const char* func = "VULKAN::SubmitCommandBuffer";
    VK_command_buffer* record = Record(n);
    if (!record)
        return;
    VK_instance& instance = *Instance();
    FlushRings(instance, *record, false, func);
    const VK_backbuffer& backbuffer = instance.m_backbuffers[instance.m_current_backbuffer];
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &record->m_command_buffer;
    if (record->m_wait_for_image) {
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &backbuffer.m_image_available;
        submit.pWaitDstStageMask = &stage;
    }
    VK_CHECK(vkResetFences(instance.m_device, 1, &record->m_fence), func);
    if (!VK_CHECK(vkQueueSubmit(instance.m_queue, 1, &submit, record->m_fence), func)) {
        // Nothing was queued: the fence must not stay unsignalled.
        VK_CHECK(vkQueueSubmit(instance.m_queue, 0, nullptr, record->m_fence), func);
    }
    record->m_wait_for_image = false;
}

void VK_instance::EndFrame()
{
    const char* func = "VULKAN::VK_instance::EndFrame";
    if (!m_image_acquired) {
        NGL_log_callback("%s: no swap-chain image was acquired in this frame; nothing presented.", func);
        return;
    }
    VK_backbuffer& backbuffer = m_backbuffers[m_current_backbuffer];
    // Signalled once everything submitted so far has run, so the present also waits for swap-chain
    // drawing in command buffers other than the one that acquired the image.
    VkSubmitInfo signal = {};
    signal.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    signal.signalSemaphoreCount = 1;
    signal.pSignalSemaphores = &backbuffer.m_render_finished;
    VK_CHECK(vkQueueSubmit(m_queue, 1, &signal, VK_NULL_HANDLE), func);
    VkPresentInfoKHR present = {};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &backbuffer.m_render_finished;
    present.swapchainCount = 1;
    present.pSwapchains = &m_swapchain;
    present.pImageIndices = &backbuffer.m_image_index;
    const VkResult presented = vkQueuePresentKHR(m_queue, &present);
    // The window changed size: the swap chain follows it before the next acquisition.
    if (presented == VK_SUBOPTIMAL_KHR || presented == VK_ERROR_OUT_OF_DATE_KHR)
        m_surface_changed = true;
    else
        VK_CHECK(presented, func);
    // Signals once everything submitted so far has run; the next acquisition into this
    // backbuffer waits for it.
    VK_CHECK(vkQueueSubmit(m_queue, 0, nullptr, backbuffer.m_frame_fence), func);
    m_image_acquired = false;
    m_current_backbuffer = (m_current_backbuffer + 1) % std::max(1u, m_swapchain_length);
}

void CustomAction(uint32_t, int32_t action)
{
    VK_instance* instance = Instance();
    if (!instance)
        return;
    if (action == NGL_ACTION_END_FRAME) {
        instance->EndFrame();
        return;
    }
    if (action == NGL_ACTION_WINDOW_CHANGED) {
        instance->m_surface_changed = true;
        return;
    }
    if (action < NGL_ACTION_CLEAR_COLOR_RED || action > NGL_ACTION_CLEAR_COLOR_BLUE)
        return;
    float* clear = instance->m_textures.Find(0)->m_descriptor.m_clear_value;
    for (int channel = 0; channel < 3; ++channel)
        clear[channel] = channel == action - NGL_ACTION_CLEAR_COLOR_RED ? 1.0f : 0.0f;
}

void Finish()
{
    const char* func = "VULKAN::Finish";
    VK_instance* instance = Instance();
    if (!instance || !instance->m_device)
        return;
    for (const VK_command_buffer& record : instance->m_command_buffers)
        if (record.m_fence)
            VK_CHECK(vkWaitForFences(instance->m_device, 1, &record.m_fence, VK_TRUE, UINT64_MAX), func);
    VK_CHECK(vkQueueWaitIdle(instance->m_queue), func);
    VK_CHECK(vkDeviceWaitIdle(instance->m_device), func);
}

}  // namespace VULKAN
