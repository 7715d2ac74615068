/*
 * Serves the driver's host allocation callbacks from per-class free lists, falling back to the C
 * library for large or strongly aligned blocks. A request is rounded up to a size class and takes
 * the first free block of that class, or a new piece of the current slab when there is none. The
 * header before each block tells release and reallocation where it came from. Nothing here locks,
 * so calls must not overlap.
 */
#include "vk_command_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace VULKAN {

namespace {

// Lies just before every block.
struct BlockHeader
{
    uint32_t m_class;  // 1 to kClassCount; 0 for a block from the C library
    uint32_t m_offset;  // of a C-library block: from the start of its allocation
    uint64_t m_size;  // of a C-library block: the bytes asked for
};
// A header of exactly one class unit keeps every carved block a multiple of 16 bytes from its
// slab's start.
static_assert(sizeof(BlockHeader) == VK_command_memory::kClassBytes);

BlockHeader* HeaderOf(void* block)
{
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - sizeof(BlockHeader));
}

}  // namespace

VK_command_memory::VK_command_memory()
{
    // The callbacks find the object through this pointer, so it must stay at its address while
    // they are in use.
    m_callbacks.pUserData = this;
    m_callbacks.pfnAllocation = [](void* user, size_t size, size_t alignment, VkSystemAllocationScope) {
        return static_cast<VK_command_memory*>(user)->Allocate(size, alignment);
    };
    m_callbacks.pfnReallocation = [](void* user, void* block, size_t size, size_t alignment, VkSystemAllocationScope) {
        return static_cast<VK_command_memory*>(user)->Reallocate(block, size, alignment);
    };
    m_callbacks.pfnFree = [](void* user, void* block) { static_cast<VK_command_memory*>(user)->Release(block); };
}

VK_command_memory::~VK_command_memory() = default;

void* VK_command_memory::Allocate(size_t size, size_t alignment)
{
    // Rounds up: 40 bytes give (40 + 15) / 16 = class 3, a 48-byte block.
    const size_t size_class = std::max<size_t>(1, (size + kClassBytes - 1) / kClassBytes);
    if (size_class > kClassCount || alignment > kClassBytes)
        return AllocateLarge(size, alignment);
    void* block = m_free[size_class];
    if (!block)
        return Carve(size_class);
    // Unlinks the block: its first bytes hold the next free one. Its header still has the right
    // class.
    std::memcpy(&m_free[size_class], block, sizeof(void*));
    return block;
}

void* VK_command_memory::Carve(size_t size_class)
{
    const size_t bytes = sizeof(BlockHeader) + size_class * kClassBytes;
    // What is left of the old slab is given up; the largest piece, 16 + 512 bytes, fits easily in
    // a new one.
    if (m_slab_left < bytes) {
        m_slabs.push_back(std::make_unique<unsigned char[]>(kSlabBytes));
        m_slab_next = m_slabs.back().get();
        m_slab_left = kSlabBytes;
    }
    auto* header = reinterpret_cast<BlockHeader*>(m_slab_next);
    header->m_class = uint32_t(size_class);
    m_slab_next += bytes;
    m_slab_left -= bytes;
    return header + 1;
}

void* VK_command_memory::AllocateLarge(size_t size, size_t alignment)
{
    alignment = std::max(alignment, kClassBytes);
    auto* start = static_cast<unsigned char*>(std::malloc(size + alignment + sizeof(BlockHeader)));
    if (!start)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) + sizeof(BlockHeader);
    // The mask needs a power of two. With start 0x1010 and alignment 64, first is 0x1020, the
    // block 0x1040 and the offset 48.
    auto* block = reinterpret_cast<unsigned char*>((first + alignment - 1) & ~uintptr_t(alignment - 1));
    BlockHeader* header = HeaderOf(block);
    header->m_class = 0;
    header->m_offset = uint32_t(block - start);
    header->m_size = size;
    return block;
}

void* VK_command_memory::Reallocate(void* block, size_t size, size_t alignment)
{
    if (!block)
        return Allocate(size, alignment);
    if (size == 0) {
        Release(block);
        return nullptr;
    }
    const BlockHeader* header = HeaderOf(block);
    // For a class block this is its capacity, which may exceed the bytes asked for but stays
    // inside the block.
    const size_t old_size = header->m_class ? header->m_class * kClassBytes : size_t(header->m_size);
    void* moved = Allocate(size, alignment);
    // The old block is left untouched and still belongs to the caller.
    if (!moved)
        return nullptr;
    // Must come before the release, which overwrites the block's first bytes with the free-list
    // link.
    std::memcpy(moved, block, std::min(old_size, size));
    Release(block);
    return moved;
}

void VK_command_memory::Release(void* block)
{
    if (!block)
        return;
    BlockHeader* header = HeaderOf(block);
    if (header->m_class == 0) {
        // The C library must get back the address it returned, not the aligned one.
        std::free(reinterpret_cast<unsigned char*>(block) - header->m_offset);
        return;
    }
    std::memcpy(block, &m_free[header->m_class], sizeof(void*));
    m_free[header->m_class] = block;
}

}  // namespace VULKAN
