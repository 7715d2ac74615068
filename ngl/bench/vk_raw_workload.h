// The workload written directly against Vulkan on an X11 window: one render pass that clears the
// swap-chain image, a pipeline per blend and depth combination, uniforms in a mapped ring bound
// with dynamic offsets, kFramesInFlight frames in flight.
#pragma once

#include <vulkan/vulkan.h>

#include <vector>

#include "bench_workload.h"

struct _XDisplay;

namespace bench {

class RawVulkan
{
public:
    RawVulkan() = default;
    ~RawVulkan();
    RawVulkan(const RawVulkan&) = delete;
    RawVulkan& operator=(const RawVulkan&) = delete;

    // False, after a message on stderr, when a step fails. The command pool's host memory comes
    // from pool_memory when given, else from the driver's own allocation.
    bool Setup(_XDisplay* display, unsigned long window, const char* vertex, const char* quad_fragment,
               const char* mesh_fragment, const VkAllocationCallbacks* pool_memory = nullptr);
    RunFigures Run(uint32_t frames);

private:
    // The device's own entry points of the commands recorded per draw, as the layer calls them, so
    // that the loader's dispatch is on neither side of the comparison.
    struct DrawCommands
    {
        PFN_vkCmdBindPipeline vkCmdBindPipeline = nullptr;
        PFN_vkCmdBindDescriptorSets vkCmdBindDescriptorSets = nullptr;
        PFN_vkCmdBindVertexBuffers vkCmdBindVertexBuffers = nullptr;
        PFN_vkCmdBindIndexBuffer vkCmdBindIndexBuffer = nullptr;
        PFN_vkCmdSetViewport vkCmdSetViewport = nullptr;
        PFN_vkCmdSetScissor vkCmdSetScissor = nullptr;
        PFN_vkCmdDrawIndexed vkCmdDrawIndexed = nullptr;
    };

    struct Frame
    {
        VkCommandBuffer command_buffer = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        VkSemaphore image_available = VK_NULL_HANDLE;
        VkSemaphore render_finished = VK_NULL_HANDLE;
        VkDescriptorSet quad_set = VK_NULL_HANDLE;
        VkDescriptorSet mesh_set = VK_NULL_HANDLE;
        VkDeviceSize ring_base = 0;
    };

    bool CreateDevice(_XDisplay* display, unsigned long window);
    bool CreateSwapchain();
    bool CreatePipelines(const char* vertex, const char* quad_fragment, const char* mesh_fragment);
    bool CreateResources();
    VkPipeline CreatePipeline(VkShaderModule vertex, VkShaderModule fragment, VkPipelineLayout layout, bool blend,
                              bool depth_less);
    bool CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties, VkBuffer& buffer,
                      VkDeviceMemory& memory);
    uint32_t MemoryType(uint32_t bits, VkMemoryPropertyFlags properties) const;

    VkInstance m_instance = VK_NULL_HANDLE;
    VkPhysicalDevice m_physical = VK_NULL_HANDLE;
    VkDevice m_device = VK_NULL_HANDLE;
    VkQueue m_queue = VK_NULL_HANDLE;
    DrawCommands m_cmd;  // of m_device
    uint32_t m_family = 0;
    VkSurfaceKHR m_surface = VK_NULL_HANDLE;
    VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
    VkFormat m_format = VK_FORMAT_B8G8R8A8_UNORM;
    VkExtent2D m_extent = {};
    std::vector<VkImageView> m_views;
    std::vector<VkFramebuffer> m_framebuffers;
    VkRenderPass m_render_pass = VK_NULL_HANDLE;
    VkCommandPool m_pool = VK_NULL_HANDLE;
    const VkAllocationCallbacks* m_pool_memory = nullptr;
    VkDescriptorSetLayout m_quad_layout = VK_NULL_HANDLE, m_mesh_layout = VK_NULL_HANDLE;
    VkPipelineLayout m_quad_pipeline_layout = VK_NULL_HANDLE, m_mesh_pipeline_layout = VK_NULL_HANDLE;
    VkPipeline m_quad_pipeline = VK_NULL_HANDLE;
    VkPipeline m_mesh_pipelines[4] = {};  // blend bit 1, depth-less bit 0
    VkDescriptorPool m_descriptor_pool = VK_NULL_HANDLE;
    VkBuffer m_buffers[4] = {};  // quad vertices, quad indices, mesh vertices, mesh indices
    VkDeviceMemory m_buffer_memory[4] = {};
    VkBuffer m_ring = VK_NULL_HANDLE;
    VkDeviceMemory m_ring_memory = VK_NULL_HANDLE;
    uint8_t* m_ring_mapped = nullptr;
    // The vertex block (transform, shift) and the mesh's fragment block (tint), each a multiple of
    // the uniform-buffer offset alignment: a mesh draw's two blocks lie one after the other in the
    // ring, as the layer places them.
    VkDeviceSize m_vertex_block = 256, m_fragment_block = 256;
    VkImage m_image = VK_NULL_HANDLE;
    VkDeviceMemory m_image_memory = VK_NULL_HANDLE;
    VkImageView m_image_view = VK_NULL_HANDLE;
    VkSampler m_sampler = VK_NULL_HANDLE;
    Frame m_frames[kFramesInFlight];
    uint32_t m_frame = 0;
};

}  // namespace bench
