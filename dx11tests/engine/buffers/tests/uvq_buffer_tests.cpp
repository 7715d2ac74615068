// The Direct3D 11 buffers on the reference device: the descriptions commit creates, the bytes the
// updates and maps leave, what bind binds, and the result codes and exceptions of misuse.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <qxc/math_utils.h>

#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_buffer.h"

namespace {

// The same text as the commit signature in the source, after the common prefix; the tests compare
// it in full.
const std::string kCommitError =
    "Unexpected error code at: long __cdecl UVQ::UVQBuffer::commit(const void *,unsigned __int64,unsigned int,enum "
    "D3D11_USAGE,unsigned int,unsigned int,unsigned __int64)";

// Reads the description back from the device object, so the tests check what was really created
// and not what the wrapper remembers.
D3D11_BUFFER_DESC descOf(ID3D11Buffer* buffer) {
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    return desc;
}

template <class T>
std::vector<BYTE> bytesOf(const std::vector<T>& values) {
    // Raw bytes in memory order, the form in which host_.bytes returns a buffer's contents.
    std::vector<BYTE> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The commit text, or empty when nothing was thrown.
template <class Buffer>
std::string commitError(Buffer& buffer) {
    try {
        buffer.commit();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Runs each test on its own reference device with the engine factories installed. Buffers are made
// through the QXC factories, as a user of that library would make them, and TearDown replaces the
// factories with null so that they do not carry over into the next test.
class UvqBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        UVQ::InstallBufferFactories();
    }
    void TearDown() override { QXC::RegisterBufferFactories(nullptr, nullptr, nullptr); }

    std::unique_ptr<QXC::VertexBuffer> vertexBuffer(const void* data, std::uint64_t stride, std::uint32_t count,
                                                    bool dynamic, bool streamOutput = false) {
        return std::unique_ptr<QXC::VertexBuffer>(
            QXC::GetVertexBufferFactory()->create(data, stride, count, false, dynamic, streamOutput));
    }
    // The QXC interfaces do not expose the device buffer, so these helpers cast across to the
    // UVQBuffer base. The reference form throws std::bad_cast if a factory returned some other
    // class.
    static ID3D11Buffer* d3d(QXC::VertexBuffer& b) { return dynamic_cast<UVQ::UVQBuffer&>(b).GetBuffer(); }
    static ID3D11Buffer* d3d(QXC::IndexBuffer& b) { return dynamic_cast<UVQ::UVQBuffer&>(b).GetBuffer(); }
    static ID3D11Buffer* d3d(QXC::ConstantBuffer& b) { return dynamic_cast<UVQ::UVQBuffer&>(b).GetBuffer(); }
    UINT liveBuffers() { return host_.inspection()->LiveObjectsByKind()["Buffer"]; }

    dx11testing::ReferenceHost host_;
};

// Null data is enough here: without commit nothing is read from it and no device buffer is made,
// as the live count at the end confirms.
TEST_F(UvqBufferTest, InstallingSetsZeroToOneDepthAndTheEngineFactories) {
    EXPECT_TRUE(QXC::IsZeroToOneDepth());
    std::unique_ptr<QXC::IndexBuffer> wide(QXC::GetIndexBufferFactory()->create32(nullptr, 3, false, false));
    std::unique_ptr<QXC::IndexBuffer> narrow(QXC::GetIndexBufferFactory()->create16(nullptr, 3, false, false));
    std::unique_ptr<QXC::ConstantBuffer> constants(QXC::GetConstantBufferFactory()->create(64));
    ASSERT_NE(dynamic_cast<UVQ::UVQIndexBuffer*>(wide.get()), nullptr);
    EXPECT_EQ(wide->indexSize, 4u);
    EXPECT_EQ(wide->format, static_cast<std::uint32_t>(DXGI_FORMAT_R32_UINT));
    EXPECT_EQ(narrow->indexSize, 2u);
    EXPECT_EQ(narrow->format, static_cast<std::uint32_t>(DXGI_FORMAT_R16_UINT));
    ASSERT_NE(dynamic_cast<UVQ::UVQConstantBuffer*>(constants.get()), nullptr);
    EXPECT_EQ(d3d(*constants), nullptr) << "nothing is created before commit";
    EXPECT_EQ(liveBuffers(), 0u);
}

// All three cases use a stride of 12 and 3 vertices, so each buffer is 36 bytes wide, the size of
// the nine floats. What differs is how the dynamic and stream output flags turn into usage, bind
// flags and CPU access.
TEST_F(UvqBufferTest, VertexCommitDescribesTheBufferByItsFlags) {
    struct Case {
        const char* name;
        bool withData, dynamic, streamOutput;
        D3D11_USAGE usage;
        UINT bindFlags, cpuAccess;
    };
    const Case cases[] = {
        {"static mesh data", true, false, false, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0},
        {"dynamic without data", false, true, false, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE},
        {"stream output", false, false, true, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_STREAM_OUTPUT, 0},
    };
    std::vector<float> positions(9);
    std::iota(positions.begin(), positions.end(), 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = vertexBuffer(c.withData ? positions.data() : nullptr, 12, 3, c.dynamic, c.streamOutput);
        ASSERT_EQ(buffer->commit(), QXC::BufferOk);
        ID3D11Buffer* created = d3d(*buffer);
        ASSERT_NE(created, nullptr);
        const D3D11_BUFFER_DESC desc = descOf(created);
        EXPECT_EQ(desc.ByteWidth, 36u);
        EXPECT_EQ(desc.Usage, c.usage);
        EXPECT_EQ(desc.BindFlags, c.bindFlags);
        EXPECT_EQ(desc.CPUAccessFlags, c.cpuAccess);
        EXPECT_EQ(desc.MiscFlags, 0u);
        if (c.withData) {
            EXPECT_EQ(host_.bytes(created), bytesOf(positions));
        }

        // A second commit is refused and must keep the first buffer instead of replacing it.
        EXPECT_EQ(buffer->commit(), QXC::BufferAlreadyCommitted);
        EXPECT_EQ(d3d(*buffer), created);
    }
    // Each buffer went out of scope at the end of its loop round, so none may be left on the
    // device.
    EXPECT_EQ(liveBuffers(), 0u) << "the destructor releases the buffer";
}

// The buffer is committed empty for 4 vertices of 8 bytes, 32 in all, and then filled with 3,
// which is 24.
TEST_F(UvqBufferTest, DynamicVertexBufferIsFilledLaterAndBindsWithItsStride) {
    auto buffer = vertexBuffer(nullptr, 8, 4, true);
    // The missing commit is noticed before the data is looked at, so the null pointer does not
    // matter.
    EXPECT_EQ(buffer->updateData(nullptr, 0), QXC::BufferNotCommitted);
    ASSERT_EQ(buffer->commit(), QXC::BufferOk);

    const std::vector<std::uint32_t> vertices = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(buffer->updateData(vertices.data(), 3), QXC::BufferOk);
    EXPECT_EQ(buffer->vertexCount, 3u);
    std::vector<BYTE> stored = host_.bytes(d3d(*buffer));
    // Only the 24 written bytes are compared; the discarding map leaves the last 8 undefined.
    stored.resize(24);
    EXPECT_EQ(stored, bytesOf(vertices));

    const std::vector<std::uint32_t> tooMany(10);
    // Five vertices need 40 bytes and the buffer has 32. The refusal must also keep the count of 3
    // from the update before.
    EXPECT_EQ(buffer->updateData(tooMany.data(), 5), QXC::BufferDataTooLarge);
    EXPECT_EQ(buffer->vertexCount, 3u);

    EXPECT_EQ(buffer->bind(2), 0);
    ID3D11Buffer* bound = nullptr;
    // The offset starts at 1 so that reading 0 shows the bind really set it.
    UINT stride = 0, offset = 1;
    host_.immediate()->IAGetVertexBuffers(2, 1, &bound, &stride, &offset);
    EXPECT_EQ(bound, d3d(*buffer));
    EXPECT_EQ(stride, 8u);
    EXPECT_EQ(offset, 0u);
    if (bound) bound->Release();
}

// A static buffer has default usage and no CPU access, so the discarding Map fails. Its HRESULT is
// passed on, hence the check for a negative value, and the original vertex must survive.
TEST_F(UvqBufferTest, UpdatingAStaticBufferAnswersTheMapFailure) {
    const float vertex[3] = {1, 2, 3};
    auto buffer = vertexBuffer(vertex, 12, 1, false);
    ASSERT_EQ(buffer->commit(), QXC::BufferOk);
    EXPECT_LT(buffer->updateData(vertex, 1), 0);
    EXPECT_EQ(host_.bytes(d3d(*buffer)), (std::vector<BYTE>(reinterpret_cast<const BYTE*>(vertex),
                                                            reinterpret_cast<const BYTE*>(vertex) + 12)));
}

// 200 indices of 16 bits give 400 bytes. 101 indices of 32 bits need 404 and are refused, while
// 100 fit exactly; size, count and format switch only with the update that succeeds.
TEST_F(UvqBufferTest, IndexUpdatesSwitchTheIndexSizeWithinTheCommittedWidth) {
    std::unique_ptr<QXC::IndexBuffer> buffer(QXC::GetIndexBufferFactory()->create16(nullptr, 200, false, true));
    ASSERT_EQ(buffer->commit(), QXC::BufferOk);
    const D3D11_BUFFER_DESC desc = descOf(d3d(*buffer));
    EXPECT_EQ(desc.ByteWidth, 400u);
    EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_INDEX_BUFFER));
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);

    std::vector<std::uint32_t> wide(101);
    // Values from 70000 up do not fit 16 bits, so indices stored in the old width would show in
    // the comparison.
    std::iota(wide.begin(), wide.end(), 70000u);
    EXPECT_EQ(buffer->updateData32(wide.data(), 101), QXC::BufferDataTooLarge);
    EXPECT_EQ(buffer->indexSize, 2u);
    ASSERT_EQ(buffer->updateData32(wide.data(), 100), QXC::BufferOk);
    EXPECT_EQ(buffer->indexSize, 4u);
    EXPECT_EQ(buffer->indexCount, 100u);
    EXPECT_EQ(buffer->format, static_cast<std::uint32_t>(DXGI_FORMAT_R32_UINT));
    // Drops the refused 101st index, leaving the 400 bytes that were uploaded.
    wide.resize(100);
    EXPECT_EQ(host_.bytes(d3d(*buffer)), bytesOf(wide));

    EXPECT_EQ(buffer->bind(), 0);
    ID3D11Buffer* bound = nullptr;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT offset = 1;
    host_.immediate()->IAGetIndexBuffer(&bound, &format, &offset);
    EXPECT_EQ(bound, d3d(*buffer));
    // The bind must use the format of the last update, not the 16-bit one the buffer was created
    // with.
    EXPECT_EQ(format, DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(offset, 0u);
    if (bound) bound->Release();

    const std::vector<std::uint16_t> narrow = {0, 1, 2};
    // Switching back to 16 bits works too, since the limit is the committed 400 bytes and not the
    // size of the last update.
    ASSERT_EQ(buffer->updateData16(narrow.data(), 3), QXC::BufferOk);
    EXPECT_EQ(buffer->indexSize, 2u);
    EXPECT_EQ(buffer->indexCount, 3u);
    EXPECT_EQ(buffer->format, static_cast<std::uint32_t>(DXGI_FORMAT_R16_UINT));
}

