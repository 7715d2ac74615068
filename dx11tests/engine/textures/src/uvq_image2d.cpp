/*
 * Uploads a loaded picture once and then drops its pixels. commit decodes or expands the data
 * where needed, describes each level to Direct3D, and swaps in the new view after both creations
 * succeed. With the data gone, another commit does nothing until new pixels are loaded.
 */
#include "dx11tests/uvq_image2d.h"

#include <algorithm>

#include "dx11tests/device_access.h"
#include "dx11tests/unexpected_error.h"

namespace UVQ {
namespace {
constexpr char kCommitSignature[] = "void __cdecl UVQ::Image2D::commit(bool,bool)";
constexpr std::uint32_t kMaxLevels = 16;
} // namespace

Image2D::~Image2D() {
    if (view_) view_->Release();
}

void Image2D::DecodeIfETC1() {
    if (format == QXC::FORMAT_ETC1) DecodeETC1();
}

void Image2D::commit(bool, bool) {
    if (!data) return;
    DecodeIfETC1();
    if (!data || width == 0 || height == 0) return;

    D3D11_SUBRESOURCE_DATA levels[kMaxLevels]{};
    UINT levelCount = 0;
    DXGI_FORMAT dxgiFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    if (format == QXC::FORMAT_DXT1) {
        dxgiFormat = DXGI_FORMAT_BC1_UNORM;
        // With 6 extra levels 7 are wanted; if level 4 has no data, the loop stops and the texture
        // gets levels 0 to 3.
        const std::uint32_t wanted = std::min(extraLevels + 1, kMaxLevels);
        for (; levelCount < wanted; ++levelCount) {
            const QXC::MipLevel level = GetMipLevel(levelCount);
            if (!level.data) break;
            levels[levelCount] = {level.data, static_cast<UINT>(4 * level.rowPitch), width * height * 4};
        }
        if (levelCount == 0) return;
    } else {
        if (format != QXC::FORMAT_RGBA8888 && !ExpandToRGBA()) return;
        // The 64-bit product keeps large sizes from wrapping and passing this test.
        if (dataSize < std::uint64_t{width} * height * 4) return;
        levels[0] = {data.get(), width * 4, 0};
        levelCount = 1;
    }

    D3D11_TEXTURE2D_DESC desc{width, height, levelCount, 1, dxgiFormat, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(ORQ::GetD3DDevice()->CreateTexture2D(&desc, levels, &texture))) ThrowUnexpectedError(kCommitSignature);
    ID3D11ShaderResourceView* view = nullptr;
    // A null description makes the view cover all levels in the texture's own format.
    const HRESULT viewResult = ORQ::GetD3DDevice()->CreateShaderResourceView(texture, nullptr, &view);
    texture->Release();
    if (FAILED(viewResult)) ThrowUnexpectedError(kCommitSignature);
    if (view_) view_->Release();
    view_ = view;
    data.reset();
    dataSize = 0;
}

} // namespace UVQ
