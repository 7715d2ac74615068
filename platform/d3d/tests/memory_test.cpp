// Resource memory is real: uploads, clears, copies, maps, resolves and mip generation give the
// expected bytes back.

#include "fixture.h"

#include <cstring>
#include <numeric>

using namespace d3dtest;

namespace {

using Memory = RefDevice;

// Sends 64 bytes through creation, a partial update and a copy to staging memory, while the same
// patch is applied to the array in CPU memory to form the expected result.
TEST_F(Memory, BufferUploadCopyAndReadBack) {
    std::vector<BYTE> data(64);
    std::iota(data.begin(), data.end(), BYTE{1});
    Com<ID3D11Buffer> source = buffer(64, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_DEFAULT, 0, data.data());
    Com<ID3D11Buffer> staging = buffer(64, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);

    const BYTE patch[4] = {0xA0, 0xA1, 0xA2, 0xA3};
    // The fields are left, top, front, right, bottom, back, and the end is exclusive: bytes 8 to
    // 11 are replaced. For a buffer the other axes are 0 to 1.
    const D3D11_BOX box{8, 0, 0, 12, 1, 1};
    // The pitches are 0 because a buffer has no rows or slices.
    context->UpdateSubresource(source.get(), 0, &box, patch, 0, 0);
    context->CopyResource(staging.get(), source.get());

    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_EQ(context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    std::memcpy(data.data() + 8, patch, 4);
    EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(mapped.pData), static_cast<BYTE*>(mapped.pData) + 64), data);
    context->Unmap(staging.get(), 0);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(Memory, TextureUploadWithPitchAndBox) {
    // 4 x 2 RGBA8 from rows padded to 20 bytes.
    std::vector<BYTE> padded(40, 0xEE);
    // Row 0 holds 0 to 15 at offset 0 and row 1 holds 16 to 31 at offset 20. The last four bytes
    // of each row stay 0xEE, so padding that was copied by mistake shows up in the result.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 16; ++i) padded[y * 20 + i] = static_cast<BYTE>(y * 16 + i);
    const D3D11_TEXTURE2D_DESC d = texture2D(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    const D3D11_SUBRESOURCE_DATA init{padded.data(), 20, 0};
    Com<ID3D11Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&d, &init, texture.put()), S_OK);

    const BYTE texel[4] = {0xF0, 0xF1, 0xF2, 0xF3};
    // The texel at x 3, y 1, which is the last one: 1 x 16 + 3 x 4 = byte 28 of the tightly packed
    // image.
    const D3D11_BOX box{3, 1, 0, 4, 2, 1};
    context->UpdateSubresource(texture.get(), 0, &box, texel, 4, 0);

    UINT rowPitch = 0;
    const std::vector<BYTE> back = readBack(texture.get(), 0, &rowPitch);
    // The staging copy has its own tight pitch of 4 x 4 bytes, whatever the pitch of the upload
    // was.
    EXPECT_EQ(rowPitch, 16u);
    std::vector<BYTE> expected(32);
    std::iota(expected.begin(), expected.end(), BYTE{0});
    std::memcpy(expected.data() + 16 + 12, texel, 4);
    EXPECT_EQ(back, expected);
}

TEST_F(Memory, BlockCompressedPitchesAre8BytesPer4x4Block) {
    // BC1 8 x 8 with its full chain: 2 x 2, 1 x 1 and 1 x 1 blocks.
    std::vector<BYTE> level0(32), level1(8), level2(8), level3(8);
    // Different start values, so that a mixed-up level cannot compare equal.
    std::iota(level0.begin(), level0.end(), BYTE{0});
    std::iota(level1.begin(), level1.end(), BYTE{100});
    std::iota(level2.begin(), level2.end(), BYTE{150});
    std::iota(level3.begin(), level3.end(), BYTE{200});
    // One entry per level, with the pitch counted per row of blocks: two blocks of 8 bytes at
    // level 0, a single block below it.
    const D3D11_SUBRESOURCE_DATA init[] = {{level0.data(), 16, 0}, {level1.data(), 8, 0}, {level2.data(), 8, 0}, {level3.data(), 8, 0}};
    // The closing 0 asks for the full chain. Sizes 8, 4, 2 and 1 make four levels, matching the
    // four entries of init.
    const D3D11_TEXTURE2D_DESC d = texture2D(8, 8, DXGI_FORMAT_BC1_UNORM, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_IMMUTABLE, 0, 0);
    Com<ID3D11Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&d, init, texture.put()), S_OK);

    UINT pitch = 0;
    EXPECT_EQ(readBack(texture.get(), 0, &pitch), level0);
    EXPECT_EQ(pitch, 16u);
    EXPECT_EQ(readBack(texture.get(), 1, &pitch), level1);
    EXPECT_EQ(pitch, 8u);
    EXPECT_EQ(readBack(texture.get(), 3, &pitch), level3);
    EXPECT_EQ(pitch, 8u);

    // A BC3 block is 16 bytes.
    const D3D11_TEXTURE2D_DESC bc3 = texture2D(8, 4, DXGI_FORMAT_BC3_UNORM, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_WRITE);
    Com<ID3D11Texture2D> staging;
    ASSERT_EQ(device->CreateTexture2D(&bc3, nullptr, staging.put()), S_OK);
    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_EQ(context->Map(staging.get(), 0, D3D11_MAP_WRITE, 0, &mapped), S_OK);
    // 8 texels are two blocks, so a row is 2 x 16 = 32 bytes. A height of 4 is one row of blocks,
    // so the whole slice is 32 bytes as well.
    EXPECT_EQ(mapped.RowPitch, 32u);
    EXPECT_EQ(mapped.DepthPitch, 32u);
    context->Unmap(staging.get(), 0);
}

