// Translations from the graphics layer's codes to Direct3D 12 and DXGI values, and builders of the
// Direct3D 12 description records. Unsupported codes are logged and give the neutral value.
#pragma once

#include <dxgi1_2.h>  // first: it brings the COM base the Direct3D 12 header needs
#include <directx/d3d12.h>

#include <cstdint>
#include <vector>

#include "ngl/ngl_descriptors.h"
#include "d3d12_texture.h"

namespace D3D12_backend {

DXGI_FORMAT D3D12_ConvertTextureFormat(NGL_format format);
DXGI_FORMAT D3D12_ConvertVertexFormat(NGL_format format);
bool D3D12_ConvertIndexFormat(NGL_format format, DXGI_FORMAT& dxgi_format, uint32_t& index_size);
D3D12_PRIMITIVE_TOPOLOGY D3D12_ConvertPrimitive(NGL_primitive primitive);
D3D12_PRIMITIVE_TOPOLOGY_TYPE D3D12_ConvertTopologyType(NGL_primitive primitive);
D3D12_RESOURCE_STATES D3D12_ConvertResourceState(NGL_resource_state state);
D3D12_SHADER_VISIBILITY D3D12_ConvertShaderVisibility(NGL_shader_type stage);
D3D12_ROOT_SIGNATURE_FLAGS D3D12_ConvertShaderDenyFlag(NGL_shader_type stage);
DXGI_FORMAT D3D12_GetDepthViewFormat(DXGI_FORMAT format);
DXGI_FORMAT D3D12_GetDepthReadFormat(DXGI_FORMAT format);
void D3D12_GetViewportDepthRange(NGL_depth_func func, float& min_depth, float& max_depth);

void D3D12_ConvertBlendFunc(NGL_blend_func func, uint32_t color_mask, D3D12_RENDER_TARGET_BLEND_DESC& desc);
void D3D12_ConvertDepthFunc(NGL_depth_func func, uint32_t depth_write, D3D12_DEPTH_STENCIL_DESC& desc);
// False when no barrier is needed (equal states other than unordered access).
bool D3D12_MakeTransitionBarrier(ID3D12Resource* resource, uint32_t subresource, D3D12_RESOURCE_STATES before,
                                 D3D12_RESOURCE_STATES after, D3D12_RESOURCE_BARRIER& barrier);
void D3D12_MakeBufferDesc(uint64_t size, D3D12_RESOURCE_DESC& desc);
void D3D12_MakeTextureResourceDesc(const D3D12_texture& texture, const NGL_texture_descriptor& descriptor,
                                   D3D12_RESOURCE_DESC& desc);
void D3D12_MakeSRVDesc(const D3D12_texture& texture, D3D12_SHADER_RESOURCE_VIEW_DESC& desc);
void D3D12_MakeSubresourceSRVDesc(const D3D12_texture& texture, uint32_t subresource, D3D12_SHADER_RESOURCE_VIEW_DESC& desc);
void D3D12_MakeRTVDesc(const D3D12_texture& texture, uint32_t level, uint32_t slice, D3D12_RENDER_TARGET_VIEW_DESC& desc);
void D3D12_MakeDSVDesc(const D3D12_texture& texture, uint32_t level, uint32_t slice, D3D12_DSV_FLAGS flags,
                       D3D12_DEPTH_STENCIL_VIEW_DESC& desc);
void D3D12_MakeSamplerDesc(const NGL_texture_descriptor& descriptor, bool shadow, D3D12_SAMPLER_DESC& desc);
void D3D12_MakeShadowStaticSampler(uint32_t shader_register, D3D12_SHADER_VISIBILITY visibility,
                                   D3D12_STATIC_SAMPLER_DESC& desc);

// Formats 8 and 9 (three bytes a pixel) widened to four bytes with alpha 255 into a new buffer kept
// in `temporaries`; any other format's data is returned as it is.
const void* D3D12_ExpandRGBToRGBA(const void* data, NGL_format format, uint32_t width, uint32_t height,
                                  std::vector<std::vector<uint8_t>>& temporaries);

}  // namespace D3D12_backend
