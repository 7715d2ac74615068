// The head every resource record of the Direct3D 12 back end starts with: its id, the resource,
// its format and the state the back end tracks for it.
#pragma once

#include <cstdint>

#include "d3d12_com.h"

namespace D3D12_backend {

// Marks a descriptor index that was never taken.
inline constexpr uint32_t kNoDescriptor = UINT32_MAX;

struct D3D12_resource
{
    uint32_t m_id = 0;
    ComPtr<ID3D12Resource> m_resource;
    DXGI_FORMAT m_format = DXGI_FORMAT_UNKNOWN;  // of the resource, or of the views of a buffer
    // Updated by the back end's own transitions (AddResourceBarrier, AddTextureBarrier) and when
    // the resource is created or read back; the callers' Barrier lists leave it alone.
    D3D12_RESOURCE_STATES m_state = D3D12_RESOURCE_STATE_COMMON;
};

}  // namespace D3D12_backend
