#pragma once
// The static vertex and index data of the scene meshes. Each upload becomes one more default-usage
// buffer of exactly its size, addressed by a one-based index (the offset handed out is always 0);
// the pool remembers the index bound last so that repeated binds are skipped. VboPool::Instance
// and IndexBufferPool::Instance are process-wide, created on first use and deleted by
// DeleteInstance (the device globals do it when they retire the context); indexes handed out
// before are meaningless afterwards. Indexes that name no entry bind and update nothing.
// Test thread only, no locks.

#include <d3d11.h>

#include <cstdint>
#include <vector>

class BufferPool {
public:
    // Bound index value that no entry has: callers that bind buffers past the pool set it so that
    // the next pool bind is not skipped.
    static constexpr std::uint32_t kNothingBound = 0xCDCDCDCD;

    // Releases every entry.
    virtual ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // Creates a buffer holding `sizeBytes` bytes of `data` and appends it: `index` becomes the new
    // number of entries, `offset` 0. Throws std::runtime_error "Unexpected error code at: ..."
    // when the buffer cannot be created (or the size does not fit a buffer width); nothing is
    // appended then.
    void AddData(std::uint64_t sizeBytes, const void* data, std::uint32_t& index, std::uint32_t& offset,
                 std::uint32_t stride);
    // Bound index 0 and no entries.
    void Clear();

    std::uint32_t GetBoundIndex() const { return boundIndex_; }
    void SetBoundIndex(std::uint32_t index) { boundIndex_ = index; }

protected:
    struct Entry {
        ID3D11Buffer* buffer;  // one reference
        std::uint64_t sizeBytes;
        std::uint32_t stride;  // 0 for index data
    };

    explicit BufferPool(unsigned bindFlag) : bindFlag_(bindFlag) {}
    // The entry of a one-based index; null for 0 or past the end.
    const Entry* entry(std::uint32_t index) const;

    unsigned bindFlag_;
    std::uint32_t boundIndex_ = 0;
    std::vector<Entry> entries_;
};

class VboPool : public BufferPool {
public:
    static VboPool* Instance();
    static void DeleteInstance();

    VboPool() : BufferPool(D3D11_BIND_VERTEX_BUFFER) {}
    // Input slot 0.
    virtual void Bind(std::uint32_t index);
    // On input slot 0 a bind of the bound index is skipped and any other index becomes the bound
    // one; other slots always bind and leave the bound index alone. Index 0 binds nothing.
    virtual void Bind(std::uint32_t index, std::uint32_t inputSlot);
};

class IndexBufferPool : public BufferPool {
public:
    static IndexBufferPool* Instance();
    static void DeleteInstance();

    IndexBufferPool() : BufferPool(D3D11_BIND_INDEX_BUFFER) {}
    // Index 0 forgets the bound index and binds nothing; the bound index is skipped; any other
    // binds the entry as 16-bit indices.
    virtual void Bind(std::uint32_t index);
    // Rewrites the whole entry from `data`, which must hold the entry's size.
    void UpdateData(const void* data, std::uint32_t index);
};