TEST_F(Memory, ClearsPackTheViewFormat) {
    // The texel is the expected memory, low byte first. In UNORM8, 0.5 is 127.5 and rounds to 128;
    // through the sRGB view it becomes 188, while alpha stays linear at 128. As half floats, 1, -2
    // and 0.5 are 0x3c00, 0xc000 and 0x3800. In R10G10B10A2, full red is 0x3ff and full alpha the
    // top two bits, giving 0xc00003ff. In R11G11B10, 1.0 is 0x3c0 in the 11-bit channels and 0x1e0
    // in the 10-bit one, giving 0x781e03c0.
    struct Case {
        DXGI_FORMAT resource, view;
        FLOAT color[4];
        std::vector<BYTE> texel;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, {1.0f, 0.5f, 0.0f, 1.0f}, {255, 128, 0, 255}},
        {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM, {1.0f, 0.5f, 0.0f, 1.0f}, {0, 128, 255, 255}},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {0.5f, 0.0f, 1.0f, 0.5f}, {188, 0, 255, 128}},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, {1.0f, -2.0f, 0.5f, 0.0f}, {0x00, 0x3c, 0x00, 0xc0, 0x00, 0x38, 0x00, 0x00}},
        {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_FLOAT, {0.25f, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3e}},
        {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM, {1.0f, 0.0f, 0.0f, 1.0f}, {0xff, 0x03, 0x00, 0xc0}},
        {DXGI_FORMAT_R11G11B10_FLOAT, DXGI_FORMAT_R11G11B10_FLOAT, {1.0f, 1.0f, 1.0f, 0.0f}, {0xc0, 0x03, 0x1e, 0x78}},
    };
    for (const Case& c : cases) {
        const D3D11_TEXTURE2D_DESC d = texture2D(2, 2, c.resource, D3D11_BIND_RENDER_TARGET);
        Com<ID3D11Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(&d, nullptr, texture.put()), S_OK);
        // The view names its format itself, because a typeless resource has none that a clear
        // could pack for.
        D3D11_RENDER_TARGET_VIEW_DESC v{};
        v.Format = c.view;
        v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        Com<ID3D11RenderTargetView> rtv;
        ASSERT_EQ(device->CreateRenderTargetView(texture.get(), &v, rtv.put()), S_OK);
        context->ClearRenderTargetView(rtv.get(), c.color);
        const std::vector<BYTE> bytes = inspect->ResourceBytes(texture.get(), 0);
        // 2 x 2 texels without padding; the loop then checks all four, so a clear that covers just
        // a part fails.
        ASSERT_EQ(bytes.size(), 4 * c.texel.size());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::vector<BYTE>(bytes.begin() + i * c.texel.size(), bytes.begin() + (i + 1) * c.texel.size()), c.texel) << c.view;
    }
}

