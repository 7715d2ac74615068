// Committed resources, copyable footprints, uploads through d3dx12's UpdateSubresources and
// read-backs through a read-back heap.

#include "fixture12.h"

#include <cstring>

namespace d3d12test {
namespace {

// Adding i >> 8 keeps the bytes from repeating every 256, which would hide rows misplaced by one
// 256-byte pitch. With seed 3, byte 0 is 3 and byte 256 is 4.
std::vector<BYTE> pattern(size_t size, BYTE seed) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Adds a round trip that checks the texture twice: directly through the inspection interface, and
// through the mapped read-back buffer.
class Memory12 : public Device12Test {
protected:
    // Uploads one data block per subresource (tightly packed rows), reads every subresource back
    // through a read-back buffer and compares it row by row with what went up.
    void roundTrip(const D3D12_RESOURCE_DESC& desc, UINT subresources) {
        auto texture = committed(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COPY_DEST);
        ASSERT_TRUE(texture);
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(subresources);
        std::vector<UINT> rows(subresources);
        std::vector<UINT64> rowSizes(subresources);
        UINT64 total = 0;
        // The created texture's description is used because the caller's may hold 0 mip levels,
        // meaning a full chain; the resource reports the actual number.
        const D3D12_RESOURCE_DESC actual = texture->GetDesc();
        device->GetCopyableFootprints(&actual, 0, subresources, 0, layouts.data(), rows.data(), rowSizes.data(), &total);
        ASSERT_EQ(total, GetRequiredIntermediateSize(texture.Get(), 0, subresources));

        std::vector<std::vector<BYTE>> data(subresources);
        std::vector<D3D12_SUBRESOURCE_DATA> sources(subresources);
        for (UINT i = 0; i < subresources; ++i) {
            // rows counts the rows of one depth slice, so the size is multiplied by Depth. Seeds
            // 31 apart give subresources different contents, so a swapped pair would show.
            data[i] = pattern(rowSizes[i] * rows[i] * layouts[i].Footprint.Depth, static_cast<BYTE>(i * 31));
            sources[i] = {data[i].data(), static_cast<LONG_PTR>(rowSizes[i]), static_cast<LONG_PTR>(rowSizes[i] * rows[i])};
        }
        auto upload = buffer(D3D12_HEAP_TYPE_UPLOAD, total, D3D12_RESOURCE_STATE_GENERIC_READ);
        // The helper spreads the tightly packed rows to the aligned pitch in the upload buffer and
        // records the copies. It returns the bytes required, or 0 on failure. The upload buffer
        // must live until run() has finished.
        ASSERT_EQ(UpdateSubresources(list.Get(), texture.Get(), upload.Get(), 0, 0, subresources, sources.data()), total);
        // The texture was created as a copy destination and has to change state before it can be
        // read. With no subresource given, the barrier covers the whole texture.
        const auto toSource = CD3DX12_RESOURCE_BARRIER::Transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toSource);
        auto readback = buffer(D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
        for (UINT i = 0; i < subresources; ++i) {
            // The upload layouts serve the read-back buffer too, as both buffers start at offset 0
            // and hold total bytes.
            const CD3DX12_TEXTURE_COPY_LOCATION dst(readback.Get(), layouts[i]), src(texture.Get(), i);
            list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
        }
        run();
        EXPECT_TRUE(log().empty()) << log().front();

        BYTE* mapped = nullptr;
        ASSERT_EQ(readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
        for (UINT i = 0; i < subresources; ++i) {
            EXPECT_EQ(inspect->ResourceBytes(texture.Get(), i), data[i]) << "subresource " << i;
            // Mapped rows lie RowPitch apart while the source rows are packed, so padding is left
            // out of the comparison. For a 37-pixel RGBA row, 148 bytes are compared and the next
            // row starts at 256 in the mapping but at 148 in the data.
            for (UINT row = 0; row < rows[i] * layouts[i].Footprint.Depth; ++row)
                ASSERT_EQ(std::memcmp(mapped + layouts[i].Offset + UINT64{row} * layouts[i].Footprint.RowPitch,
                                      data[i].data() + row * rowSizes[i], rowSizes[i]),
                          0)
                    << "subresource " << i << " row " << row;
        }
        readback->Unmap(0, nullptr);
    }
};

TEST_F(Memory12, MipChainUploadsAndReadsBackPerSubresource) {
    // Zero mip levels ask for the full chain: 37x20, 18x10, 9x5, 4x2, 2x1 and 1x1, hence six
    // subresources.
    roundTrip(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 37, 20, 1, 0), 6);
}

TEST_F(Memory12, CubeFacesAndBlockCompressedLevelsRoundTrip) {
    roundTrip(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 6, 1), 6);
    // The BC1 levels are 32x16, 16x8 and 8x4 pixels, which is 4, 2 and 1 rows of 4x4 blocks. This
    // second trip can record at once because run() reopened the list.
    roundTrip(CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_BC1_UNORM, 32, 16, 1, 3), 3);
}

