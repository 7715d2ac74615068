// Textures of the Direct3D 11 back end and the views jobs and renderers bind from them.
#pragma once

#include <d3d11_1.h>

#include <cstdint>
#include <vector>

#include "ngl/ngl_objects.h"

namespace D3D11 {

struct D3D11_texture : NGL_texture
{
    ~D3D11_texture() override;

    // Releases the texture and every view; the sampler belongs to the instance's cache.
    void Release();
    // Index into the per-subresource view lists: level + layer x levels, where layer is the face
    // for cube textures and the array layer for arrays.
    uint32_t ViewIndex(uint32_t level, uint32_t layer, uint32_t face) const;

    bool m_is_color = true;  // false for depth formats
    ID3D11Texture2D* m_texture = nullptr;
    D3D11_TEXTURE2D_DESC m_desc{};
    ID3D11SamplerState* m_sampler = nullptr;  // borrowed from the instance's sampler cache
    ID3D11ShaderResourceView* m_srv = nullptr;  // every level and layer
    ID3D11UnorderedAccessView* m_uav = nullptr;  // mip 0
    std::vector<ID3D11ShaderResourceView*> m_subresource_srvs;  // renderable, more than one subresource
    std::vector<ID3D11RenderTargetView*> m_rtvs;
    std::vector<ID3D11DepthStencilView*> m_dsvs;
    std::vector<ID3D11DepthStencilView*> m_read_only_dsvs;
    uint32_t m_subresource_count = 0;  // levels x layers
};

// The DXGI format and bits per pixel (per 4 x 4 block for block formats) of a texture format;
// DXGI_FORMAT_UNKNOWN for formats the back end does not support.
DXGI_FORMAT TextureFormat(int32_t format, uint32_t& bits, bool& is_block);

bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* data);
bool GetTextureContent(uint32_t texture, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                       NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data);
bool ResizeTexture(uint32_t count, const uint32_t* textures, const int32_t* size);

}  // namespace D3D11
