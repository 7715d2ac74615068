// The texture record of the Direct3D 12 back end: what the view and resource builders read, and
// the descriptor indices the resource manager gave its views.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "d3d12_resource.h"
#include "ngl/ngl_objects.h"

namespace D3D12_backend {

struct D3D12_texture : D3D12_resource, NGL_texture
{
    uint32_t m_type = 0;  // 0 two-dimensional, 1 cube, 2 array, 3 two-dimensional without shader access
    uint32_t m_width = 1;
    uint32_t m_height = 1;
    uint32_t m_levels = 1;
    uint32_t m_faces = 1;  // 6 for cube textures
    uint32_t m_layers = 1;
    uint32_t m_slices = 1;
    bool m_is_renderable = false;
    bool m_is_color = true;  // false for depth textures
    uint32_t m_bits_per_pixel = 0;
    uint32_t m_block_width = 1;
    uint32_t m_block_height = 1;
    std::optional<D3D12_CLEAR_VALUE> m_clear_value;  // renderable textures only

    // global_sampler_heap indices; the binding code uses the first.
    std::vector<uint32_t> m_sampler_indices;
    // global_view_heap: the view of the whole texture, one per subresource (only when there is
    // more than one), the unordered-access view.
    uint32_t m_view_index = kNoDescriptor;
    std::vector<uint32_t> m_subresource_view_indices;
    uint32_t m_uav_index = kNoDescriptor;
    // color_attachment_heap: one per subresource; depth_attachment_heap: two per subresource,
    // writable then read-only depth.
    std::vector<uint32_t> m_rtv_indices;
    std::vector<uint32_t> m_dsv_indices;

    uint32_t ImageCount() const { return m_layers * m_faces * m_slices; }
    uint32_t SubresourceCount() const { return ImageCount() * m_levels; }
    uint32_t Subresource(uint32_t level, uint32_t layer, uint32_t face) const
    {
        return ((layer * m_faces + face) * m_slices) * m_levels + level;
    }
};

}  // namespace D3D12_backend
