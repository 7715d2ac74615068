// Vertex, storage and index buffers: creation in place or appended, pooled memory, read-back.
#include <cstring>
#include <vector>

#include "vk_errors.h"
#include "vk_instance.h"
#include "vk_jobs.h"
#include "vk_memory.h"
#include "vk_resources.h"

namespace VULKAN {

namespace {

// A failed creation leaves a null handle, so callers and Release never meet an undefined value.
bool CreateBuffer(VK_instance& instance, VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer& buffer, const char* func)
{
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (VK_CHECK(vkCreateBuffer(instance.m_device, &info, nullptr, &buffer), func))
        return true;
    buffer = VK_NULL_HANDLE;
    return false;
}

// The data, or zeros for a buffer made without it: what reads the buffer before anything wrote it
// sees the same bytes in every run.
bool Fill(VK_instance& instance, VkBuffer buffer, VkDeviceSize size, const void* data)
{
    if (data)
        return CopyBuffer(instance, buffer, size, data);
    // The vector lives until CopyBuffer returns and costs as much host memory as the buffer
    // itself.
    const std::vector<uint8_t> zeros(size, 0);
    return CopyBuffer(instance, buffer, size, zeros.data());
}

// A storage buffer in its own device-local memory, holding the data or zeros.
bool CreateSSBO(VK_instance& instance, VK_vertex_buffer& buffer, const void* data)
{
    const char* func = "VULKAN::VK_instance::CreateSSBO";
    const VkBufferUsageFlags usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                                     VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (!CreateBuffer(instance, buffer.m_size, usage, buffer.m_buffer, func))
        return false;
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(instance.m_device, buffer.m_buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver's size is used instead of m_size because alignment or padding can make the
    // requirement larger than the buffer.
    allocate.allocationSize = requirements.size;
    // Only memory types named in memoryTypeBits may back this buffer. Device-local memory need not
    // be visible to the host, which is why the contents go through CopyBuffer.
    allocate.memoryTypeIndex =
        instance.MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, func);
    if (!VK_CHECK(vkAllocateMemory(instance.m_device, &allocate, nullptr, &buffer.m_memory), func)) {
        buffer.m_memory = VK_NULL_HANDLE;
        return false;
    }
    if (!VK_CHECK(vkBindBufferMemory(instance.m_device, buffer.m_buffer, buffer.m_memory, 0), func))
        return false;
    return Fill(instance, buffer.m_buffer, buffer.m_size, data);
}

// Unlike a storage buffer this one takes a place in the shared vertex pools, so m_memory stays
// null and only the offset is kept. The transfer-destination bit is needed for the fill and the
// transfer-source bit for reading back.
bool CreateVBO(VK_instance& instance, VK_vertex_buffer& buffer, const void* data)
{
    const char* func = "VULKAN::VK_instance::CreateVBO";
    const VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (!CreateBuffer(instance, buffer.m_size, usage, buffer.m_buffer, func) ||
        !BindToPool(instance, instance.m_vertex_pools, buffer.m_buffer, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                    buffer.m_pool_offset, func))
        return false;
    return Fill(instance, buffer.m_buffer, buffer.m_size, data);
}

bool CreateIBO(VK_instance& instance, VK_index_buffer& buffer, const void* data)
{
    const char* func = "VULKAN::VK_instance::CreateIBO";
    // Transfer source so that an index buffer reads back like any other buffer.
    const VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    // The short-circuit keeps BindToPool from running on a buffer that was not created, and Fill
    // runs only once memory is bound.
    if (!CreateBuffer(instance, buffer.m_size, usage, buffer.m_buffer, func) ||
        !BindToPool(instance, instance.m_index_pools, buffer.m_buffer, VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                    buffer.m_pool_offset, func))
        return false;
    return Fill(instance, buffer.m_buffer, buffer.m_size, data);
}

}  // namespace

// Vulkan accepts null handles in both calls, so this works on an empty record, on a pooled buffer
// without its own memory and on one already released. The caller must make sure the GPU has
// finished with the buffer.
void VK_vertex_buffer::Release(VkDevice device)
{
    vkDestroyBuffer(device, m_buffer, nullptr);
    vkFreeMemory(device, m_memory, nullptr);
    m_buffer = VK_NULL_HANDLE;
    m_memory = VK_NULL_HANDLE;
}

// Only the handle is destroyed, as the memory behind it belongs to the index pool.
void VK_index_buffer::Release(VkDevice device)
{
    vkDestroyBuffer(device, m_buffer, nullptr);
    m_buffer = VK_NULL_HANDLE;
}

// Refuses an empty buffer, otherwise has Generate run the lambda on the slot for the id. Any
// previous buffer in the slot is released and the record reset before the new layout decides
// between a storage buffer and a pooled vertex buffer.
bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data)
{
    VK_instance* instance = Instance();
    // Widened before multiplying: a stride of 65536 and 65536 vertices would wrap to 0 in 32 bits
    // and be refused as empty.
    const uint64_t size = static_cast<uint64_t>(layout.m_stride) * vertex_count;
    if (!instance || size == 0) {
        NGL_log_callback("!!!error: GenVertexBuffer: a buffer of %u vertices of %u bytes holds nothing.", vertex_count,
                         layout.m_stride);
        // The caller's id is overwritten on refusal, so the number it held before is no longer in
        // that variable.
        id = NGL_REFUSED_ID;
        return false;
    }
    return instance->m_vertex_buffers.Generate(id, [&](VK_vertex_buffer& buffer) {
        // Submitted command buffers may still read the old buffer.
        if (buffer.m_buffer)
            instance->WaitIdle();
        ++instance->m_resource_generation;
        ForgetDrawBuffers();
        buffer.Release(instance->m_device);
        buffer = VK_vertex_buffer();
        // SetLayout has to come first, because the next line picks the kind of buffer by
        // m_unordered_access and the creation functions read m_size.
        buffer.SetLayout(layout, vertex_count);
        return buffer.m_unordered_access ? CreateSSBO(*instance, buffer, data) : CreateVBO(*instance, buffer, data);
    });
}

