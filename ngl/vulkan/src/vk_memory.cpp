/*
 * Moves bytes between host memory and device buffers through short-lived staging buffers, and
 * places buffers inside shared memory pools. An upload maps the staging memory, fills and flushes
 * it, then runs the copy on a temporary command buffer. A read-back runs the copy first, then
 * maps, invalidates and reads. Both destroy the staging buffer before they return, so the copy has
 * to be finished when EndTemporaryCmdBuffer comes back. Pool placement is independent of staging:
 * it looks at the last pool of the list only and advances that pool's m_used.
 */
#include "vk_memory.h"

#include <algorithm>
#include <cstring>

#include "vk_errors.h"
#include "vk_instance.h"

namespace VULKAN {

// Vulkan needs a size above zero here. The caller owns the result and hands it back to
// DestroyStagingBuffer.
bool CreateStagingBuffer(VK_instance& instance, VK_staging_buffer& staging, VkDeviceSize size, VkBufferUsageFlags usage)
{
    const char* func = "VULKAN::VK_instance::CreateStagingBuffer";
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (!VK_CHECK(vkCreateBuffer(instance.m_device, &info, nullptr, &staging.m_buffer), func)) {
        // A failed create leaves no usable handle, so the struct goes back to null handles.
        staging = {};
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(instance.m_device, staging.m_buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver may ask for more than the buffer's own size, so the allocation follows the
    // requirements.
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        instance.MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, func);
    if (!VK_CHECK(vkAllocateMemory(instance.m_device, &allocate, nullptr, &staging.m_memory), func) ||
        !VK_CHECK(vkBindBufferMemory(instance.m_device, staging.m_buffer, staging.m_memory, 0), func)) {
        // Also right when the allocation itself failed: m_memory is then null, and Vulkan ignores
        // a null handle in destroy and free calls.
        DestroyStagingBuffer(instance, staging);
        return false;
    }
    return true;
}

void DestroyStagingBuffer(VK_instance& instance, VK_staging_buffer& staging)
{
    vkDestroyBuffer(instance.m_device, staging.m_buffer, nullptr);
    vkFreeMemory(instance.m_device, staging.m_memory, nullptr);
    // Null handles make a second call on the same struct do nothing.
    staging = {};
}

bool CopyBuffer(VK_instance& instance, VkBuffer destination, VkDeviceSize size, const void* source)
{
    const char* func = "VULKAN::VK_instance::CopyBuffer";
    VK_staging_buffer staging;
    if (!CreateStagingBuffer(instance, staging, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT))
        return false;
    void* mapped = nullptr;
    if (!VK_CHECK(vkMapMemory(instance.m_device, staging.m_memory, 0, VK_WHOLE_SIZE, 0, &mapped), func)) {
        DestroyStagingBuffer(instance, staging);
        return false;
    }
    std::memcpy(mapped, source, size);
    // HOST_VISIBLE was requested without HOST_COHERENT, so host writes must be flushed before the
    // device reads them. Offset 0 with VK_WHOLE_SIZE avoids rounding the range to
    // nonCoherentAtomSize.
    const VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, staging.m_memory, 0, VK_WHOLE_SIZE};
    VK_CHECK(vkFlushMappedMemoryRanges(instance.m_device, 1, &range), func);
    vkUnmapMemory(instance.m_device, staging.m_memory);

    VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
    const VkBufferCopy copy{0, 0, size};
    vkCmdCopyBuffer(command_buffer, staging.m_buffer, destination, 1, &copy);
    instance.EndTemporaryCmdBuffer(command_buffer);
    DestroyStagingBuffer(instance, staging);
    return true;
}

bool ReadBuffer(VK_instance& instance, VkBuffer source, VkDeviceSize size, VkBufferUsageFlags staging_usage,
                std::vector<uint8_t>& bytes, const char* func)
{
    VK_staging_buffer staging;
    if (!CreateStagingBuffer(instance, staging, size, staging_usage))
        return false;
    VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
    const VkBufferCopy copy{0, 0, size};
    vkCmdCopyBuffer(command_buffer, source, staging.m_buffer, 1, &copy);
    instance.EndTemporaryCmdBuffer(command_buffer);

    void* mapped = nullptr;
    if (!VK_CHECK(vkMapMemory(instance.m_device, staging.m_memory, 0, VK_WHOLE_SIZE, 0, &mapped), func)) {
        DestroyStagingBuffer(instance, staging);
        return false;
    }
    const VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, staging.m_memory, 0, VK_WHOLE_SIZE};
    // The counterpart of the flush in CopyBuffer: without it the host could read stale cache
    // contents on non-coherent memory. It has to come after the copy and before the memcpy.
    VK_CHECK(vkInvalidateMappedMemoryRanges(instance.m_device, 1, &range), func);
    bytes.resize(size);
    std::memcpy(bytes.data(), mapped, size);
    vkUnmapMemory(instance.m_device, staging.m_memory);
    DestroyStagingBuffer(instance, staging);
    return true;
}

bool BindToPool(VK_instance& instance, std::vector<VK_memory_pool>& pools, VkBuffer buffer, VkBufferUsageFlags usage,
                VkDeviceSize& offset, const char* func)
{
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(instance.m_device, buffer, &requirements);
    // Rounds up to the next multiple of the alignment: 100 used bytes with alignment 64 give (100
    // + 63) / 64 = 2, so offset 128.
    const auto align = [&](VkDeviceSize used) {
        return (used + requirements.alignment - 1) / requirements.alignment * requirements.alignment;
    };
    offset = pools.empty() ? 0 : align(pools.back().m_used);
    if (pools.empty() || offset + requirements.size >= pools.back().m_size) {
        VK_memory_pool pool;
        // A buffer larger than the usual pool size gets a pool of its own required size. Earlier
        // pools are not searched again once a new one is appended.
        if (!instance.CreateMemory(pool, std::max(kLaterPoolSize, requirements.size), usage))
            return false;
        pools.push_back(pool);
        offset = 0;
    }
    VK_memory_pool& pool = pools.back();
    if (!VK_CHECK(vkBindBufferMemory(instance.m_device, buffer, pool.m_memory, offset), func))
        return false;
    // Advanced only after a successful bind, so a failed one takes no space. The padding before
    // the offset counts as used: offset 128 and size 50 give 178.
    pool.m_used = offset + requirements.size;
    return true;
}

}  // namespace VULKAN
