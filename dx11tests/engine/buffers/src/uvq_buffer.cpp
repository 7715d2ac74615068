/*
 * Implements vertex, index and constant buffers on Direct3D 11 behind the QXC interfaces.
 * Constructors only record sizes and flags; commit turns them into a device buffer through the
 * shared UVQBuffer::commit, and after that the buffer can be bound, updated or mapped. A non-null
 * mapping.pData means the buffer is mapped now, and update, map, unmap and the destructor all rely
 * on that. Misuse and failed updates come back as result codes, while a failed creation throws.
 * InstallBufferFactories is how callers of QXC come to receive these classes.
 */
#include "dx11tests/uvq_buffer.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <qxc/math_utils.h>

#include "dx11tests/device_access.h"
#include "dx11tests/unexpected_error.h"

namespace UVQ {
namespace {
constexpr const char* kCommitSignature =
    "long __cdecl UVQ::UVQBuffer::commit(const void *,unsigned __int64,unsigned int,enum D3D11_USAGE,unsigned "
    "int,unsigned int,unsigned __int64)";
}

UVQBuffer::~UVQBuffer() {
    if (!buffer) return;
    // A buffer deleted between map and unmap is still mapped, so the mapping is closed before the
    // reference is given up.
    if (mapping.pData) ORQ::GetD3DContext()->Unmap(buffer, 0);
    buffer->Release();
}

std::int32_t UVQBuffer::commit(const void* data, std::uint64_t sizeBytes, unsigned bindFlags, D3D11_USAGE usage,
                               unsigned cpuAccessFlags, unsigned miscFlags, std::uint64_t structureStride) {
    // A second commit would overwrite the pointer and leak the first buffer, so the object is
    // committed at most once.
    if (buffer) return QXC::BufferAlreadyCommitted;
    // A width that does not fit 32 bits would silently become a smaller buffer.
    if (sizeBytes > std::numeric_limits<UINT>::max()) ThrowUnexpectedError(kCommitSignature);
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(sizeBytes);
    desc.Usage = usage;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = cpuAccessFlags;
    desc.MiscFlags = miscFlags;
    desc.StructureByteStride = static_cast<UINT>(structureStride);
    D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* created = nullptr;
    // Without data the descriptor itself must be null: Direct3D rejects initial data whose memory
    // pointer is null.
    if (FAILED(ORQ::GetD3DDevice()->CreateBuffer(&desc, data ? &initial : nullptr, &created)) || !created)
        ThrowUnexpectedError(kCommitSignature);
    // Members are written after the creation succeeded, so a commit that throws leaves the object
    // uncommitted. update later checks its sizes against this description.
    description = desc;
    buffer = created;
    return QXC::BufferOk;
}

// Replaces the contents from the start of the buffer. The discarding map drops the old bytes, so
// after a short update everything past sizeBytes is undefined. It needs a buffer committed as
// dynamic with CPU write access; on a default-usage one Map fails and its negative HRESULT is
// returned in place of a QXC code.
std::int32_t UVQBuffer::update(const void* data, std::uint64_t sizeBytes) {
    if (!buffer) return QXC::BufferNotCommitted;
    if (mapping.pData) return QXC::BufferMapped;
    if (sizeBytes > description.ByteWidth) return QXC::BufferDataTooLarge;
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    const HRESULT mapped = context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapping);
    if (FAILED(mapped)) {
        // Keeps the rule that a non-null pData means mapped; otherwise the destructor would unmap
        // a buffer that never was.
        mapping.pData = nullptr;
        return mapped;
    }
    // The test lets a zero-byte update pass a null data pointer, which memcpy does not allow.
    if (sizeBytes) std::memcpy(mapping.pData, data, sizeBytes);
    context->Unmap(buffer, 0);
    mapping.pData = nullptr;
    return QXC::BufferOk;
}

UVQConstantBuffer::UVQConstantBuffer(std::uint64_t sizeBytes) : QXC::ConstantBuffer(sizeBytes) {}

std::int32_t UVQConstantBuffer::commit() {
    // Feature level 10_0 is 0xA000 and 9_3 is 0x9300, so this is true from level 10_0 up, where
    // the geometry stage exists. bind reads it later, so commit has to come first.
    geometryStage = ORQ::GetD3DDevice()->GetFeatureLevel() > 0x9FFF;
    // Direct3D wants constant buffer widths in multiples of 16: a size of 32 is accepted, 20 makes
    // the creation fail and this call throw.
    return UVQBuffer::commit(nullptr, size, D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE, 0,
                             0);
}

std::int32_t UVQConstantBuffer::bind(std::uint32_t slot) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    context->VSSetConstantBuffers(slot, 1, &buffer);
    context->PSSetConstantBuffers(slot, 1, &buffer);
    if (geometryStage) context->GSSetConstantBuffers(slot, 1, &buffer);
    return 0;
}

// Maps on the first call and returns the same pointer until unmap, so repeated calls do not
// discard what was already written. A new mapping starts with undefined contents, so the caller
// has to write the whole buffer.
void* UVQConstantBuffer::map() {
    if (!buffer) return nullptr;
    if (!mapping.pData && FAILED(ORQ::GetD3DContext()->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapping))) {
        mapping.pData = nullptr;
        return nullptr;
    }
    return mapping.pData;
}