TEST_F(Memory12, BufferUploadAndReadBack) {
    const std::vector<BYTE> data = pattern(1000, 3);
    auto target = buffer(D3D12_HEAP_TYPE_DEFAULT, 1000, D3D12_RESOURCE_STATE_COPY_DEST);
    auto upload = buffer(D3D12_HEAP_TYPE_UPLOAD, 1000, D3D12_RESOURCE_STATE_GENERIC_READ);
    const D3D12_SUBRESOURCE_DATA source{data.data(), 1000, 1000};
    // A buffer is a single row without pitch padding, so the size needed is exactly 1000.
    ASSERT_EQ(UpdateSubresources(list.Get(), target.Get(), upload.Get(), 0, 0, 1, &source), 1000u);
    const auto toSource = CD3DX12_RESOURCE_BARRIER::Transition(target.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &toSource);
    // The extra 200 bytes let the copy land at a non-zero destination offset: 200 + 1000 = 1200.
    auto readback = buffer(D3D12_HEAP_TYPE_READBACK, 1200, D3D12_RESOURCE_STATE_COPY_DEST);
    list->CopyBufferRegion(readback.Get(), 200, target.Get(), 0, 1000);
    run();
    EXPECT_TRUE(log().empty());
    BYTE* mapped = nullptr;
    ASSERT_EQ(readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
    EXPECT_EQ(std::vector<BYTE>(mapped + 200, mapped + 1200), data);
    readback->Unmap(0, nullptr);
}

TEST_F(Memory12, FootprintsAlignRowsAndOffsets) {
    // offset is where sub lies when all subresources from 0 are laid out together; the other
    // expected values describe sub by itself.
    struct Case {
        D3D12_RESOURCE_DESC desc;
        UINT sub;
        UINT64 offset;
        UINT rowPitch, rows;
        UINT64 rowSize;
    };
    // Row pitches round up to 256 and subresource offsets to 512. A row of 100 RGBA pixels is 400
    // bytes, so its pitch is 512, and ten such rows put mip 1 at 5120. A 10x10 BC1 texture has 3
    // rows of 3 blocks, 24 bytes each. The buffer's 70000 bytes round up to 70144.
    const Case cases[] = {
        {CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 100, 10, 1, 2), 0, 0, 512, 10, 400},
        {CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 100, 10, 1, 2), 1, 5120, 256, 5, 200},
        {CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_BC1_UNORM, 10, 10, 1, 1), 0, 0, 256, 3, 24},
        {CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8_UNORM, 3, 2, 2, 1), 1, 512, 256, 2, 3},
        {CD3DX12_RESOURCE_DESC::Buffer(70000), 0, 0, 70144, 1, 70000},
    };
    for (const Case& c : cases) {
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
        UINT rows = 0;
        UINT64 rowSize = 0, total = 0;
        device->GetCopyableFootprints(&c.desc, c.sub, 1, 0, &layout, &rows, &rowSize, &total);
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT all[2]{};
        // The query above starts at c.sub and so places it at the base offset. Its position behind
        // earlier subresources needs a query from 0. Two entries are enough, as the highest sub in
        // the table is 1.
        device->GetCopyableFootprints(&c.desc, 0, c.sub + 1, 0, all, nullptr, nullptr, nullptr);
        EXPECT_EQ(all[c.sub].Offset, c.offset) << c.desc.Width << " sub " << c.sub;
        EXPECT_EQ(layout.Footprint.RowPitch, c.rowPitch) << c.desc.Width;
        EXPECT_EQ(rows, c.rows) << c.desc.Width;
        EXPECT_EQ(rowSize, c.rowSize) << c.desc.Width;
    }
    const D3D12_RESOURCE_DESC bad = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 0, 4);
    UINT64 total = 0;
    device->GetCopyableFootprints(&bad, 0, 1, 0, nullptr, nullptr, nullptr, &total);
    // The function returns no HRESULT, so an invalid description, here of width 0, is reported
    // through an all-ones total.
    EXPECT_EQ(total, UINT64_MAX);
}

