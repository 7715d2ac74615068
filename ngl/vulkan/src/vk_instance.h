// VULKAN::VK_instance: the Vulkan back end's instance: the VkInstance, the device and its queue,
// the X11 surface and swap chain, the per-frame and per-command-buffer objects, the memory pools,
// the sampler cache and the lists of textures and buffers. One per process, from CreateContext to
// DestroyContext, on the test's thread.
#pragma once

#include <vulkan/vulkan.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_objects.h"
#include "ngl/ngl_shared_slots.h"
#include "ngl/ngl_statistics.h"
#include "vk_command_memory.h"
#include "vk_saved_pipelines.h"
#include "vk_jobs.h"
#include "vk_resources.h"

namespace VULKAN {

inline constexpr uint32_t kFormatCount = 185;  // VkFormat 0 to 184, the core formats
inline constexpr uint32_t kCommandBufferCount = 9;
inline constexpr VkDeviceSize kVertexPoolSize = 0x1600000;  // 22 MiB
inline constexpr VkDeviceSize kIndexPoolSize = 0x300000;  // 3 MiB
inline constexpr VkDeviceSize kLaterPoolSize = 0x100000;  // 1 MiB
inline constexpr VkDeviceSize kUniformRing0Size = 0x100000;  // 1 MiB
inline constexpr VkDeviceSize kUniformRing1Size = 0x20000;  // 128 KiB

struct VK_backbuffer
{
    uint32_t m_image_index = 0;  // returned by acquisition
    VkSemaphore m_image_available = VK_NULL_HANDLE;
    VkSemaphore m_render_finished = VK_NULL_HANDLE;
    VkFence m_frame_fence = VK_NULL_HANDLE;  // created signalled
};

struct VK_uniform_ring
{
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
    VkBuffer m_buffer = VK_NULL_HANDLE;
    uint8_t* m_mapped = nullptr;  // mapped for the ring's life
    VkDeviceSize m_size = 0;
    VkDeviceSize m_draw_offset = 0;  // base of the current draw
};

struct VK_command_buffer
{
    bool m_wait_for_image = false;  // acquired the swap-chain image; waits for it at submission
    bool m_swapchain_transitioned = false;  // moved the swap-chain image to colour-attachment layout
    VK_uniform_ring m_rings[2];  // 1 MiB and 128 KiB
    VkMappedMemoryRange m_ranges[2] = {};  // the whole of each ring
    VkFence m_fence = VK_NULL_HANDLE;  // created signalled; unsignalled only while submitted
    VkCommandBuffer m_command_buffer = VK_NULL_HANDLE;
    bool m_ring_overflow_logged = false;  // in the current recording
};

// What Draw and Dispatch recorded, counted only where NGL_VK_COMMAND_COUNTERS is defined (the
// test tree), so that tests can see what was bound and written.
struct VK_command_counters
{
    uint32_t m_pipeline_binds = 0;
    uint32_t m_set_writes[2] = {};  // binding sets 0 and 1 written with descriptors
    uint32_t m_viewports = 0;
    uint32_t m_scissors = 0;
    uint32_t m_draws = 0;
};

// The commands a draw or dispatch records, taken from the device once it is made, so that they
// skip the loader's dispatch on every call.
struct VK_device_commands
{
    // Takes the device's own entry points; every member is null until then.
    void Load(VkDevice device);

    PFN_vkCmdBindPipeline vkCmdBindPipeline = nullptr;
    PFN_vkCmdBindDescriptorSets vkCmdBindDescriptorSets = nullptr;
    PFN_vkCmdPushConstants vkCmdPushConstants = nullptr;
    PFN_vkCmdBindVertexBuffers vkCmdBindVertexBuffers = nullptr;
    PFN_vkCmdBindIndexBuffer vkCmdBindIndexBuffer = nullptr;
    PFN_vkCmdSetViewport vkCmdSetViewport = nullptr;
    PFN_vkCmdSetScissor vkCmdSetScissor = nullptr;
    PFN_vkCmdDrawIndexed vkCmdDrawIndexed = nullptr;
    PFN_vkCmdDispatch vkCmdDispatch = nullptr;
};

struct VK_instance : NGL_instance
{
    // Makes the instance current, writes the back end's functions into the table and appends
    // texture 0, the swap chain.
    VK_instance();
    // Releases every Vulkan object it holds, in dependency order; also after a creation that
    // stopped part-way.
    ~VK_instance() override;

    // Creates the instance, device, queue, surface, swap chain, pools and command buffers. False,
    // after its log lines, when the user data is wrong or a creation step fails; raises
    // std::runtime_error when no device matches the descriptor's text.
    bool Init2(bool enable_validation);
    void InitProperties(int32_t api, int32_t major, int32_t minor);
    // (Re)creates the swap chain at the size; false when it could not be created.
    bool Resize(uint32_t width, uint32_t height);
    // Once the surface changed (m_surface_changed) or the swap chain is out of date: waits until
    // the device is idle, then a swap chain at the surface's current size, new backbuffers and
    // the swap-chain jobs' framebuffers on its images. A swap chain that still presents at that
    // size is kept. False when there is no swap chain to present into (the window has no area,
    // or creation failed); the next frame tries again.
    bool FollowSurface(bool out_of_date);
    // For the frame's first swap-chain pass: follows a changed surface, waits for the current
    // backbuffer's frame and acquires the next image (once more on a new swap chain when the
    // image is out of date). False, logged, when no image was had.
    bool AcquireImage();

