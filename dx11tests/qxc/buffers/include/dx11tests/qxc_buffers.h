#pragma once
// GPU buffers as the asset core describes them, without a graphics interface: what a buffer is
// made of (data, element size, count, usage flags) and the operations an engine implements. The
// engine registers one factory of each kind at start-up (RegisterBufferFactories); everything
// else creates buffers through the registered factory, commits them before first use and uses
// them through these bases only. The creator owns a buffer and deletes it through the virtual
// destructor. Test thread only, no locks.

#include <cstdint>
#include <memory>

namespace QXC {

// Result codes of commit and the updates; negative codes are the graphics interface's own.
enum BufferResult : std::int32_t {
    BufferOk = 0,
    BufferNotCommitted = 2,
    BufferMapped = 3,
    BufferAlreadyCommitted = 4,
    BufferDataTooLarge = 5,
};

class IndexBuffer {
public:
    class Factory {
    public:
        virtual ~Factory() = default;
        // New buffers owned by the caller, null when allocation fails. `data` may be null and is
        // not copied before commit.
        virtual IndexBuffer* create32(const std::uint32_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic) = 0;
        virtual IndexBuffer* create16(const std::uint16_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic) = 0;
    };

    IndexBuffer(const std::uint16_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic);
    IndexBuffer(const std::uint32_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic);
    virtual ~IndexBuffer() = default;
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // Creates the GPU object from the fields below.
    virtual std::int32_t commit() = 0;
    virtual std::int32_t bind() = 0;
    // Rewrite the whole buffer with new indices of that size; the index size and count follow.
    virtual std::int32_t updateData32(const std::uint32_t* data, std::uint32_t indexCount) = 0;
    virtual std::int32_t updateData16(const std::uint16_t* data, std::uint32_t indexCount) = 0;

    // Bytes the indices cover.
    std::uint64_t sizeBytes() const { return indexSize * indexCount; }

    const void* data;        // initial indices, not owned; may be null
    std::uint32_t format = 0;  // the engine's code for the index size, set by the implementation
    bool dynamic;            // rewritten often: CPU-writable, dynamic usage
    bool extraFlag;          // stored for the creator
    std::uint64_t indexSize;  // 2 or 4 bytes
    std::uint32_t indexCount;
};

class VertexBuffer {
public:
    class Factory {
    public:
        virtual ~Factory() = default;
        virtual VertexBuffer* create(const void* data, std::uint64_t stride, std::uint32_t vertexCount, bool extraFlag,
                                     bool dynamic, bool streamOutput) = 0;
    };

    VertexBuffer(const void* data, std::uint64_t stride, std::uint32_t vertexCount, bool extraFlag, bool dynamic,
                 bool streamOutput);
    virtual ~VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    virtual std::int32_t commit() = 0;
    virtual std::int32_t bind(std::uint32_t inputSlot) = 0;
    // Rewrites the buffer with `vertexCount` vertices of the stride; the count follows.
    virtual std::int32_t updateData(const void* data, std::uint32_t vertexCount) = 0;

    std::uint64_t sizeBytes() const { return stride * vertexCount; }

    const void* data;    // initial vertices, not owned; may be null
    bool streamOutput;   // also a stream-output target
    bool dynamic;
    bool extraFlag;      // stored for the creator
    std::uint64_t stride;  // bytes per vertex
    std::uint32_t vertexCount;
};

class ConstantBuffer {
public:
    class Factory {
    public:
        virtual ~Factory() = default;
        virtual ConstantBuffer* create(std::uint64_t sizeBytes) = 0;
    };

    explicit ConstantBuffer(std::uint64_t sizeBytes);
    virtual ~ConstantBuffer() = default;
    ConstantBuffer(const ConstantBuffer&) = delete;
    ConstantBuffer& operator=(const ConstantBuffer&) = delete;

    virtual std::int32_t commit() = 0;
    virtual std::int32_t bind(std::uint32_t slot) = 0;
    // The whole buffer for writing, null when it cannot be mapped; valid until unmap.
    virtual void* map() = 0;
    virtual void unmap() = 0;

    std::uint64_t size;          // bytes
    bool geometryStage = false;  // set by commit when the device can bind it to the geometry stage
};

// Installs the process-wide factories, deleting the ones installed before.
void RegisterBufferFactories(std::unique_ptr<VertexBuffer::Factory> vertexFactory,
                             std::unique_ptr<IndexBuffer::Factory> indexFactory,
                             std::unique_ptr<ConstantBuffer::Factory> constantFactory);
// The registered factories; null before the first registration.
VertexBuffer::Factory* GetVertexBufferFactory();
IndexBuffer::Factory* GetIndexBufferFactory();
ConstantBuffer::Factory* GetConstantBufferFactory();

} // namespace QXC
