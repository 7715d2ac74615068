#pragma once
// The Direct3D 11 implementation of the asset core's buffers: one ID3D11Buffer each, created on
// ORQ::GetD3DDevice by commit and used on ORQ::GetD3DContext. The factories are installed as the
// asset core's process-wide buffer factories by InstallBufferFactories. A failed CreateBuffer in
// commit throws std::runtime_error "Unexpected error code at: <signature>"; result codes are
// QXC::BufferResult values or the failed Map's own (negative) result. Test thread only.

#include <d3d11.h>

#include <cstdint>

#include "dx11tests/qxc_buffers.h"

namespace UVQ {

class UVQBuffer {
public:
    // Unmaps when mapped, then releases the buffer.
    virtual ~UVQBuffer();

    // Null until commit. Borrowed: the buffer keeps its reference.
    ID3D11Buffer* GetBuffer() const { return buffer; }

protected:
    UVQBuffer() = default;
    UVQBuffer(const UVQBuffer&) = delete;
    UVQBuffer& operator=(const UVQBuffer&) = delete;

    // Creates the buffer with the description; `data` (may be null) is its initial content.
    // BufferAlreadyCommitted when a buffer exists; throws when CreateBuffer fails or the size does
    // not fit a buffer width.
    std::int32_t commit(const void* data, std::uint64_t sizeBytes, unsigned bindFlags, D3D11_USAGE usage,
                        unsigned cpuAccessFlags, unsigned miscFlags, std::uint64_t structureStride);
    // Rewrites the start of the buffer with `sizeBytes` bytes through a discarding Map.
    std::int32_t update(const void* data, std::uint64_t sizeBytes);

    D3D11_BUFFER_DESC description{};
    D3D11_MAPPED_SUBRESOURCE mapping{};  // pData non-null while mapped
    ID3D11Buffer* buffer = nullptr;
};

class UVQConstantBuffer : public UVQBuffer, public QXC::ConstantBuffer {
public:
    class Factory : public QXC::ConstantBuffer::Factory {
    public:
        QXC::ConstantBuffer* create(std::uint64_t sizeBytes) override;
    };

    explicit UVQConstantBuffer(std::uint64_t sizeBytes);

    // Dynamic, CPU-writable, no initial data. Binds to the geometry stage too on feature level
    // 10_0 and above.
    std::int32_t commit() override;
    // Vertex and pixel stages (and geometry when set) at the register slot.
    std::int32_t bind(std::uint32_t slot) override;
    // Maps once with discard; mapping again returns the same pointer. Null before commit or when
    // Map fails.
    void* map() override;
    void unmap() override;
};

class UVQIndexBuffer : public UVQBuffer, public QXC::IndexBuffer {
public:
    class Factory : public QXC::IndexBuffer::Factory {
    public:
        QXC::IndexBuffer* create32(const std::uint32_t* data, std::uint32_t indexCount, bool extraFlag,
                                   bool dynamic) override;
        QXC::IndexBuffer* create16(const std::uint16_t* data, std::uint32_t indexCount, bool extraFlag,
                                   bool dynamic) override;
    };

    // The format field holds DXGI_FORMAT_R16_UINT or DXGI_FORMAT_R32_UINT.
    UVQIndexBuffer(const std::uint16_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic);
    UVQIndexBuffer(const std::uint32_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic);

    std::int32_t commit() override;
    std::int32_t bind() override;
    // Any size up to the committed width; on success the buffer holds indices of that size.
    std::int32_t updateData32(const std::uint32_t* data, std::uint32_t indexCount) override;
    std::int32_t updateData16(const std::uint16_t* data, std::uint32_t indexCount) override;
};

class UVQVertexBuffer : public UVQBuffer, public QXC::VertexBuffer {
public:
    class Factory : public QXC::VertexBuffer::Factory {
    public:
        QXC::VertexBuffer* create(const void* data, std::uint64_t stride, std::uint32_t vertexCount, bool extraFlag,
                                  bool dynamic, bool streamOutput) override;
    };

    UVQVertexBuffer(const void* data, std::uint64_t stride, std::uint32_t vertexCount, bool extraFlag, bool dynamic,
                    bool streamOutput);

    // Also a stream-output target when the flag is set.
    std::int32_t commit() override;
    std::int32_t bind(std::uint32_t inputSlot) override;
    std::int32_t updateData(const void* data, std::uint32_t vertexCount) override;
};

// Sets the asset core's depth range to zero-to-one and installs new factories of the three
// buffers above as its process-wide buffer factories (the previous ones are deleted).
void InstallBufferFactories();

} // namespace UVQ
