// Textures, vertex and index buffers of the Vulkan back end, their memory pools and the format
// table; the table operations that create and read them back.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

#include "ngl/ngl_objects.h"

namespace VULKAN {

struct VK_texture : NGL_texture
{
    // Destroys the views, the image and its memory (the samplers belong to the instance's cache).
    void Release(VkDevice device);

    bool m_is_color = true;  // false for the two depth formats
    VkFormat m_format = VK_FORMAT_UNDEFINED;
    VkImageType m_image_type = VK_IMAGE_TYPE_2D;
    VkImageViewType m_view_type = VK_IMAGE_VIEW_TYPE_2D;
    VkImageLayout m_layout = VK_IMAGE_LAYOUT_UNDEFINED;  // current layout of every subresource
    bool m_input_attachment_mark = false;
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
    VkImage m_image = VK_NULL_HANDLE;
    VkImageView m_view = VK_NULL_HANDLE;  // all levels and layers
    std::vector<VkImageView> m_level_views;  // one per level, all layers
    std::vector<VkImageView> m_subresource_views;  // render targets: one 2D view per level and layer
    VkSampler m_sampler = VK_NULL_HANDLE;
    VkSampler m_compare_sampler = VK_NULL_HANDLE;  // depth textures
    VkImageAspectFlags m_aspect = VK_IMAGE_ASPECT_COLOR_BIT;
    uint32_t m_layer_count = 1;  // image layers: six per cube
};

struct VK_memory_pool
{
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
    VkDeviceSize m_size = 0;
    VkDeviceSize m_used = 0;
};

struct VK_vertex_buffer : NGL_vertex_buffer
{
    // Destroys the buffer and its own memory; pooled memory stays with the pool.
    void Release(VkDevice device);

    VkDeviceSize m_pool_offset = 0;
    VkDeviceMemory m_memory = VK_NULL_HANDLE;  // storage buffers only
    VkBuffer m_buffer = VK_NULL_HANDLE;
};

struct VK_index_buffer : NGL_index_buffer
{
    void Release(VkDevice device);

    VkDeviceSize m_size = 0;  // bytes
    VkDeviceSize m_pool_offset = 0;
    VkBuffer m_buffer = VK_NULL_HANDLE;
    VkIndexType m_index_type = VK_INDEX_TYPE_UINT16;
};

struct VK_format
{
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t bits = 0;  // per pixel, or per block
    uint32_t block = 1;  // block edge in pixels
    bool widened = false;  // three-byte pixels stored as four, alpha 255
    bool depth = false;
};
// The Vulkan format of a texture format; false for formats the back end does not handle.
// NGL_D24_UNORM maps to the given 24-bit depth format.
bool TextureFormat(int32_t format, VkFormat depth24_format, VK_format& vk_format);

// The layout a texture is in for an NGL_resource_state.
VkImageLayout LayoutForState(int32_t state);

bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* subresources);
// Table slot 25, as on OpenGL: every 2D render or storage texture of the list is rebuilt at width
// x height (size[0], size[1]; size[2] becomes the descriptor's depth), its new image cleared to
// zeros and left in the layout the old one was last given, then every job that renders into one
// of them is rebuilt on the new views (RebuildJobsUsing). A texture of that size already is left
// as it is. False, with a log line, for a size
// outside 1 to the largest texture size; unknown ids, and sampled textures (whose data a new size
// would lose), are logged and passed over; textures of other types keep their size.
bool ResizeTexture(uint32_t count, const uint32_t* ids, const int32_t* size);
bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data);
bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t index_count, const void* data);
bool GetTextureContent(uint32_t id, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                       NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data);
bool GetVertexBufferContent(uint32_t id, NGL_resource_state state, std::vector<uint8_t>* data);

// The read-back crop: the width rounded down to a multiple of 8 and the height that keeps the
// aspect ratio, truncated (1366 x 768 gives 1360 x 764).
void CroppedSize(uint32_t width, uint32_t height, uint32_t& cropped_width, uint32_t& cropped_height);

}  // namespace VULKAN
