// The abstract buffers keep what their creators pass, and the registry hands out the factories
// registered last, deleting the ones it replaces.

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "dx11tests/qxc_buffers.h"
#include "dx11tests/qxc_scene_factories.h"

namespace {

// Both checks run at compile time, so a factory that becomes instantiable or loses its FactoryBase
// parent stops the build instead of failing a test.
static_assert(std::is_abstract_v<QXC::LightFactory> && std::is_base_of_v<QXC::FactoryBase, QXC::LightFactory>);
static_assert(std::is_abstract_v<QXC::MaterialFactory> && std::is_base_of_v<QXC::FactoryBase, QXC::MaterialFactory>);

// The overrides exist only to make the abstract base instantiable. The inherited constructors pass
// their arguments straight to the base, so the tests read back exactly what the base stored.
class FakeIndexBuffer : public QXC::IndexBuffer {
public:
    using IndexBuffer::IndexBuffer;
    std::int32_t commit() override { return 0; }
    std::int32_t bind() override { return 0; }
    std::int32_t updateData32(const std::uint32_t*, std::uint32_t) override { return 0; }
    std::int32_t updateData16(const std::uint16_t*, std::uint32_t) override { return 0; }
};

class FakeVertexBuffer : public QXC::VertexBuffer {
public:
    using VertexBuffer::VertexBuffer;
    std::int32_t commit() override { return 0; }
    std::int32_t bind(std::uint32_t) override { return 0; }
    std::int32_t updateData(const void*, std::uint32_t) override { return 0; }
};

class FakeConstantBuffer : public QXC::ConstantBuffer {
public:
    using ConstantBuffer::ConstantBuffer;
    std::int32_t commit() override { return 0; }
    std::int32_t bind(std::uint32_t) override { return 0; }
    // No memory stands behind the fake, so a test must not write through the mapped pointer.
    void* map() override { return nullptr; }
    void unmap() override {}
};

// Factories that count how many of them are alive.
struct Counted {
    // One counter serves all three factory types because they share this same base; a complete set
    // therefore counts as 3.
    static inline int alive = 0;
    Counted() { ++alive; }
    // Runs as part of destroying the derived factory. A deletion through the Factory base gets
    // here only if that base has a virtual destructor, which the counts checked below depend on.
    ~Counted() { --alive; }
};

struct IndexFactory : QXC::IndexBuffer::Factory, Counted {
    QXC::IndexBuffer* create32(const std::uint32_t* data, std::uint32_t count, bool extra, bool dynamic) override {
        return new FakeIndexBuffer(data, count, extra, dynamic);
    }
    // The pointer type of `data` picks the constructor overload and with it the index size, so
    // even a null pointer passed here gives a 16-bit buffer.
    QXC::IndexBuffer* create16(const std::uint16_t* data, std::uint32_t count, bool extra, bool dynamic) override {
        return new FakeIndexBuffer(data, count, extra, dynamic);
    }
};
struct VertexFactory : QXC::VertexBuffer::Factory, Counted {
    QXC::VertexBuffer* create(const void* data, std::uint64_t stride, std::uint32_t count, bool extra, bool dynamic,
                              bool streamOutput) override {
        return new FakeVertexBuffer(data, stride, count, extra, dynamic, streamOutput);
    }
};
struct ConstantFactory : QXC::ConstantBuffer::Factory, Counted {
    QXC::ConstantBuffer* create(std::uint64_t size) override { return new FakeConstantBuffer(size); }
};

TEST(QxcBuffers, IndexBuffersKeepTheirArgumentsAndIndexSize) {
    const std::uint16_t shorts[100] = {};
    const std::uint32_t longs[100] = {};
    // The two buffers get opposite flag values, so swapped `extra` and `dynamic` arguments would
    // fail on either of them.
    const FakeIndexBuffer small(shorts, 100, true, false);
    const FakeIndexBuffer wide(longs, 100, false, true);

    // Compares addresses, not contents: the buffer is expected to refer to the caller's array,
    // which must then outlive any use of the data.
    EXPECT_EQ(small.data, shorts);
    EXPECT_EQ(small.indexSize, 2u);
    // 100 indices × 2 bytes; the 32-bit buffer below gives 100 × 4 = 400.
    EXPECT_EQ(small.sizeBytes(), 200u);
    EXPECT_TRUE(small.extraFlag);
    EXPECT_FALSE(small.dynamic);
    EXPECT_EQ(small.format, 0u);

    EXPECT_EQ(wide.data, longs);
    EXPECT_EQ(wide.indexSize, 4u);
    EXPECT_EQ(wide.sizeBytes(), 400u);
    EXPECT_FALSE(wide.extraFlag);
    EXPECT_TRUE(wide.dynamic);
}

TEST(QxcBuffers, VertexAndConstantBuffersKeepTheirArguments) {
    const float vertices[36] = {};
    // 12 vertices of 12 bytes give 144 bytes, which is also the size of the 36 floats.
    const FakeVertexBuffer mesh(vertices, 12, 12, false, false, false);
    EXPECT_EQ(mesh.data, vertices);
    EXPECT_EQ(mesh.sizeBytes(), 144u);
    EXPECT_FALSE(mesh.dynamic);
    EXPECT_FALSE(mesh.streamOutput);

    // Null data is a valid argument. Stride and count differ here, so exchanging the two would
    // show up in the checks below.
    const FakeVertexBuffer ring(nullptr, 108, 1000, true, true, true);
    EXPECT_EQ(ring.data, nullptr);
    EXPECT_EQ(ring.stride, 108u);
    EXPECT_EQ(ring.vertexCount, 1000u);
    EXPECT_TRUE(ring.extraFlag);
    EXPECT_TRUE(ring.dynamic);
    EXPECT_TRUE(ring.streamOutput);

    const FakeConstantBuffer constants(2272);
    EXPECT_EQ(constants.size, 2272u);
    EXPECT_FALSE(constants.geometryStage);
}

TEST(QxcBuffers, RegisteringAgainLeavesOnlyTheSecondFactoriesAlive) {
    // The registry is shared by the whole process, so this test needs every earlier one in the
    // same run to have left it empty.
    EXPECT_EQ(QXC::GetVertexBufferFactory(), nullptr);
    EXPECT_EQ(QXC::GetIndexBufferFactory(), nullptr);
    EXPECT_EQ(QXC::GetConstantBufferFactory(), nullptr);

    QXC::RegisterBufferFactories(std::make_unique<VertexFactory>(), std::make_unique<IndexFactory>(),
                                 std::make_unique<ConstantFactory>());
    EXPECT_EQ(Counted::alive, 3);
    auto vertex = std::make_unique<VertexFactory>();
    auto index = std::make_unique<IndexFactory>();
    auto constant = std::make_unique<ConstantFactory>();
    // The raw pointers are taken before the moves, since the unique_ptrs are empty afterwards. Six
    // factories are alive at this point.
    QXC::VertexBuffer::Factory* second = vertex.get();
    QXC::IndexBuffer::Factory* secondIndex = index.get();
    QXC::ConstantBuffer::Factory* secondConstant = constant.get();
    QXC::RegisterBufferFactories(std::move(vertex), std::move(index), std::move(constant));
    EXPECT_EQ(Counted::alive, 3) << "the first set was deleted";
    // The count alone would also be 3 if the new set had been dropped and the old one kept;
    // comparing the pointers tells the two cases apart.
    EXPECT_EQ(QXC::GetVertexBufferFactory(), second);
    EXPECT_EQ(QXC::GetIndexBufferFactory(), secondIndex);
    EXPECT_EQ(QXC::GetConstantBufferFactory(), secondConstant);

    // The created buffer belongs to the caller, not to the factory, hence the unique_ptr.
    std::unique_ptr<QXC::IndexBuffer> made(QXC::GetIndexBufferFactory()->create16(nullptr, 6, false, false));
    EXPECT_EQ(made->indexSize, 2u);

    // Registering nulls deletes the current set and leaves the registry empty again, so the
    // expectations at the top also hold when the test is repeated in one process.
    QXC::RegisterBufferFactories(nullptr, nullptr, nullptr);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(QXC::GetVertexBufferFactory(), nullptr);
}

} // namespace
