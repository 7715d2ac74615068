// COM helpers of the Direct3D 12 back end: owning references and the failure rule (every failed
// Direct3D call raises the standard exception, nothing logged).
#pragma once

#include <dxgi1_2.h>  // first: it brings the COM base the Direct3D 12 header needs
#include <directx/d3d12.h>
#include <dxguids/dxguids.h>
#include <wrl/client.h>

#include <exception>

namespace D3D12_backend {

using Microsoft::WRL::ComPtr;

inline void ThrowIfFailed(HRESULT result)
{
    if (FAILED(result))
        throw std::exception();
}

}  // namespace D3D12_backend