void UVQConstantBuffer::unmap() {
    if (!mapping.pData) return;
    ORQ::GetD3DContext()->Unmap(buffer, 0);
    mapping.pData = nullptr;
}

UVQIndexBuffer::UVQIndexBuffer(const std::uint16_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic)
    : QXC::IndexBuffer(data, indexCount, extraFlag, dynamic) {
    format = DXGI_FORMAT_R16_UINT;
}

UVQIndexBuffer::UVQIndexBuffer(const std::uint32_t* data, std::uint32_t indexCount, bool extraFlag, bool dynamic)
    : QXC::IndexBuffer(data, indexCount, extraFlag, dynamic) {
    format = DXGI_FORMAT_R32_UINT;
}

std::int32_t UVQIndexBuffer::commit() {
    return UVQBuffer::commit(data, indexSize * indexCount, D3D11_BIND_INDEX_BUFFER,
                             dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT, dynamic ? D3D11_CPU_ACCESS_WRITE : 0,
                             0, 0);
}

std::int32_t UVQIndexBuffer::bind() {
    ORQ::GetD3DContext()->IASetIndexBuffer(buffer, static_cast<DXGI_FORMAT>(format), 0);
    return 0;
}

// Can change the index width of a committed buffer as long as the bytes fit: one committed for 200
// 16-bit indices has 400 bytes and takes up to 100 32-bit ones.
std::int32_t UVQIndexBuffer::updateData32(const std::uint32_t* data, std::uint32_t indexCount) {
    const std::int32_t result = update(data, std::uint64_t{indexCount} * 4);
    // Size, format and count change together and only after the bytes are in place; a refused
    // update leaves them describing the old contents, which bind still uses.
    if (result == QXC::BufferOk) {
        indexSize = 4;
        format = DXGI_FORMAT_R32_UINT;
        this->indexCount = indexCount;
    }
    return result;
}

std::int32_t UVQIndexBuffer::updateData16(const std::uint16_t* data, std::uint32_t indexCount) {
    const std::int32_t result = update(data, std::uint64_t{indexCount} * 2);
    if (result == QXC::BufferOk) {
        indexSize = 2;
        format = DXGI_FORMAT_R16_UINT;
        this->indexCount = indexCount;
    }
    return result;
}

UVQVertexBuffer::UVQVertexBuffer(const void* data, std::uint64_t stride, std::uint32_t vertexCount, bool extraFlag,
                                 bool dynamic, bool streamOutput)
    : QXC::VertexBuffer(data, stride, vertexCount, extraFlag, dynamic, streamOutput) {}

std::int32_t UVQVertexBuffer::commit() {
    // Stream output is added to the vertex flag, so the geometry stage can write the buffer and
    // the input assembler can read it back.
    const unsigned bindFlags = streamOutput ? D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_STREAM_OUTPUT : D3D11_BIND_VERTEX_BUFFER;
    return UVQBuffer::commit(data, stride * vertexCount, bindFlags, dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT,
                             dynamic ? D3D11_CPU_ACCESS_WRITE : 0, 0, 0);
}

std::int32_t UVQVertexBuffer::bind(std::uint32_t inputSlot) {
    const UINT strideBytes = static_cast<UINT>(stride);
    const UINT offset = 0;
    ORQ::GetD3DContext()->IASetVertexBuffers(inputSlot, 1, &buffer, &strideBytes, &offset);
    return 0;
}

std::int32_t UVQVertexBuffer::updateData(const void* data, std::uint32_t vertexCount) {
    const std::int32_t result = update(data, stride * vertexCount);
    // The count follows the last successful update and may be below the committed one; the buffer
    // keeps its width.
    if (result == QXC::BufferOk) this->vertexCount = vertexCount;
    return result;
}

QXC::ConstantBuffer* UVQConstantBuffer::Factory::create(std::uint64_t sizeBytes) {
    // Returns null when memory runs out instead of throwing. The caller owns the object, and no
    // device buffer exists until its commit.
    return new (std::nothrow) UVQConstantBuffer(sizeBytes);
}

QXC::IndexBuffer* UVQIndexBuffer::Factory::create32(const std::uint32_t* data, std::uint32_t indexCount,
                                                    bool extraFlag, bool dynamic) {
    return new (std::nothrow) UVQIndexBuffer(data, indexCount, extraFlag, dynamic);
}

QXC::IndexBuffer* UVQIndexBuffer::Factory::create16(const std::uint16_t* data, std::uint32_t indexCount,
                                                    bool extraFlag, bool dynamic) {
    return new (std::nothrow) UVQIndexBuffer(data, indexCount, extraFlag, dynamic);
}

QXC::VertexBuffer* UVQVertexBuffer::Factory::create(const void* data, std::uint64_t stride, std::uint32_t vertexCount,
                                                     bool extraFlag, bool dynamic, bool streamOutput) {
    return new (std::nothrow) UVQVertexBuffer(data, stride, vertexCount, extraFlag, dynamic, streamOutput);
}

void InstallBufferFactories() {
    // Direct3D clip space runs from 0 to 1 in depth, so the math library is switched to that range
    // along with the factories.
    QXC::SetZeroToOneDepth(true);
    QXC::RegisterBufferFactories(std::make_unique<UVQVertexBuffer::Factory>(), std::make_unique<UVQIndexBuffer::Factory>(),
                                 std::make_unique<UVQConstantBuffer::Factory>());
}

} // namespace UVQ
