// The vertex and index pools on the reference device: one buffer per upload, one-based indexes,
// and binds skipped only where the bound index says so.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/testing/reference_host.h"

namespace {

// Must match the signature text in the pool's source character for character, since the tests
// compare the whole message.
const std::string kAddDataError =
    "Unexpected error code at: void __cdecl BufferPool::AddData(unsigned __int64,const void *,unsigned int "
    "&,unsigned int &,unsigned int)";

// Gives each test its own device and fresh pools. The pools are process-wide, so TearDown deletes
// them while host_ still exists; their buffers belong to that device, and a leftover pool would
// carry its numbering into the next test.
class BufferPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host_.isValid()); }
    void TearDown() override {
        VboPool::DeleteInstance();
        IndexBufferPool::DeleteInstance();
    }

    // The index buffer bound on the context and its format (the reference released).
    std::pair<ID3D11Buffer*, DXGI_FORMAT> boundIndexBuffer() {
        ID3D11Buffer* buffer = nullptr;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        UINT offset = 0;
        host_.immediate()->IAGetIndexBuffer(&buffer, &format, &offset);
        // The getter added a reference. It is dropped at once so that liveBuffers counts what the
        // pools hold; the pointer stays usable while the pool or the context keeps the buffer
        // alive.
        if (buffer) buffer->Release();
        return {buffer, format};
    }
    // The same for one vertex slot, with the stride it was bound with; an empty slot gives a null
    // buffer.
    std::pair<ID3D11Buffer*, UINT> boundVertexBuffer(UINT slot) {
        ID3D11Buffer* buffer = nullptr;
        UINT stride = 0, offset = 0;
        host_.immediate()->IAGetVertexBuffers(slot, 1, &buffer, &stride, &offset);
        if (buffer) buffer->Release();
        return {buffer, stride};
    }
    // Clears the context directly, without telling the pools, so their bound index goes stale. A
    // bind that is skipped afterwards shows up as an empty slot.
    void unbindInputs() {
        host_.immediate()->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
        ID3D11Buffer* none[2] = {};
        const UINT zeros[2] = {};
        host_.immediate()->IASetVertexBuffers(0, 2, none, zeros, zeros);
    }
    UINT liveBuffers() { return host_.inspection()->LiveObjectsByKind()["Buffer"]; }
    std::uint32_t add(BufferPool& pool, const std::vector<std::uint16_t>& values, std::uint32_t stride = 0) {
        // The offset starts at 7 so that the check for 0 proves AddData wrote it.
        std::uint32_t index = 0, offset = 7;
        pool.AddData(values.size() * 2, values.data(), index, offset, stride);
        EXPECT_EQ(offset, 0u);
        return index;
    }

    dx11testing::ReferenceHost host_;
};

// The second upload has four 16-bit values, so its buffer must be exactly 8 bytes wide, with its
// own stride of 4 and nothing of the first upload in it.
TEST_F(BufferPoolTest, EachUploadIsOneExactBufferAtTheNextIndex) {
    VboPool& pool = *VboPool::Instance();
    EXPECT_EQ(VboPool::Instance(), &pool);
    const std::vector<std::uint16_t> first = {1, 2, 3, 4, 5, 6};
    const std::vector<std::uint16_t> second = {7, 8, 9, 10};
    EXPECT_EQ(add(pool, first, 12), 1u);
    EXPECT_EQ(add(pool, second, 4), 2u);
    EXPECT_EQ(liveBuffers(), 2u);

    pool.Bind(2);
    auto [buffer, stride] = boundVertexBuffer(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(stride, 4u);
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.ByteWidth, 8u);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_VERTEX_BUFFER));
    EXPECT_EQ(desc.CPUAccessFlags, 0u);
    std::vector<BYTE> expected(8);
    std::memcpy(expected.data(), second.data(), 8);
    EXPECT_EQ(host_.bytes(buffer), expected);
    EXPECT_EQ(pool.GetBoundIndex(), 2u);
}

// Follows the bound mark through its states: set by a bind, stale after an outside unbind, then
// reset in two ways, by SetBoundIndex and by binding index 0.
TEST_F(BufferPoolTest, IndexPoolSkipsTheBoundIndexUntilItIsMarkedUnbound) {
    IndexBufferPool& pool = *IndexBufferPool::Instance();
    const std::uint32_t quad = add(pool, {0, 1, 2, 2, 3, 0});
    pool.Bind(quad);
    auto [buffer, format] = boundIndexBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(format, DXGI_FORMAT_R16_UINT);
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_INDEX_BUFFER));

    unbindInputs();
    pool.Bind(quad);
    EXPECT_EQ(boundIndexBuffer().first, nullptr) << "the bound index is skipped";

    pool.SetBoundIndex(BufferPool::kNothingBound);
    pool.Bind(quad);
    // With the mark reset the same index reaches the context again, which is what callers need
    // after something else changed the binding.
    EXPECT_EQ(boundIndexBuffer().first, buffer);

    // Index 0 only clears the mark; the context keeps the buffer it had.
    pool.Bind(0);
    EXPECT_EQ(pool.GetBoundIndex(), 0u);
    EXPECT_EQ(boundIndexBuffer().first, buffer) << "index 0 binds nothing";
    unbindInputs();
    pool.Bind(quad);
    EXPECT_EQ(boundIndexBuffer().first, buffer) << "after index 0 the entry binds again";
}

