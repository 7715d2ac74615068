// What the view and resource builders read of a texture of the Direct3D 12 back end.
#pragma once

#include <dxgi1_2.h>  // first: it brings the COM base the Direct3D 12 header needs
#include <directx/d3d12.h>

#include <cstdint>

namespace D3D12_backend {

struct D3D12_texture
{
    uint32_t m_type = 0;  // 0 two-dimensional, 1 cube, 2 array, 3 two-dimensional without shader access
    uint32_t m_width = 1;
    uint32_t m_height = 1;
    uint32_t m_levels = 1;
    uint32_t m_faces = 1;  // 6 for cube textures
    uint32_t m_layers = 1;
    DXGI_FORMAT m_format = DXGI_FORMAT_UNKNOWN;
    bool m_is_renderable = false;
    bool m_is_color = true;  // false for depth textures

    uint32_t ImageCount() const { return m_layers * m_faces; }
};

}  // namespace D3D12_backend
