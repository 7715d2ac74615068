#pragma once
// The Direct3D 12 entry point, looked up at run time in the Direct3D layer's library and freed
// again when the handle goes.

#include "dx_features.h"

#include <memory>

struct IUnknown;

namespace sysinf {

class D3D12Device {
public:
    virtual ~D3D12Device() = default;
    // CheckFeatureSupport of the device; valid while the device lives.
    virtual FeatureQuery query() = 0;
};

class D3D12Library {
public:
    // Null when the library cannot be loaded or lacks "D3D12CreateDevice".
    static std::unique_ptr<D3D12Library> load();
    ~D3D12Library();
    D3D12Library(const D3D12Library&) = delete;
    D3D12Library& operator=(const D3D12Library&) = delete;

    // A device at minimum feature level 11_0, or null.
    std::unique_ptr<D3D12Device> createDevice(IUnknown* adapter);

private:
    D3D12Library(void* handle, void* create) : handle_(handle), create_(create) {}
    void* handle_;
    void* create_;
};

} // namespace sysinf
