// Vertex, storage and index buffers on lavapipe: pooled memory, uploads, read-backs, refusals.
#include "vk_fixture.h"
#include "vk_readback.h"

#include <numeric>

namespace {

using VulkanBufferTest = VulkanBackendTest;

// Byte i is i * 7 + seed + i / 256, cut to 8 bits. The i * 7 part alone repeats every 256 bytes;
// the last term shifts each block by one, so data displaced by a block is noticed. With seed 1,
// byte 0 is 1, byte 1 is 8 and byte 256 is 2. The whole sequence repeats after 65536 bytes.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return bytes;
}

// The single attribute takes 12 bytes whatever the stride is, so strides of 16 or 32 leave bytes
// that no attribute covers. The tests still compare them, because uploads and read-backs work on
// count * stride bytes. The storage flag asks for unordered access, which moves the buffer out of
// the shared pool.
NGL_vertex_descriptor Layout(uint32_t stride, bool storage = false)
{
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}};
    layout.m_stride = stride;
    layout.m_unordered_access = storage;
    return layout;
}

TEST_F(VulkanBufferTest, VertexAndStorageBuffersReadBackTheirBytes)
{
    const std::vector<uint8_t> vertices = Pattern(12 * 100, 1);
    // Passing 0 asks for a new buffer, although 0 is also the first id handed out. The second call
    // below passes 0 while buffer 0 exists and gets id 1 instead of rebuilding buffer 0.
    uint32_t first = 0;
    ASSERT_TRUE(::GenVertexBuffer(first, Layout(12), 100, vertices.data()));
    EXPECT_EQ(first, 0u);  // the first buffer of an empty list
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(::GetVertexBufferContent(first, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, vertices);

    const std::vector<uint8_t> storage = Pattern(16 * 64, 9);
    uint32_t second = 0;
    ASSERT_TRUE(::GenVertexBuffer(second, Layout(16, true), 64, storage.data()));
    EXPECT_EQ(second, 1u);
    const VULKAN::VK_vertex_buffer& ssbo = *Instance().m_vertex_buffers.Find(second);
    // A null m_memory marks a buffer that lies in a pool, as the vertex buffer does below. A
    // storage buffer holds a handle of its own here, so code that releases memory has to tell the
    // two apart.
    EXPECT_NE(ssbo.m_memory, VK_NULL_HANDLE);  // its own memory
    ASSERT_TRUE(::GetVertexBufferContent(second, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &bytes));
    EXPECT_EQ(bytes, storage);
    EXPECT_EQ(Instance().m_vertex_buffers.Find(first)->m_memory, VK_NULL_HANDLE);  // pooled
    // For this layout the sum is the stride, 12, plus the numeric value of the one attribute's
    // format, whose offset is 0.
    EXPECT_EQ(Instance().m_vertex_buffers.Find(first)->m_layout_sum, 12u + NGL_R32_G32_B32_FLOAT);
}

TEST_F(VulkanBufferTest, IndexBuffersOfBothWidths)
{
    const std::vector<uint16_t> short_indices = {0, 1, 2, 2, 1, 3};
    // 70000 does not fit into 16 bits. If the wide buffer were stored with 16-bit indices, the
    // value would come back as 4464 and the byte comparison would fail.
    const std::vector<uint32_t> long_indices = {70000, 1, 2, 3};
    uint32_t narrow = 0;
    ASSERT_TRUE(::GenIndexBuffer(narrow, NGL_R16_UINT, 6, short_indices.data()));
    uint32_t wide = 0;
    ASSERT_TRUE(::GenIndexBuffer(wide, NGL_R32_UINT, 4, long_indices.data()));
    EXPECT_EQ(wide, 1u);

    const VULKAN::VK_index_buffer& a = *Instance().m_index_buffers.Find(narrow);
    const VULKAN::VK_index_buffer& b = *Instance().m_index_buffers.Find(wide);
    EXPECT_EQ(a.m_index_type, VK_INDEX_TYPE_UINT16);
    // Sizes are in bytes: 6 indices of 2 bytes make 12, and 4 indices of 4 bytes make 16.
    EXPECT_EQ(a.m_size, 12u);
    EXPECT_EQ(b.m_index_type, VK_INDEX_TYPE_UINT32);
    EXPECT_EQ(b.m_size, 16u);
    EXPECT_GT(b.m_pool_offset, a.m_pool_offset);  // the same pool, one after the other
    // Index buffers are read through their Vulkan handle and byte size with the test helper, then
    // compared as raw bytes because the source vectors hold 16-bit and 32-bit values.
    const std::vector<uint8_t> narrow_bytes = ReadWholeBuffer(a.m_buffer, a.m_size);
    EXPECT_EQ(std::memcmp(narrow_bytes.data(), short_indices.data(), 12), 0);
    const std::vector<uint8_t> wide_bytes = ReadWholeBuffer(b.m_buffer, b.m_size);
    EXPECT_EQ(std::memcmp(wide_bytes.data(), long_indices.data(), 16), 0);
}

// A buffer made without data holds zeros, whatever its memory held before (under the address
// sanitizer new memory starts with 0xbe bytes): a pass that reads it before anything wrote it sees
// the same bytes in every run.
TEST_F(VulkanBufferTest, BuffersMadeWithoutDataHoldZeros)
{
    uint32_t vertices = 0;
    // A null data pointer is a valid request for a buffer without initial contents, not a refusal.
    // The pooled, the storage and the index paths are checked separately because their memory
    // comes from different places.
    ASSERT_TRUE(::GenVertexBuffer(vertices, Layout(12), 100, nullptr));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(::GetVertexBufferContent(vertices, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(12 * 100, 0)) << "pooled vertex buffer";

    uint32_t storage = 0;
    ASSERT_TRUE(::GenVertexBuffer(storage, Layout(16, true), 300, nullptr));
    ASSERT_TRUE(::GetVertexBufferContent(storage, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(16 * 300, 0)) << "storage buffer";

    // An odd count of 16-bit indices: the last two bytes too.
    uint32_t indices = 0;
    // 33 indices of 2 bytes are 66 bytes, which is not a multiple of four. Clearing only whole
    // 32-bit words would stop after byte 63 and leave bytes 64 and 65 unset.
    ASSERT_TRUE(::GenIndexBuffer(indices, NGL_R16_UINT, 33, nullptr));
    const VULKAN::VK_index_buffer& index_buffer = *Instance().m_index_buffers.Find(indices);
    EXPECT_EQ(ReadWholeBuffer(index_buffer.m_buffer, index_buffer.m_size), std::vector<uint8_t>(66, 0))
        << "index buffer";
}

TEST_F(VulkanBufferTest, BuffersLargerThanTheRestOfAPoolGetAPoolOfTheirOwnSize)
{
    // 23 MiB of vertices do not fit into the 22 MiB pool, and 4 MiB of indices not into the
    // 3 MiB one: each gets a new pool of its own size rather than 1 MiB.
    const uint32_t vertex_count = 23 * 1024 * 1024 / 16;
    const std::vector<uint8_t> vertices = Pattern(static_cast<size_t>(vertex_count) * 16, 3);
    uint32_t big = 0;
    ASSERT_TRUE(::GenVertexBuffer(big, Layout(16), vertex_count, vertices.data()));
    // A fatal check, since the next line indexes the second pool. It also relies on exactly one
    // vertex pool existing when the test starts.
    ASSERT_EQ(Instance().m_vertex_pools.size(), 2u);
    EXPECT_GE(Instance().m_vertex_pools[1].m_size, vertices.size());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(::GetVertexBufferContent(big, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_TRUE(bytes == vertices);

    // A small buffer after it no longer fits its pool either: a 1 MiB pool follows.
    uint32_t small = 0;
    const std::vector<uint8_t> few = Pattern(48, 5);
    // 3 vertices of 16 bytes are 48 bytes, far below 1 MiB, so the size of the pool that follows
    // comes from the constant and not from the request. The 48 bytes do not go back to the first
    // pool either, though the big buffer was not placed there.
    ASSERT_TRUE(::GenVertexBuffer(small, Layout(16), 3, few.data()));
    ASSERT_EQ(Instance().m_vertex_pools.size(), 3u);
    EXPECT_EQ(Instance().m_vertex_pools[2].m_size, VULKAN::kLaterPoolSize);
    ASSERT_TRUE(::GetVertexBufferContent(small, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, few);

    std::vector<uint32_t> indices(1024 * 1024);
    // Every index equals its own position, so a missing or displaced part of the 4 MiB upload
    // changes the compared bytes. Index pools are counted separately from vertex pools: this is
    // the second one, whatever the vertex buffers above added.
    std::iota(indices.begin(), indices.end(), 0u);
    uint32_t index_buffer = 0;
    ASSERT_TRUE(::GenIndexBuffer(index_buffer, NGL_R32_UINT, static_cast<uint32_t>(indices.size()), indices.data()));
    ASSERT_EQ(Instance().m_index_pools.size(), 2u);
    EXPECT_GE(Instance().m_index_pools[1].m_size, indices.size() * 4);
    const VULKAN::VK_index_buffer& pooled = *Instance().m_index_buffers.Find(index_buffer);
    const std::vector<uint8_t> index_bytes = ReadWholeBuffer(pooled.m_buffer, pooled.m_size);
    EXPECT_EQ(std::memcmp(index_bytes.data(), indices.data(), index_bytes.size()), 0);
}

// A nonzero id of an existing buffer means rebuild it, while 0 means make a new one. That is why
// two buffers are created and the second is rebuilt.
TEST_F(VulkanBufferTest, RebuildInPlaceKeepsTheId)
{
    uint32_t id = 0;
    const std::vector<uint8_t> before = Pattern(64, 1);
    ASSERT_TRUE(::GenVertexBuffer(id, Layout(16), 4, before.data()));
    uint32_t other = 0;
    ASSERT_TRUE(::GenVertexBuffer(other, Layout(16), 4, before.data()));
    const std::vector<uint8_t> after = Pattern(128, 2);
    uint32_t same = other;
    // Stride, storage flag and byte size all change, from 64 to 128 bytes, so the old contents and
    // placement cannot simply be kept. The id must still come back unchanged for callers that hold
    // it.
    ASSERT_TRUE(::GenVertexBuffer(same, Layout(32, true), 4, after.data()));
    EXPECT_EQ(same, other);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(::GetVertexBufferContent(same, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, after);
    // Both buffers started with the same bytes. Reading the first one again shows that the rebuild
    // did not write into its neighbour.
    ASSERT_TRUE(::GetVertexBufferContent(id, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, before);
}

TEST_F(VulkanBufferTest, Refusals)
{
    uint32_t existing = 0;
    // Leaves one buffer in the list, so id 7 below is refused because it names nothing and not
    // because the list is empty.
    ASSERT_TRUE(::GenVertexBuffer(existing, Layout(16), 1, nullptr));
    struct Case
    {
        const char* what;
        // Takes the id by reference so that the test can see what the refused call wrote into it.
        std::function<bool(uint32_t&)> call;
        uint32_t id;
        const char* message;
    };
    // A refusal has three visible effects: the call returns false, the id becomes NGL_REFUSED_ID
    // and a message with the offending values is logged. The rows with id 0 show that this also
    // holds when a new buffer was requested.
    const Case cases[] = {
        {"vertex id naming nothing", [](uint32_t& id) { return ::GenVertexBuffer(id, Layout(16), 1, nullptr); }, 7,
         "!!!error: vertex buffer id 7 names no object."},
        {"no vertices", [](uint32_t& id) { return ::GenVertexBuffer(id, Layout(16), 0, nullptr); }, 0,
         "!!!error: GenVertexBuffer: a buffer of 0 vertices of 16 bytes holds nothing."},
        {"index id naming nothing", [](uint32_t& id) { return ::GenIndexBuffer(id, NGL_R16_UINT, 3, nullptr); }, 3,
         "!!!error: index buffer id 3 names no object."},
        {"index format", [](uint32_t& id) { return ::GenIndexBuffer(id, NGL_R8_UNORM, 3, nullptr); }, 0,
         "!!!error: GenIndexBuffer: 3 indices of format 6: only 16-bit (13) and 32-bit (14) indices, at least one."},
    };
    for (const Case& test : cases) {
        // Without this, a message logged by an earlier row could satisfy the check of a later one.
        LoggedLines().clear();
        uint32_t id = test.id;
        EXPECT_FALSE(test.call(id)) << test.what;
        // The id is overwritten even when the caller passed 0. Left at 0 it would name the first
        // buffer, and later calls would use that one by mistake.
        EXPECT_EQ(id, NGL_REFUSED_ID) << test.what;
        EXPECT_TRUE(Logged(test.message)) << test.what;
    }
    std::vector<uint8_t> bytes;
    // The read-back reports a missing buffer with false and its own message, which names the
    // function, so lines left from the last row cannot match it.
    EXPECT_FALSE(::GetVertexBufferContent(5, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_TRUE(Logged("!!!error: GetVertexBufferContent: vertex buffer id 5 names no buffer."));
}

}  // namespace
