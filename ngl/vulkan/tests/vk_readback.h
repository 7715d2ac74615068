// Test-side reads of what the back end holds: the raw bytes of any texture subresource and of any
// buffer, through the back end's own one-off command buffers.
#pragma once

#include <vector>

#include "vk_instance.h"
#include "vk_memory.h"

// The subresource's bytes, tightly packed; the texture must be readable. Leaves it in its layout.
inline std::vector<uint8_t> ReadSubresource(uint32_t id, uint32_t level, uint32_t layer)
{
    VULKAN::VK_instance& instance = *VULKAN::Instance();
    // The result of Find is dereferenced at once, so the id must belong to a texture the instance
    // holds.
    VULKAN::VK_texture& texture = *instance.m_textures.Find(id);
    VULKAN::VK_format format;
    VULKAN::TextureFormat(texture.m_descriptor.m_format, instance.m_depth24_format, format);
    // Each level halves the size but never goes below one texel: a width of 5 at level 3 gives 5
    // >> 3 = 0, which becomes 1.
    const uint32_t width = std::max(1u, texture.m_descriptor.m_width >> level);
    const uint32_t height = std::max(1u, texture.m_descriptor.m_height >> level);
    // Partly covered blocks count as whole ones: 5 texels with a block of 4 give (5 + 3) / 4 = 2
    // blocks.
    const uint32_t across = (width + format.block - 1) / format.block;
    const uint32_t down = (height + format.block - 1) / format.block;
    // The bits are counted per block, and a widened format takes 32 bits in the copy whatever its
    // own count is.
    const VkDeviceSize size = static_cast<VkDeviceSize>(format.widened ? 32 : format.bits) / 8 * across * down;

    VULKAN::VK_staging_buffer staging;
    EXPECT_TRUE(VULKAN::CreateStagingBuffer(instance, staging, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
    // Only this level and layer change layout, and the second transition puts them back, so
    // m_layout stays correct without being written.
    instance.TransitionImageLayout(command_buffer, texture.m_image, texture.m_layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   texture.m_aspect, level, 1, layer, 1);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {texture.m_aspect, level, layer, 1};
    // The extent is in texels, not blocks. The row length and image height left at zero mean
    // tightly packed rows.
    copy.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(command_buffer, texture.m_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging.m_buffer, 1,
                           &copy);
    instance.TransitionImageLayout(command_buffer, texture.m_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, texture.m_layout,
                                   texture.m_aspect, level, 1, layer, 1);
    instance.EndTemporaryCmdBuffer(command_buffer);
    void* mapped = nullptr;
    vkMapMemory(instance.m_device, staging.m_memory, 0, VK_WHOLE_SIZE, 0, &mapped);
    // The bytes are copied out here because the mapped pointer ends with the unmap below.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + size);
    vkUnmapMemory(instance.m_device, staging.m_memory);
    VULKAN::DestroyStagingBuffer(instance, staging);
    return bytes;
}

inline std::vector<uint8_t> ReadWholeBuffer(VkBuffer buffer, VkDeviceSize size)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(VULKAN::ReadBuffer(*VULKAN::Instance(), buffer, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, bytes, "test"));
    return bytes;
}