TEST_F(Memory, TypelessDepthFamiliesClearAndCopy) {
    // D24S8 keeps depth in the low 24 bits and stencil in the top byte, so 1.0 and 0x7f give ff ff
    // ff 7f. The second case passes a depth of 1.0 but clears stencil alone, so depth must keep
    // the zeros of a new texture. In D16, 0.5 is 32767.5 and rounds to 0x8000. In D32S8X24 the
    // stencil is byte 4 and the three bytes after it stay 0.
    struct Case {
        DXGI_FORMAT resource, view;
        UINT flags;
        FLOAT depth;
        UINT8 stencil;
        std::vector<BYTE> texel;
    } cases[] = {
        {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x7f, {0xff, 0xff, 0xff, 0x7f}},
        {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_CLEAR_STENCIL, 1.0f, 0x12, {0x00, 0x00, 0x00, 0x12}},
        {DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_D16_UNORM, D3D11_CLEAR_DEPTH, 0.5f, 0, {0x00, 0x80}},
        {DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_D32_FLOAT, D3D11_CLEAR_DEPTH, 1.0f, 0, {0x00, 0x00, 0x80, 0x3f}},
        {DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 0.0f, 3, {0, 0, 0, 0, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A typeless resource is what lets one texture carry both the depth-stencil and the shader
        // resource bind flag.
        const D3D11_TEXTURE2D_DESC d = texture2D(4, 4, c.resource, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE);
        Com<ID3D11Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(&d, nullptr, texture.put()), S_OK);
        D3D11_DEPTH_STENCIL_VIEW_DESC v{};
        v.Format = c.view;
        v.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
        Com<ID3D11DepthStencilView> dsv;
        ASSERT_EQ(device->CreateDepthStencilView(texture.get(), &v, dsv.put()), S_OK);
        context->ClearDepthStencilView(dsv.get(), c.flags, c.depth, c.stencil);
        // Read back through a staging copy in the typeless format.
        const std::vector<BYTE> bytes = readBack(texture.get(), 0);
        ASSERT_EQ(bytes.size(), 16 * c.texel.size()) << c.view;
        // Compares the last of the 16 texels, which shows that the clear and the copy both reached
        // the end.
        EXPECT_EQ(std::vector<BYTE>(bytes.end() - c.texel.size(), bytes.end()), c.texel) << c.view;
    }
}

TEST_F(Memory, ArraySlicesAndVolumesAreAddressedSeparately) {
    // 4 x 4 RGBA8, two levels, three slices: subresource = level + slice x 2.
    D3D11_TEXTURE2D_DESC d = texture2D(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, 2);
    d.ArraySize = 3;
    Com<ID3D11Texture2D> array;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, array.put()), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC v{};
    v.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
    // Mip slice 1, first array slice 2, one slice, which is subresource 1 + 2 x 2 = 5.
    v.Texture2DArray = {1, 2, 1};  // level 1 of slice 2
    Com<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(array.get(), &v, rtv.put()), S_OK);
    const FLOAT white[4] = {1, 1, 1, 1};
    context->ClearRenderTargetView(rtv.get(), white);
    // Odd subresources are level 1 with 2 x 2 x 4 = 16 bytes, even ones level 0 with 64. A 255
    // anywhere but in 5 would mean that the view addressed the wrong slice or level.
    for (UINT sub = 0; sub < 6; ++sub) {
        const std::vector<BYTE> bytes = inspect->ResourceBytes(array.get(), sub);
        EXPECT_EQ(bytes.size(), sub % 2 ? 16u : 64u);
        EXPECT_EQ(bytes[0], sub == 5 ? 255 : 0) << "subresource " << sub;
    }

    // A 2 x 2 x 2 volume uploaded with padded rows and slices.
    std::vector<BYTE> padded(2 * 32, 0xEE);
    // Rows of 8 bytes lie 12 apart and slices 32 apart. The byte for z 1, y 1, i 0 is written at
    // 32 + 12 = 44 and holds 16 + 8 = 24, its offset once packed, so a correct upload reads 0 to
    // 31.
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 8; ++i) padded[z * 32 + y * 12 + i] = static_cast<BYTE>(z * 16 + y * 8 + i);
    const D3D11_TEXTURE3D_DESC vd{2, 2, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    const D3D11_SUBRESOURCE_DATA init{padded.data(), 12, 32};
    Com<ID3D11Texture3D> volume;
    ASSERT_EQ(device->CreateTexture3D(&vd, &init, volume.put()), S_OK);
    std::vector<BYTE> expected(32);
    std::iota(expected.begin(), expected.end(), BYTE{0});
    EXPECT_EQ(inspect->ResourceBytes(volume.get(), 0), expected);
}