// Here the indices arrive with commit as initial data, the one way this class can fill a buffer
// that is not dynamic.
TEST_F(UvqBufferTest, StaticIndexBufferHoldsItsInitialIndices) {
    const std::vector<std::uint32_t> indices = {0, 1, 2, 2, 3, 0};
    std::unique_ptr<QXC::IndexBuffer> buffer(QXC::GetIndexBufferFactory()->create32(indices.data(), 6, true, false));
    ASSERT_EQ(buffer->commit(), QXC::BufferOk);
    const D3D11_BUFFER_DESC desc = descOf(d3d(*buffer));
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(desc.CPUAccessFlags, 0u);
    EXPECT_EQ(host_.bytes(d3d(*buffer)), bytesOf(indices));
}

// Walks a constant buffer through its order of use: map gives null before commit, then one pointer
// until unmap, and bind puts the buffer in the same slot of the vertex, pixel and geometry stages.
TEST_F(UvqBufferTest, ConstantBufferMapsOnceAndBindsToTheGeometryStageOnLevel10AndAbove) {
    std::unique_ptr<QXC::ConstantBuffer> buffer(QXC::GetConstantBufferFactory()->create(32));
    EXPECT_EQ(buffer->map(), nullptr) << "nothing to map before commit";
    ASSERT_EQ(buffer->commit(), QXC::BufferOk);
    EXPECT_TRUE(buffer->geometryStage);
    const D3D11_BUFFER_DESC desc = descOf(d3d(*buffer));
    EXPECT_EQ(desc.ByteWidth, 32u);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_CONSTANT_BUFFER));
    EXPECT_EQ(desc.CPUAccessFlags, static_cast<UINT>(D3D11_CPU_ACCESS_WRITE));

    void* first = buffer->map();
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, 32);
    // Mapping again must return the open mapping; a second discarding Map could lose the bytes
    // just written.
    EXPECT_EQ(buffer->map(), first);
    buffer->unmap();
    // The second call finds nothing mapped and does nothing, so a caller may unmap without keeping
    // track.
    buffer->unmap();
    EXPECT_EQ(host_.bytes(d3d(*buffer)), std::vector<BYTE>(32, 0xAB));

    EXPECT_EQ(buffer->bind(3), 0);
    ID3D11Buffer* stages[3] = {};
    host_.immediate()->VSGetConstantBuffers(3, 1, &stages[0]);
    host_.immediate()->PSGetConstantBuffers(3, 1, &stages[1]);
    host_.immediate()->GSGetConstantBuffers(3, 1, &stages[2]);
    for (ID3D11Buffer*& stage : stages) {
        EXPECT_EQ(stage, d3d(*buffer));
        // Each getter added a reference of its own to the same buffer, so it is released once per
        // stage.
        if (stage) stage->Release();
    }
}

