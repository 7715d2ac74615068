// VULKAN::VK_command_memory: the host memory of the instance's command pool, handed to the driver
// through allocation callbacks. A driver that keeps recorded commands in host memory may take a
// small block for every command and give them all back when the command buffer is reset (lavapipe
// does): those blocks come from free lists of 16-byte size classes, refilled from slabs that are
// released only with the whole. Bigger or more aligned blocks come from the C library.
#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace VULKAN {

class VK_command_memory
{
public:
    static constexpr size_t kClassBytes = 16;
    static constexpr size_t kClassCount = 32;  // blocks of up to 512 bytes
    static constexpr size_t kSlabBytes = 64 * 1024;

    VK_command_memory();
    VK_command_memory(const VK_command_memory&) = delete;
    VK_command_memory& operator=(const VK_command_memory&) = delete;
    // Releases every slab: the pool must be destroyed before.
    ~VK_command_memory();

    // For the pool's creation and destruction; the pool's commands call it on the thread that
    // records (the instance's), as the pool itself is used on that thread alone.
    const VkAllocationCallbacks* Callbacks() const { return &m_callbacks; }

    // What the callbacks do; size 0 is a block of the smallest class. Release(nullptr) does
    // nothing, Reallocate(nullptr, ...) allocates and Reallocate(block, 0, ...) releases.
    void* Allocate(size_t size, size_t alignment);
    void* Reallocate(void* block, size_t size, size_t alignment);
    void Release(void* block);

    // Bytes taken from the C library for slabs so far.
    size_t SlabBytes() const { return m_slabs.size() * kSlabBytes; }

private:
    void* Carve(size_t size_class);
    void* AllocateLarge(size_t size, size_t alignment);

    VkAllocationCallbacks m_callbacks = {};
    void* m_free[kClassCount + 1] = {};  // per class: the first free block, whose first bytes name the next
    std::vector<std::unique_ptr<unsigned char[]>> m_slabs;
    unsigned char* m_slab_next = nullptr;
    size_t m_slab_left = 0;
};

}  // namespace VULKAN
