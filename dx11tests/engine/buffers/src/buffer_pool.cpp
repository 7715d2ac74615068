/*
 * Keeps uploaded vertex and index data in default-usage Direct3D buffers, one per upload, numbered
 * from 1 so that 0 can mean nothing. AddData creates an entry and hands back its index; Bind finds
 * it through entry and sends it to the context unless boundIndex_ says it is already there. That
 * mark follows the pool's own calls, not the context, so code that changes the bindings elsewhere
 * must reset it. Instance creates each pool on first use, and it lives until DeleteInstance.
 */
#include "dx11tests/buffer_pool.h"

#include <limits>
#include <memory>

#include "dx11tests/device_access.h"
#include "dx11tests/unexpected_error.h"

namespace {
std::unique_ptr<VboPool> vboPool;
std::unique_ptr<IndexBufferPool> indexBufferPool;

constexpr const char* kAddDataSignature =
    "void __cdecl BufferPool::AddData(unsigned __int64,const void *,unsigned int &,unsigned int &,unsigned int)";
} // namespace

BufferPool::~BufferPool() { Clear(); }

void BufferPool::AddData(std::uint64_t sizeBytes, const void* data, std::uint32_t& index, std::uint32_t& offset,
                         std::uint32_t stride) {
    // Only 32 bits make the width: a larger size would silently become a smaller buffer.
    if (sizeBytes > std::numeric_limits<UINT>::max()) UVQ::ThrowUnexpectedError(kAddDataSignature);
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(sizeBytes);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bindFlag_;
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* created = nullptr;
    if (FAILED(ORQ::GetD3DDevice()->CreateBuffer(&desc, &initial, &created)) || !created)
        UVQ::ThrowUnexpectedError(kAddDataSignature);
    entries_.push_back(Entry{created, sizeBytes, stride});
    offset = 0;
    // Read after the push, so the first entry gets 1. A throw above leaves both outputs as the
    // caller had them.
    index = static_cast<std::uint32_t>(entries_.size());
}

void BufferPool::Clear() {
    boundIndex_ = 0;
    for (Entry& e : entries_) e.buffer->Release();
    entries_.clear();
}

const BufferPool::Entry* BufferPool::entry(std::uint32_t index) const {
    if (index == 0 || index > entries_.size()) return nullptr;
    return &entries_[index - 1];
}

VboPool* VboPool::Instance() {
    if (!vboPool) vboPool = std::make_unique<VboPool>();
    return vboPool.get();
}

void VboPool::DeleteInstance() { vboPool.reset(); }

void VboPool::Bind(std::uint32_t index) { Bind(index, 0); }

void VboPool::Bind(std::uint32_t index, std::uint32_t inputSlot) {
    if (index != 0 && !entry(index)) return;
    // Slot 0 alone is tracked: a bind to another slot is sent each time and leaves boundIndex_ as
    // it was.
    if (inputSlot == 0) {
        if (index == boundIndex_) return;
        boundIndex_ = index;
    }
    if (index == 0) return;
    const Entry* bound = entry(index);
    const UINT offset = 0;
    ORQ::GetD3DContext()->IASetVertexBuffers(inputSlot, 1, &bound->buffer, &bound->stride, &offset);
}

IndexBufferPool* IndexBufferPool::Instance() {
    if (!indexBufferPool) indexBufferPool = std::make_unique<IndexBufferPool>();
    return indexBufferPool.get();
}

void IndexBufferPool::DeleteInstance() { indexBufferPool.reset(); }

void IndexBufferPool::Bind(std::uint32_t index) {
    if (index == 0) {
        boundIndex_ = 0;
        return;
    }
    const Entry* bound = entry(index);
    if (!bound || index == boundIndex_) return;
    boundIndex_ = index;
    ORQ::GetD3DContext()->IASetIndexBuffer(bound->buffer, DXGI_FORMAT_R16_UINT, 0);
}

void IndexBufferPool::UpdateData(const void* data, std::uint32_t index) {
    // The null box rewrites the whole buffer, so data must hold at least as many bytes as the
    // entry was created with.
    if (const Entry* target = entry(index)) ORQ::GetD3DContext()->UpdateSubresource(target->buffer, 0, nullptr, data, 0, 0);
}
