#pragma once
// The reflection of compiled shader code, released with the holder.

#include <d3dcompiler.h>

#include <vector>

namespace dx11testing {

class ShaderReflection {
public:
    // False when the code is empty or does not reflect.
    explicit ShaderReflection(const std::vector<unsigned char>& code) {
        if (code.empty() || FAILED(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection,
                                              reinterpret_cast<void**>(&reflection_)))) {
            reflection_ = nullptr;
        }
    }
    ~ShaderReflection() {
        if (reflection_) {
            reflection_->Release();
        }
    }
    ShaderReflection(const ShaderReflection&) = delete;
    ShaderReflection& operator=(const ShaderReflection&) = delete;
    explicit operator bool() const { return reflection_ != nullptr; }
    ID3D11ShaderReflection* operator->() const { return reflection_; }
    ID3D11ShaderReflection* get() const { return reflection_; }

private:
    ID3D11ShaderReflection* reflection_ = nullptr;
};

} // namespace dx11testing
