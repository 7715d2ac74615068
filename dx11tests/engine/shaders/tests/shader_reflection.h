#pragma once
// The reflection of compiled shader code, for the shader tests.

#include <d3dcompiler.h>

#include <vector>

// Null when the code is empty or does not reflect; the caller releases it.
inline ID3D11ShaderReflection* Reflect(const std::vector<unsigned char>& code) {
    ID3D11ShaderReflection* reflection = nullptr;
    if (code.empty() || FAILED(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection,
                                          reinterpret_cast<void**>(&reflection)))) {
        return nullptr;
    }
    return reflection;
}