    // A device-local block able to hold one buffer of the size and usage.
    bool CreateMemory(VK_memory_pool& pool, VkDeviceSize size, VkBufferUsageFlags usage);
    // Buffer and memory of a ring whose size is set, mapped for good.
    bool CreateUBO(VK_uniform_ring& ring);
    // The first memory type in the mask with the properties; logs and answers 0 when none has.
    uint32_t MemoryType(uint32_t type_bits, VkMemoryPropertyFlags properties, const char* func) const;

    // A begun one-off command buffer; End submits it, waits until the queue is idle and frees it.
    VkCommandBuffer BeginTemporaryCmdBuffer();
    void EndTemporaryCmdBuffer(VkCommandBuffer command_buffer);
    void TransitionImageLayout(VkCommandBuffer command_buffer, VkImage image, VkImageLayout old_layout,
                               VkImageLayout new_layout, VkImageAspectFlags aspect, uint32_t first_level,
                               uint32_t level_count, uint32_t first_layer, uint32_t layer_count) const;

    // Waits until the device is idle.
    void WaitIdle() const;
    // Presents the acquired image, fences the frame and moves to the next backbuffer; a frame in
    // which no image was acquired presents nothing.
    void EndFrame();

    NGL_id_list<VK_job> m_jobs{"job"};  // deleted first, while the device and textures exist
    // The graphics job begun last and not ended since, which draws and state requests find
    // without a look-up; kNoDrawingJob and null when there is none.
    static constexpr uint32_t kNoDrawingJob = UINT32_MAX;
    uint32_t m_drawing_job_id = kNoDrawingJob;
    VK_job* m_drawing_job = nullptr;
    void ForgetDrawingJob()
    {
        m_drawing_job_id = kNoDrawingJob;
        m_drawing_job = nullptr;
    }
    NGL_id_list<VK_vertex_buffer> m_vertex_buffers{"vertex buffer"};
    NGL_id_list<VK_index_buffer> m_index_buffers{"index buffer"};
    NGL_id_list<VK_texture> m_textures{"texture"};

    PFN_vkCreateDebugReportCallbackEXT m_create_debug_report = nullptr;
    PFN_vkDestroyDebugReportCallbackEXT m_destroy_debug_report = nullptr;
    VkDebugReportCallbackEXT m_debug_report = VK_NULL_HANDLE;

    VkInstance m_instance = VK_NULL_HANDLE;
    VkDevice m_device = VK_NULL_HANDLE;
    VK_device_commands m_cmd;  // of m_device
    VK_command_memory m_command_memory;  // of m_command_pool, destroyed after it
    VkCommandPool m_command_pool = VK_NULL_HANDLE;
    VK_command_buffer m_command_buffers[kCommandBufferCount];

    VkPhysicalDevice m_physical_device = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties m_properties = {};
    VK_saved_pipelines m_saved_pipelines;  // every renderer's pipeline is built through it
    VkPhysicalDeviceMemoryProperties m_memory_properties = {};
    VkPhysicalDeviceFeatures m_features = {};  // as reported; the device has them but robustBufferAccess
    std::array<VkFormatProperties, kFormatCount> m_format_properties = {};

    bool m_coherent_ubo = false;
    VkFormat m_depth24_format = VK_FORMAT_D32_SFLOAT;
    VkColorSpaceKHR m_color_space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    VkFormat m_color_format = VK_FORMAT_R8G8B8A8_UNORM;
    VkSurfaceKHR m_surface = VK_NULL_HANDLE;
    VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
    VkExtent2D m_swapchain_extent = {0, 0};

    std::vector<VkImage> m_swapchain_images;
    std::vector<VkImageView> m_swapchain_views;
    std::vector<VK_backbuffer> m_backbuffers;
    uint32_t m_current_backbuffer = 0;
    uint32_t m_swapchain_length = 0;
    bool m_image_acquired = false;
    // The swap chain answered suboptimal or the host reported a window change
    // (NGL_ACTION_WINDOW_CHANGED): it follows the surface before the next acquisition.
    bool m_surface_changed = false;

    VkQueue m_queue = VK_NULL_HANDLE;
    uint32_t m_queue_family = 0;

    std::vector<VK_memory_pool> m_vertex_pools;
    std::vector<VK_memory_pool> m_index_pools;
    std::map<std::array<uint8_t, sizeof(VkSamplerCreateInfo)>, VkSampler> m_samplers;

    NGL_statistics* m_statistics = nullptr;  // the caller's record, from BeginStatistic to GetStatistic
    bool m_statistics_active = false;  // between BeginStatistic and EndStatistic
    bool m_query_overflow_logged = false;  // since BeginStatistic
    VK_command_counters m_counters;
    // Grows whenever a texture or buffer is made, rebuilt or released: a handle seen before may
    // name another object since, so descriptor sets written earlier are not reused.
    uint64_t m_resource_generation = 0;

    // Reused by every draw and barrier.
    std::vector<VkWriteDescriptorSet> m_scratch_descriptor_writes;
    std::vector<VkBufferMemoryBarrier> m_scratch_buffer_barriers;
    std::vector<VkImageMemoryBarrier> m_scratch_image_barriers;

private:
    bool CreateInstance(bool enable_validation, const std::vector<const char*>& wanted_layers);
    void CreateDebugReport();
    bool ChoosePhysicalDevice();
    bool ChooseQueueFamily(VkPhysicalDevice device);
    bool CreateDevice(const std::vector<const char*>& wanted_layers);
    bool create_surface();
    void ChooseColorFormat();
    void CreateBackbufferSync();
    void DestroyBackbufferSync();
    bool CreateCommandBuffers();
};

// The current Vulkan instance, or null.
inline VK_instance* Instance()
{
    return ngl::Current<VK_instance>();
}

}  // namespace VULKAN
