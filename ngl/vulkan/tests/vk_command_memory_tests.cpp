// The command pool's host memory, without a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vk_command_memory.h"

namespace {

using VULKAN::VK_command_memory;

bool AlignedTo(const void* block, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

struct Written
{
    unsigned char* block;
    size_t size;
    unsigned char pattern;
};

void Fill(const Written& w)
{
    std::memset(w.block, w.pattern, w.size);
}

bool Intact(const Written& w)
{
    for (size_t i = 0; i < w.size; ++i) {
        if (w.block[i] != w.pattern)
            return false;
    }
    return true;
}

// Blocks of every size up to past the largest class and of every alignment a driver asks for
// keep their bytes while all are held, whichever way they were had: new, reused or moved.
TEST(VulkanCommandMemory, HeldBlocksAreAlignedAndKeepTheirBytes)
{
    VK_command_memory memory;
    std::vector<Written> held;
    unsigned char pattern = 1;
    const size_t alignments[] = {1, 8, 16, 64, 4096};
    for (size_t size = 0; size <= 600; size += 7) {
        for (size_t alignment : alignments) {
            auto* block = static_cast<unsigned char*>(memory.Allocate(size, alignment));
            ASSERT_NE(block, nullptr) << size << " bytes";
            EXPECT_TRUE(AlignedTo(block, alignment)) << size << " bytes at " << alignment;
            held.push_back({block, size, pattern++});
            Fill(held.back());
        }
    }
    // Every other block released and taken again, some of them moved to another size.
    for (size_t i = 0; i < held.size(); i += 2) {
        memory.Release(held[i].block);
        held[i].block = static_cast<unsigned char*>(memory.Allocate(held[i].size, 16));
        Fill(held[i]);
    }
    for (size_t i = 1; i < held.size(); i += 6) {
        auto* moved = static_cast<unsigned char*>(memory.Reallocate(held[i].block, held[i].size + 40, 16));
        ASSERT_NE(moved, nullptr);
        held[i].block = moved;
        Fill(held[i]);
    }
    for (const Written& w : held)
        EXPECT_TRUE(Intact(w)) << w.size << " bytes of pattern " << int(w.pattern);
    for (const Written& w : held)
        memory.Release(w.block);
}

// A released block is the next one of its class handed out, and no block of another class.
TEST(VulkanCommandMemory, AReleasedBlockServesItsOwnClassNext)
{
    VK_command_memory memory;
    void* entry = memory.Allocate(100, 8);
    void* array = memory.Allocate(8, 8);
    memory.Release(entry);
    EXPECT_NE(memory.Allocate(20, 8), entry) << "20 bytes are another class than 100";
    EXPECT_EQ(memory.Allocate(97, 8), entry) << "97 bytes are the same class as 100";
    memory.Release(array);
    EXPECT_EQ(memory.Allocate(0, 1), array) << "no bytes take the smallest class";
    memory.Release(nullptr);
}

// A command buffer recorded again after its reset takes the blocks it gave back, not new slabs.
TEST(VulkanCommandMemory, RecordingAgainAfterAResetTakesNoNewSlab)
{
    VK_command_memory memory;
    const size_t sizes[] = {104, 8, 8, 104, 104};  // a draw: pipeline, descriptor sets with their arrays, draw
    std::vector<void*> commands;
    const auto record = [&] {
        for (int draw = 0; draw < 3000; ++draw) {
            for (size_t size : sizes)
                commands.push_back(memory.Allocate(size, 8));
        }
    };
    record();
    const size_t slab_bytes = memory.SlabBytes();
    EXPECT_GT(slab_bytes, VK_command_memory::kSlabBytes) << "a long recording fills more than one slab";
    for (int reset = 0; reset < 3; ++reset) {
        for (void* command : commands)
            memory.Release(command);
        commands.clear();
        record();
    }
    EXPECT_EQ(memory.SlabBytes(), slab_bytes);
    for (void* command : commands)
        memory.Release(command);
}

// Reallocation keeps the bytes both sizes have, between classes and C-library blocks alike; from
// null it allocates, to size 0 it releases.
TEST(VulkanCommandMemory, ReallocationKeepsTheCommonBytes)
{
    struct Case
    {
        const char* name;
        size_t from, to;
    };
    const Case cases[] = {
        {"within a class", 40, 44},
        {"to a larger class", 40, 300},
        {"to a smaller class", 300, 40},
        {"from a class to the C library", 200, 5000},
        {"from the C library to a class", 5000, 200},
        {"within the C library", 5000, 9000},
    };
    VK_command_memory memory;
    for (const Case& c : cases) {
        auto* block = static_cast<unsigned char*>(memory.Reallocate(nullptr, c.from, 8));
        ASSERT_NE(block, nullptr) << c.name;
        for (size_t i = 0; i < c.from; ++i)
            block[i] = static_cast<unsigned char>(i * 7 + 3);
        auto* moved = static_cast<unsigned char*>(memory.Reallocate(block, c.to, 8));
        ASSERT_NE(moved, nullptr) << c.name;
        bool kept = true;
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            kept = kept && moved[i] == static_cast<unsigned char>(i * 7 + 3);
        EXPECT_TRUE(kept) << c.name;
        std::memset(moved, 0, c.to);
        EXPECT_EQ(memory.Reallocate(moved, 0, 8), nullptr) << c.name;
    }
}

// The callbacks reach the memory they were taken from.
TEST(VulkanCommandMemory, CallbacksAllocateMoveAndReleaseThroughTheirMemory)
{
    VK_command_memory memory;
    const VkAllocationCallbacks& callbacks = *memory.Callbacks();
    void* block = callbacks.pfnAllocation(callbacks.pUserData, 48, 8, VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "recorded", 9);
    void* moved = callbacks.pfnReallocation(callbacks.pUserData, block, 96, 8, VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(static_cast<const char*>(moved), "recorded");
    callbacks.pfnFree(callbacks.pUserData, moved);
    EXPECT_EQ(memory.Allocate(90, 8), moved) << "the freed block went back to its class";
}

}  // namespace