// Follows the same replace-in-place path as GenVertexBuffer, but accepts just the two index
// formats and always draws on the index pools.
bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t index_count, const void* data)
{
    VK_instance* instance = Instance();
    if (!instance || (format != NGL_R16_UINT && format != NGL_R32_UINT) || index_count == 0) {
        NGL_log_callback("!!!error: GenIndexBuffer: %u indices of format %d: only 16-bit (13) and 32-bit (14) indices, "
                         "at least one.", index_count, static_cast<int>(format));
        id = NGL_REFUSED_ID;
        return false;
    }
    return instance->m_index_buffers.Generate(id, [&](VK_index_buffer& buffer) {
        // Submitted work may still fetch indices from the old buffer, so the device must be idle
        // before Release destroys it. A fresh slot skips the wait.
        if (buffer.m_buffer)
            instance->WaitIdle();
        ForgetDrawBuffers();
        buffer.Release(instance->m_device);
        buffer = VK_index_buffer();
        buffer.m_format = format;
        buffer.m_count = index_count;
        const bool wide = format == NGL_R32_UINT;
        buffer.m_index_type = wide ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16;
        // The size in bytes is needed before CreateIBO runs. Six indices take 6 * 2 = 12 bytes at
        // 16 bits and 6 * 4 = 24 at 32 bits; the cast makes the product 64-bit.
        buffer.m_size = static_cast<VkDeviceSize>(index_count) * (wide ? 4 : 2);
        return CreateIBO(*instance, buffer, data);
    });
}

// The state argument is ignored. A missing instance, an unknown id, a record without a buffer and
// a null output pointer all end in the same log line and false.
bool GetVertexBufferContent(uint32_t id, NGL_resource_state /*state*/, std::vector<uint8_t>* data)
{
    VK_instance* instance = Instance();
    VK_vertex_buffer* buffer = instance ? instance->m_vertex_buffers.Find(id) : nullptr;
    if (!buffer || !buffer->m_buffer || !data) {
        NGL_log_callback("!!!error: GetVertexBufferContent: vertex buffer id %u names no buffer.", id);
        return false;
    }
    // The usage passed on follows the way the buffer was created: storage for unordered access,
    // vertex for the rest.
    const VkBufferUsageFlags usage = buffer->m_unordered_access
                                         ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT
                                         : VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    return ReadBuffer(*instance, buffer->m_buffer, buffer->m_size, usage, *data, "VULKAN::GetVertexBufferContent");
}

}  // namespace VULKAN
