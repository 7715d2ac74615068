#pragma once
// The base of every object a device creates: its kind and id, its place in the device's live
// list and the device reference it holds while it lives.

#include "com.h"

namespace d3dref {

class Device;

enum class Kind {
    Buffer,
    Texture1D,
    Texture2D,
    Texture3D,
    ShaderResourceView,
    RenderTargetView,
    DepthStencilView,
    UnorderedAccessView,
    VertexShader,
    GeometryShader,
    PixelShader,
    ComputeShader,
    InputLayout,
    BlendState,
    DepthStencilState,
    RasterizerState,
    SamplerState,
    Query,
    Predicate,
    HullShader,
    DomainShader,
};

const char* kindName(Kind kind);

class ChildBase {
public:
    ChildBase(Device& device, Kind kind);
    ChildBase(const ChildBase&) = delete;
    ChildBase& operator=(const ChildBase&) = delete;
    virtual ~ChildBase();

    Device& device() const { return device_; }
    UINT64 id() const { return id_; }
    Kind kind() const { return kind_; }
    virtual ULONG refCount() const = 0;

protected:
    void getDevice(ID3D11Device** ppDevice) const;

private:
    Device& device_;
    UINT64 id_;
    Kind kind_;
};

// Leaf and the interfaces between it and ID3D11DeviceChild (Chain). Cached state objects
// override lastReleased to leave their cache first.
template <class Leaf, class... Chain>
class Child : public Unknown<Leaf, ID3D11DeviceChild, Chain...>, public ChildBase {
public:
    Child(Device& device, Kind kind) : ChildBase(device, kind) {}

    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override { getDevice(ppDevice); }
    ULONG refCount() const override { return this->references(); }
};

// The implementation behind an interface pointer, or null when it is not of this kind.
template <class Impl, class Interface>
Impl* implOf(Interface* object) {
    return object ? dynamic_cast<Impl*>(object) : nullptr;
}

} // namespace d3dref
