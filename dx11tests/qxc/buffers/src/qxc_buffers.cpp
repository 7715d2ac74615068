/*
 * Keeps the process-wide factory slots and the constructors that record a buffer's description;
 * creating the GPU object is left to the engine's commit.
 */
#include "dx11tests/qxc_buffers.h"

#include <utility>

namespace QXC {
namespace {
std::unique_ptr<VertexBuffer::Factory> vertexBufferFactory;
std::unique_ptr<IndexBuffer::Factory> indexBufferFactory;
std::unique_ptr<ConstantBuffer::Factory> constantBufferFactory;
} // namespace

// The pointer's type picks the index size, which `data` loses as a void pointer: six indices here
// make sizeBytes() 2 * 6 = 12.
IndexBuffer::IndexBuffer(const std::uint16_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic)
    : data(data), dynamic(dynamic), extraFlag(extraFlag), indexSize(2), indexCount(indexCount) {}

// Six indices make 24 bytes; the 64-bit indexSize keeps the product from wrapping at large counts.
IndexBuffer::IndexBuffer(const std::uint32_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic)
    : data(data), dynamic(dynamic), extraFlag(extraFlag), indexSize(4), indexCount(indexCount) {}

// The three flags are adjacent bools, so swapped arguments still compile.
VertexBuffer::VertexBuffer(const void* data, std::uint64_t stride, std::uint32_t vertexCount, bool extraFlag,
                           bool dynamic, bool streamOutput)
    : data(data), streamOutput(streamOutput), dynamic(dynamic), extraFlag(extraFlag), stride(stride),
      vertexCount(vertexCount) {}

ConstantBuffer::ConstantBuffer(std::uint64_t sizeBytes) : size(sizeBytes) {}

void RegisterBufferFactories(std::unique_ptr<VertexBuffer::Factory> vertexFactory,
                             std::unique_ptr<IndexBuffer::Factory> indexFactory,
                             std::unique_ptr<ConstantBuffer::Factory> constantFactory) {
    // Each assignment deletes the slot's previous factory, so pointers fetched earlier dangle; a
    // null argument empties the slot.
    vertexBufferFactory = std::move(vertexFactory);
    indexBufferFactory = std::move(indexFactory);
    constantBufferFactory = std::move(constantFactory);
}

// The getters lend the pointer; the slot keeps ownership.
VertexBuffer::Factory* GetVertexBufferFactory() { return vertexBufferFactory.get(); }
IndexBuffer::Factory* GetIndexBufferFactory() { return indexBufferFactory.get(); }
ConstantBuffer::Factory* GetConstantBufferFactory() { return constantBufferFactory.get(); }

} // namespace QXC