TEST_F(Memory, BlockUpdatesMustBeAligned) {
    const D3D11_TEXTURE2D_DESC d = texture2D(8, 8, DXGI_FORMAT_BC1_UNORM, D3D11_BIND_SHADER_RESOURCE);
    Com<ID3D11Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, texture.put()), S_OK);
    const BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The first box covers exactly the lower right block. The second starts at x 2, inside a
    // block, which a block-compressed format cannot update.
    const D3D11_BOX aligned{4, 4, 0, 8, 8, 1}, misaligned{2, 0, 0, 6, 4, 1};
    context->UpdateSubresource(texture.get(), 0, &aligned, block, 8, 0);
    EXPECT_EQ(messageCount(), 0u);
    const std::vector<BYTE> bytes = inspect->ResourceBytes(texture.get(), 0);
    // Three blocks of 8 bytes come before the last one, hence offset 24.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 24, bytes.end()), std::vector<BYTE>(block, block + 8)) << "the last of 2 x 2 blocks";
    context->UpdateSubresource(texture.get(), 0, &misaligned, block, 8, 0);
    // One message from the second update, none from the first.
    EXPECT_EQ(messageCount(), 1u);
}

TEST_F(Memory, MapRules) {
    Com<ID3D11Buffer> dynamic = buffer(32, D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    Com<ID3D11Buffer> plain = buffer(32, D3D11_BIND_VERTEX_BUFFER);
    D3D11_MAPPED_SUBRESOURCE first, second;

    ASSERT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &first), S_OK);
    std::memset(first.pData, 0x11, 32);
    // The refused call writes to second, so the pointer in first stays available for the
    // comparison below.
    EXPECT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &second), E_INVALIDARG) << "mapped twice";
    context->Unmap(dynamic.get(), 0);
    ASSERT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &second), S_OK);
    EXPECT_NE(first.pData, second.pData) << "WRITE_DISCARD gives fresh memory";
    context->Unmap(dynamic.get(), 0);
    D3D11_MAPPED_SUBRESOURCE third;
    ASSERT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &third), S_OK);
    // Compared with the previous mapping alone; whether the first memory comes round again is left
    // open.
    EXPECT_NE(third.pData, second.pData);
    context->Unmap(dynamic.get(), 0);

    const size_t before = messageCount();
    EXPECT_EQ(context->Map(plain.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &first), E_INVALIDARG) << "default usage";
    EXPECT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_READ, 0, &first), E_INVALIDARG) << "read on dynamic";
    // first held a valid pointer from the opening Map, so null here shows that a failed Map clears
    // its output.
    EXPECT_EQ(first.pData, nullptr);
    // A buffer has a single subresource, number 0.
    EXPECT_EQ(context->Map(dynamic.get(), 1, D3D11_MAP_WRITE_DISCARD, 0, &first), E_INVALIDARG) << "subresource 1";
    // One message for each of the three refused maps.
    EXPECT_EQ(messageCount(), before + 3);

    // No-overwrite keeps what was written.
    ASSERT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &first), S_OK);
    std::memset(first.pData, 0x22, 32);
    context->Unmap(dynamic.get(), 0);
    ASSERT_EQ(context->Map(dynamic.get(), 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &second), S_OK);
    // Checks the last of the 32 bytes written, which must still be there after the unmap and the
    // second map.
    EXPECT_EQ(static_cast<BYTE*>(second.pData)[31], 0x22);
    context->Unmap(dynamic.get(), 0);
}

TEST_F(Memory, GenerateMipsBoxFilters) {
    // 4 x 2: level 1 is 2 x 1, level 2 is 1 x 1.
    const BYTE pixels[32] = {0, 0, 0, 0, 4, 8, 12, 16, 100, 100, 100, 100, 200, 200, 200, 200,
                             2, 2, 2, 2, 6, 10, 14, 18, 100, 100, 100, 100, 201, 201, 201, 201};
    // Mips of 0 gives all three levels. Direct3D allows the GENERATE_MIPS flag just together with
    // both of these bind flags.
    D3D11_TEXTURE2D_DESC d = texture2D(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, D3D11_USAGE_DEFAULT, 0, 0);
    d.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
    Com<ID3D11Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, texture.put()), S_OK);
    // Fills level 0 after creation, because initial data would have to cover all levels.
    context->UpdateSubresource(texture.get(), 0, nullptr, pixels, 16, 0);
    Com<ID3D11ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(texture.get(), nullptr, srv.put()), S_OK);
    context->GenerateMips(srv.get());

    const std::vector<BYTE> level1 = inspect->ResourceBytes(texture.get(), 1);
    // (0+4+2+6+2)/4 = 3, (0+8+2+10+2)/4 = 5, 7, 9; (100+200+100+201+2)/4 = 150.
    EXPECT_EQ(level1, (std::vector<BYTE>{3, 5, 7, 9, 150, 150, 150, 150}));
    const std::vector<BYTE> level2 = inspect->ResourceBytes(texture.get(), 2);
    // Made from level 1, not from the original pixels: (3 + 150) / 2 = 76.5, which rounds up to
    // 77; the other channels give 78, 79 and 80 the same way.
    EXPECT_EQ(level2, (std::vector<BYTE>{77, 78, 79, 80}));

    // Without the flag nothing happens and one message says why.
    Com<ID3D11Texture2D> plain;
    // The same description without the flag, so the flag is the sole difference between the two
    // textures.
    d.MiscFlags = 0;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, plain.put()), S_OK);
    Com<ID3D11ShaderResourceView> plainView;
    ASSERT_EQ(device->CreateShaderResourceView(plain.get(), nullptr, plainView.put()), S_OK);
    const size_t before = messageCount();
    context->GenerateMips(plainView.get());
    EXPECT_EQ(messageCount(), before + 1);
}