// The buffer is left mapped on purpose. The destructor has to unmap and release it without the
// device reporting a message.
TEST_F(UvqBufferTest, DeletingAMappedBufferUnmapsAndReleasesIt) {
    std::unique_ptr<QXC::ConstantBuffer> buffer(QXC::GetConstantBufferFactory()->create(16));
    ASSERT_EQ(buffer->commit(), QXC::BufferOk);
    ASSERT_NE(buffer->map(), nullptr);
    buffer.reset();
    EXPECT_EQ(liveBuffers(), 0u);
    EXPECT_TRUE(host_.inspection()->Messages().empty());
}

// Only a constant buffer stays mapped between calls; the shared update must refuse it then.
class UpdatableConstantBuffer : public UVQ::UVQConstantBuffer {
public:
    using UVQConstantBuffer::UVQConstantBuffer;
    using UVQBuffer::update;
};

// While the caller holds the mapped pointer, update must not map the buffer again; after unmap the
// same call goes through and stores its bytes.
TEST_F(UvqBufferTest, UpdateWhileMappedAnswersMapped) {
    UpdatableConstantBuffer buffer(16);
    ASSERT_EQ(buffer.commit(), QXC::BufferOk);
    const std::vector<BYTE> bytes(16, 0x11);
    ASSERT_NE(buffer.map(), nullptr);
    EXPECT_EQ(buffer.update(bytes.data(), 16), QXC::BufferMapped);
    buffer.unmap();
    EXPECT_EQ(buffer.update(bytes.data(), 16), QXC::BufferOk);
    EXPECT_EQ(host_.bytes(buffer.GetBuffer()), bytes);
}

