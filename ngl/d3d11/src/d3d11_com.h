// Small helpers for the Direct3D objects the back end holds: releasing and failure checks.
#pragma once

#include <d3d11_1.h>

#include <exception>

namespace D3D11 {

// Releases the object, if any, and nulls the pointer.
template <typename Object>
void SafeRelease(Object*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// A failing Direct3D or DXGI call leaves the table call with a standard exception, without a
// message.
inline void Check(HRESULT result)
{
    if (FAILED(result))
        throw std::exception();
}

}  // namespace D3D11
