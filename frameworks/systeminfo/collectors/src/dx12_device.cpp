/*
 * Opens the Direct3D layer's library, looks up its device creation function and wraps the created
 * device behind D3D12Device. D3D12Library owns the library handle and Device12 owns one reference
 * to the device. Releasing a device runs code in that library, so a device must be destroyed
 * before the D3D12Library that made it.
 */
#include "dx12_device.h"

#include <wsl/winadapter.h>
#include <directx/d3d12.h>

#include <dlfcn.h>

namespace sysinf {

namespace {

// The Direct3D layer's library: already loaded with the collector, so found by its name.
constexpr const char* kLayerLibrary = "libvantrel_d3d.so";

constexpr IID kDeviceInterface = {0x189819f1, 0x1db6, 0x4b57, {0xbe, 0x54, 0x18, 0x21, 0x33, 0x9b, 0x85, 0xf7}};

class Device12 : public D3D12Device {
public:
    explicit Device12(ID3D12Device* device) : device_(device) {}
    ~Device12() override { device_->Release(); }
    FeatureQuery query() override
    {
        // Copies the raw pointer and takes no reference, so the query must not be called after
        // this object is gone.
        return [device = device_](int32_t feature, void* data, uint32_t size) {
            return device->CheckFeatureSupport(static_cast<D3D12_FEATURE>(feature), data, size);
        };
    }

private:
    ID3D12Device* device_;
};

} // namespace

std::unique_ptr<D3D12Library> D3D12Library::load()
{
    void* handle = dlopen(kLayerLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    void* create = dlsym(handle, "D3D12CreateDevice");
    if (!create) {
        dlclose(handle);
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<D3D12Library>(new D3D12Library(handle, create));
}

D3D12Library::~D3D12Library()
{
    dlclose(handle_);
}

std::unique_ptr<D3D12Device> D3D12Library::createDevice(IUnknown* adapter)
{
    const auto create = reinterpret_cast<PFN_D3D12_CREATE_DEVICE>(create_);
    ID3D12Device* device = nullptr;
    // A success code with a null device also counts as failure.
    if (create(adapter, D3D_FEATURE_LEVEL_11_0, kDeviceInterface, reinterpret_cast<void**>(&device)) < 0 || !device)
        return nullptr;
    return std::make_unique<Device12>(device);
}

} // namespace sysinf