// Covers three ways for commit to throw: a width of 0 from zero vertices, a constant buffer of 20
// bytes, which is no multiple of 16, and a size beyond 32 bits. None may leave a device buffer
// behind.
TEST_F(UvqBufferTest, FailedCreationsThrowTheCommitSignature) {
    auto empty = vertexBuffer(nullptr, 12, 0, false);
    EXPECT_EQ(commitError(*empty), kCommitError);
    // The pointer is set only after a successful creation, so the wrapper still counts as
    // uncommitted.
    EXPECT_EQ(d3d(*empty), nullptr);

    std::unique_ptr<QXC::ConstantBuffer> unaligned(QXC::GetConstantBufferFactory()->create(20));
    EXPECT_EQ(commitError(*unaligned), kCommitError);

    // 8 GiB does not fit a buffer width; no smaller buffer is made in its place.
    auto huge = vertexBuffer(nullptr, std::uint64_t{1} << 31, 4, true);
    EXPECT_EQ(commitError(*huge), kCommitError);
    EXPECT_EQ(liveBuffers(), 0u);
}

// Needs a device of its own at level 9_3, so it does not use the fixture and constructs the buffer
// directly. Level 9_3 is 0x9300, below the limit in commit, and so bind must leave the geometry
// stage alone.
TEST(UvqConstantBufferLevel93, BindsToVertexAndPixelStagesOnly) {
    dx11testing::ReferenceHost host(D3D_FEATURE_LEVEL_9_3);
    ASSERT_TRUE(host.isValid());
    ASSERT_EQ(host.device()->GetFeatureLevel(), D3D_FEATURE_LEVEL_9_3);
    UVQ::UVQConstantBuffer buffer(16);
    ASSERT_EQ(buffer.commit(), QXC::BufferOk);
    EXPECT_FALSE(buffer.geometryStage);
    buffer.bind(0);
    ID3D11Buffer* stages[3] = {};
    host.immediate()->VSGetConstantBuffers(0, 1, &stages[0]);
    host.immediate()->PSGetConstantBuffers(0, 1, &stages[1]);
    host.immediate()->GSGetConstantBuffers(0, 1, &stages[2]);
    EXPECT_EQ(stages[0], buffer.GetBuffer());
    EXPECT_EQ(stages[1], buffer.GetBuffer());
    EXPECT_EQ(stages[2], nullptr);
    for (ID3D11Buffer* stage : stages)
        if (stage) stage->Release();
}

} // namespace
