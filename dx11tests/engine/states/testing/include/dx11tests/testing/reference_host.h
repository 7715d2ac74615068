#pragma once
// A host context over the headless reference device, stored as the library's context for the
// life of the object, and the device's inspection interface. For tests of the Direct3D 11 layer.

#include <d3d11_1.h>
#include <d3dref/reference_device.h>

#include <map>
#include <string>
#include <vector>

#include <testfw/contexts/DxWin32GraphicsContext.h>

namespace dx11testing {

class ReferenceHost {
public:
    // One adapter granting at most `maxLevel`, a window of the size; the context is initialised and
    // stored with ORQ::StoreGraphicsContext. isValid() says whether that worked.
    explicit ReferenceHost(D3D_FEATURE_LEVEL maxLevel = D3D_FEATURE_LEVEL_11_1, UINT width = 640, UINT height = 360);
    // Clears the stored context and the machine.
    ~ReferenceHost();
    ReferenceHost(const ReferenceHost&) = delete;
    ReferenceHost& operator=(const ReferenceHost&) = delete;

    bool isValid() { return context_.isValid(); }
    DxWin32GraphicsContext& context() { return context_; }
    ID3D11Device* device() { return context_.device(); }
    ID3D11DeviceContext* immediate() { return context_.deviceContext(); }
    // Borrowed; the device's reference covers it.
    ID3D11ReferenceInspection* inspection() { return inspection_; }
    std::vector<BYTE> bytes(ID3D11Resource* resource) { return inspection_->ResourceBytes(resource, 0); }
    UINT64 id(ID3D11DeviceChild* object) { return inspection_->ObjectId(object); }
    // The objects of one kind ("Texture2D", "VertexShader", ...) the device holds.
    UINT live(const char* kind) {
        const std::map<std::string, UINT> counts = inspection_->LiveObjectsByKind();
        const auto found = counts.find(kind);
        return found == counts.end() ? 0 : found->second;
    }

private:
    DxWin32GraphicsContext context_;
    ID3D11ReferenceInspection* inspection_ = nullptr;
};

} // namespace dx11testing