TEST_F(Memory, ResolveCopiesSampleZero) {
    D3D11_TEXTURE2D_DESC d = texture2D(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    d.SampleDesc.Count = 4;
    Com<ID3D11Texture2D> multisampled;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, multisampled.put()), S_OK);
    Com<ID3D11RenderTargetView> rtv;
    // With a null description the view takes the texture's own format and its multisampled
    // dimension.
    ASSERT_EQ(device->CreateRenderTargetView(multisampled.get(), nullptr, rtv.put()), S_OK);
    const FLOAT color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(rtv.get(), color);
    // The memory holds all the samples: 4 x 4 texels x 4 samples x 4 bytes = 256.
    EXPECT_EQ(inspect->ResourceBytes(multisampled.get(), 0).size(), 4u * 4 * 4 * 4);

    const D3D11_TEXTURE2D_DESC single = texture2D(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    Com<ID3D11Texture2D> resolved;
    ASSERT_EQ(device->CreateTexture2D(&single, nullptr, resolved.put()), S_OK);
    context->ResolveSubresource(resolved.get(), 0, multisampled.get(), 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    const std::vector<BYTE> bytes = readBack(resolved.get(), 0);
    for (size_t i = 0; i < bytes.size(); i += 4) EXPECT_EQ(std::vector<BYTE>(bytes.begin() + i, bytes.begin() + i + 4), (std::vector<BYTE>{0, 255, 0, 255}));

    const size_t before = messageCount();
    // The same call with source and destination swapped. The destination of a resolve must have
    // one sample, so it is refused with one message.
    context->ResolveSubresource(multisampled.get(), 0, resolved.get(), 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(messageCount(), before + 1) << "resolving into a multisampled texture";
}

TEST_F(Memory, DiscardViewFillsTheMarker) {
    const FLOAT color[4] = {1, 1, 1, 1};
    // Gives the buffer known contents first, which the discard then has to replace.
    context->ClearRenderTargetView(host->backBufferView(), color);
    context->DiscardView(host->backBufferView());
    const std::vector<BYTE> bytes = inspect->ResourceBytes(host->backBuffer(), 0);
    // 64 x 32 is the size from the fixture's description. The check is needed, since all_of is
    // also true for an empty range.
    ASSERT_EQ(bytes.size(), 64u * 32 * 4);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == d3dref::kDiscardMarker; }));
}

TEST_F(Memory, RefusedCopiesChangeNothing) {
    // Sets the first byte to 7 and the rest to 0, so even a partial copy into small would show at
    // its first byte.
    const BYTE data[32] = {7};
    Com<ID3D11Buffer> small = buffer(16, D3D11_BIND_VERTEX_BUFFER);
    Com<ID3D11Buffer> large = buffer(32, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_DEFAULT, 0, data);
    Com<ID3D11Buffer> immutable = buffer(32, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_IMMUTABLE, 0, data);
    const size_t before = messageCount();
    // Four refusals in a row, one message each: sizes that differ, an immutable destination, a
    // buffer copied onto itself, and an update of an immutable buffer.
    context->CopyResource(small.get(), large.get());
    context->CopyResource(immutable.get(), large.get());
    context->CopyResource(large.get(), large.get());
    context->UpdateSubresource(immutable.get(), 0, nullptr, data, 0, 0);
    EXPECT_EQ(messageCount(), before + 4);
    // small was created without data and reads as zeros, so it must still be all zeros after the
    // refused copy.
    EXPECT_EQ(inspect->ResourceBytes(small.get(), 0), std::vector<BYTE>(16, 0));
}

} // namespace
