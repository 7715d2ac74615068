/*
 * Builds one cube texture from six image files and returns an object that holds only its
 * shader-resource view. All six faces are loaded before any is checked; the first then sets the
 * size and the DXT1-or-not choice the others must match, and the device is used only once every
 * face has passed. Bad image data gives null, while a refusal by the device throws.
 */
#include "dx11tests/cube_env_map.h"

#include <array>
#include <cstdio>
#include <memory>

#include <dx11tests/device_access.h>
#include <dx11tests/unexpected_error.h>
#include <dx11tests/uvq_image2d.h>
#include <qxc/os.h>

namespace {

constexpr char kLoadSignature[] = "class CubeEnvMap *__cdecl CubeEnvMap::Load(unsigned int,const char *)";
constexpr int kFaces = 6;
// The face codes of the file names, +X first.
constexpr unsigned kFirstFaceCode = 0x8515;

void Refuse(const char* folder, std::uint32_t index, const char* reason) {
    if (QXC::g_os) QXC::g_os->Log("Environment map %senvmap%03u: %s", folder, index, reason);
}

} // namespace

CubeEnvMap* CubeEnvMap::Load(std::uint32_t index, const char* folder) {
    std::array<std::unique_ptr<UVQ::Image2D>, kFaces> faces;
    for (int i = 0; i < kFaces; ++i) {
        char name[512];
        std::snprintf(name, sizeof name, "%senvmap%03u_%x.pvr", folder, index, kFirstFaceCode + i);
        faces[i] = std::make_unique<UVQ::Image2D>();
        if (!faces[i]->Load(name)) return nullptr;
    }

    std::array<D3D11_SUBRESOURCE_DATA, kFaces> initial{};
    const std::uint32_t width = faces[0]->width;
    const std::uint32_t height = faces[0]->height;
    const bool dxt1 = faces[0]->format == QXC::FORMAT_DXT1;
    for (int i = 0; i < kFaces; ++i) {
        UVQ::Image2D& face = *faces[i];
        face.DecodeIfETC1();
        // The faces share one texture: a face of another size or kind would be read past its data.
        if (face.width != width || face.height != height || (face.format == QXC::FORMAT_DXT1) != dxt1) {
            Refuse(folder, index, "faces differ in size or format");
            return nullptr;
        }
        // Direct3D reads the slice pitch only for 3D textures, so the uncompressed figure can
        // serve the DXT1 branch too.
        const UINT slicePitch = width * height * 4;
        if (dxt1) {
            const QXC::MipLevel level = face.GetMipLevel(0);
            if (!level.data) {
                Refuse(folder, index, "face data too short");
                return nullptr;
            }
            // BC1 packs each 4x4 block into 8 bytes, so a row of blocks takes width / 4 * 8 bytes:
            // 512 for a width of 256.
            initial[i] = {level.data, 2 * width, slicePitch};
        } else {
            if (face.format != QXC::FORMAT_RGBA8888 && !face.ExpandToRGBA()) {
                Refuse(folder, index, "face format cannot be expanded to RGBA8888");
                return nullptr;
            }
            // The product is taken in 64 bits: 65536 x 16384 x 4 is 2^32, which would wrap to 0 in
            // 32 bits and let any data pass.
            if (face.dataSize < std::uint64_t{width} * height * 4) {
                Refuse(folder, index, "face data too short");
                return nullptr;
            }
            // Only a pointer is stored, so `faces` must stay alive until CreateTexture2D has
            // copied the pixels.
            initial[i] = {face.data.get(), width * 4, slicePitch};
        }
    }

    // The constructor is private, so make_unique cannot be used. Holding the map here frees it if
    // a throw below leaves the function.
    std::unique_ptr<CubeEnvMap> map(new CubeEnvMap());
    const DXGI_FORMAT format = dxt1 ? DXGI_FORMAT_BC1_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
    const D3D11_TEXTURE2D_DESC desc{width, height, 1, kFaces, format, {1, 0}, D3D11_USAGE_DEFAULT,
                                    D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_TEXTURECUBE};
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(ORQ::GetD3DDevice()->CreateTexture2D(&desc, initial.data(), &texture)))
        UVQ::ThrowUnexpectedError(kLoadSignature);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
    viewDesc.Format = format;
    viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
    viewDesc.TextureCube.MostDetailedMip = 0;
    viewDesc.TextureCube.MipLevels = desc.MipLevels;
    const HRESULT viewResult = ORQ::GetD3DDevice()->CreateShaderResourceView(texture, &viewDesc, &map->view_);
    // The view keeps its own reference to the texture, so this one is dropped on success and
    // failure alike, before the result is tested.
    texture->Release();
    if (FAILED(viewResult)) UVQ::ThrowUnexpectedError(kLoadSignature);
    return map.release();
}

CubeEnvMap::~CubeEnvMap() {
    if (view_) view_->Release();
}
