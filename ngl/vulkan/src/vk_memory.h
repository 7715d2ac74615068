// Host-visible staging buffers and the copies that go through them, for uploads and read-backs.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace VULKAN {

struct VK_instance;
struct VK_memory_pool;

struct VK_staging_buffer
{
    VkBuffer m_buffer = VK_NULL_HANDLE;
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
};

// An exclusive buffer of the size and usage in host-visible memory bound at 0; false, with nothing
// left behind, when it could not be made.
bool CreateStagingBuffer(VK_instance& instance, VK_staging_buffer& staging, VkDeviceSize size, VkBufferUsageFlags usage);
void DestroyStagingBuffer(VK_instance& instance, VK_staging_buffer& staging);

// Writes the bytes into the buffer's first size bytes through a staging buffer; done on return.
bool CopyBuffer(VK_instance& instance, VkBuffer destination, VkDeviceSize size, const void* source);
// Reads the buffer's first size bytes; done on return.
bool ReadBuffer(VK_instance& instance, VkBuffer source, VkDeviceSize size, VkBufferUsageFlags staging_usage,
                std::vector<uint8_t>& bytes, const char* func);

// Binds the buffer to the last pool of the list, appending a pool of max(1 MiB, the buffer's
// size) when it does not fit; returns the offset or false when no memory could be had.
bool BindToPool(VK_instance& instance, std::vector<VK_memory_pool>& pools, VkBuffer buffer, VkBufferUsageFlags usage,
                VkDeviceSize& offset, const char* func);

}  // namespace VULKAN