TEST_F(Memory12, CopiesOutsideTheirResourcesAreEntriesNotWrites) {
    auto texture = committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 1, 1),
                             D3D12_RESOURCE_STATE_COPY_DEST);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
    const auto desc = texture->GetDesc();
    device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, nullptr, nullptr, nullptr);
    // The layout needs 15 rows of 256 bytes plus a last one of 64, 3904 in all, so 1024 bytes are
    // too few.
    auto small = buffer(D3D12_HEAP_TYPE_UPLOAD, 1024, D3D12_RESOURCE_STATE_GENERIC_READ);
    const CD3DX12_TEXTURE_COPY_LOCATION dst(texture.Get(), 0), src(small.Get(), layout);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    const D3D12_BOX outside{0, 0, 0, 8, 8, 1};
    // The box is 8 pixels wide and placed at x = 12, so it would reach 20 in a texture 16 wide.
    list->CopyTextureRegion(&dst, 12, 0, 0, &src, &outside);
    run();
    ASSERT_EQ(log().size(), 2u);
    EXPECT_NE(log()[0].find("past the end of the buffer"), std::string::npos) << log()[0];
    EXPECT_NE(log()[1].find("outside"), std::string::npos) << log()[1];
    inspect->ClearDebugLog();
    // Writing 100 bytes at offset 1000 would end at 1100, past the 1024 bytes. The entry appears
    // without the list being executed.
    list->CopyBufferRegion(small.Get(), 1000, small.Get(), 0, 100);
    EXPECT_EQ(log().size(), 1u) << "refused when recorded";
}

TEST_F(Memory12, BuffersGetAlignedAddressesThatMapBack) {
    auto a = buffer(D3D12_HEAP_TYPE_DEFAULT, 100, D3D12_RESOURCE_STATE_COMMON);
    auto b = buffer(D3D12_HEAP_TYPE_UPLOAD, 70000, D3D12_RESOURCE_STATE_GENERIC_READ);
    EXPECT_EQ(a->GetGPUVirtualAddress() % 65536, 0u);
    EXPECT_EQ(b->GetGPUVirtualAddress() % 65536, 0u);
    // The 100-byte buffer still takes up a full 65536-byte step of address space, so the next
    // buffer starts at least that far on.
    EXPECT_GE(b->GetGPUVirtualAddress(), a->GetGPUVirtualAddress() + 65536);
    EXPECT_EQ(a->GetDesc().Alignment, 65536u);
}

TEST_F(Memory12, RefusedCreationsAndMapsLeaveEntries) {
    // Upload heaps hold buffers in GENERIC_READ only; textures live on default heaps.
    const CD3DX12_HEAP_PROPERTIES upload(D3D12_HEAP_TYPE_UPLOAD);
    const auto bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(256);
    const auto textureDesc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4);
    ComPtr<ID3D12Resource> resource;
    // The heap and description suit each other here and the initial state is what is refused. The
    // next call has the right state but puts a texture on the upload heap.
    EXPECT_EQ(device->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &bufferDesc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                              IID_PPV_ARGS(&resource)),
              E_INVALIDARG);
    EXPECT_EQ(device->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &textureDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                              IID_PPV_ARGS(&resource)),
              E_INVALIDARG);
    EXPECT_EQ(log().size(), 2u);
    inspect->ClearDebugLog();

    auto onDefault = buffer(D3D12_HEAP_TYPE_DEFAULT, 256, D3D12_RESOURCE_STATE_COMMON);
    void* mapped = nullptr;
    // The CPU cannot map a default heap. The refusal also leaves the caller's pointer null.
    EXPECT_EQ(onDefault->Map(0, nullptr, &mapped), E_INVALIDARG);
    EXPECT_EQ(mapped, nullptr);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find("default heap"), std::string::npos);
}

} // namespace
} // namespace d3d12test