// Slot 0 skips a repeated index, as in the index pool, while slot 1 neither reads nor changes the
// mark.
TEST_F(BufferPoolTest, VertexPoolTestsTheBoundIndexOnSlotZeroOnly) {
    VboPool& pool = *VboPool::Instance();
    const std::uint32_t positions = add(pool, {1, 2, 3, 4, 5, 6}, 12);
    const std::uint32_t normals = add(pool, {6, 5, 4, 3, 2, 1}, 12);

    pool.Bind(positions);
    unbindInputs();
    pool.Bind(positions);
    EXPECT_EQ(boundVertexBuffer(0).first, nullptr);

    // The second round binds the same index to slot 1 again after an unbind. Were slot 1 tracked,
    // that bind would be skipped and the slot would stay empty.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        unbindInputs();
        pool.Bind(normals, 1);
        EXPECT_NE(boundVertexBuffer(1).first, nullptr);
        EXPECT_EQ(boundVertexBuffer(1).second, 12u);
        EXPECT_EQ(pool.GetBoundIndex(), positions);
    }

    pool.Bind(0);
    EXPECT_EQ(pool.GetBoundIndex(), 0u);
    // Slot 0 is still empty from the last unbindInputs: index 0 clears the mark without sending
    // anything.
    EXPECT_EQ(boundVertexBuffer(0).first, nullptr);
}

// Updates the second of two entries, so an index that is off by one would leave the zeros in
// place. The four values fill the entry's 8 bytes exactly, as UpdateData takes no size.
TEST_F(BufferPoolTest, UpdateDataRewritesTheWholeEntry) {
    IndexBufferPool& pool = *IndexBufferPool::Instance();
    add(pool, {9, 9, 9});
    const std::uint32_t merged = add(pool, {0, 0, 0, 0});
    const std::vector<std::uint16_t> current = {4, 3, 2, 1};
    pool.UpdateData(current.data(), merged);
    pool.Bind(merged);
    std::vector<BYTE> expected(8);
    std::memcpy(expected.data(), current.data(), 8);
    EXPECT_EQ(host_.bytes(boundIndexBuffer().first), expected);
}

// Each pool has one entry, so 2 is the first index past the end. Such calls must leave both the
// context and the bound index untouched.
TEST_F(BufferPoolTest, IndexesNamingNoEntryBindAndUpdateNothing) {
    VboPool& vertices = *VboPool::Instance();
    IndexBufferPool& indices = *IndexBufferPool::Instance();
    add(vertices, {1, 2}, 4);
    add(indices, {1, 2});
    // Far larger than any entry here, so a wrongly accepted update would not read past the end of
    // the source.
    const std::vector<std::uint16_t> junk(64, 0xEEEE);
    vertices.Bind(2);
    vertices.Bind(BufferPool::kNothingBound, 1);
    indices.Bind(5);
    indices.UpdateData(junk.data(), 0);
    indices.UpdateData(junk.data(), 2);
    EXPECT_EQ(boundVertexBuffer(0).first, nullptr);
    EXPECT_EQ(boundVertexBuffer(1).first, nullptr);
    EXPECT_EQ(boundIndexBuffer().first, nullptr);
    EXPECT_EQ(vertices.GetBoundIndex(), 0u);
    EXPECT_EQ(indices.GetBoundIndex(), 0u);
}

// Checks release through the device's own count of live buffers, after Clear and again after the
// pools are deleted.
TEST_F(BufferPoolTest, ClearingAndDeletingReleaseEveryEntry) {
    VboPool* pool = VboPool::Instance();
    add(*pool, {1, 2, 3}, 6);
    pool->Bind(1);
    // The context holds its own reference to a bound buffer, so without this the cleared entry
    // would still be counted as live.
    unbindInputs();
    pool->Clear();
    EXPECT_EQ(pool->GetBoundIndex(), 0u);
    EXPECT_EQ(liveBuffers(), 0u);
    EXPECT_EQ(add(*pool, {4, 5, 6}, 6), 1u) << "numbering starts again";

    add(*IndexBufferPool::Instance(), {1, 2, 3});
    VboPool::DeleteInstance();
    IndexBufferPool::DeleteInstance();
    EXPECT_EQ(liveBuffers(), 0u);
    EXPECT_EQ(add(*VboPool::Instance(), {7, 8}, 4), 1u) << "a new pool after deletion";
}

// An exception must leave no entry behind, no device buffer and an unchanged index output.
TEST_F(BufferPoolTest, FailedUploadsThrowAndAppendNothing) {
    IndexBufferPool& pool = *IndexBufferPool::Instance();
    const std::uint16_t data[4] = {};
    struct Case {
        const char* name;
        std::uint64_t sizeBytes;
    };
    // The device refuses a width of 0. The second size, cut to 32 bits, would be 8 and match the
    // data array exactly, so only the range check in AddData can stop it.
    const Case cases[] = {{"empty", 0}, {"wider than 32 bits", (std::uint64_t{1} << 32) + 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t index = 99, offset = 99;
        try {
            pool.AddData(c.sizeBytes, data, index, offset, 0);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), kAddDataError);
        }
        EXPECT_EQ(index, 99u);
    }
    EXPECT_EQ(liveBuffers(), 0u);
    // The next good upload gets index 1, so the failed ones used up no number.
    EXPECT_EQ(add(pool, {1, 2, 3, 4}), 1u);
}

} // namespace
