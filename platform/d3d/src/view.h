#pragma once
// Views: a resource, a format and the part of the resource seen (mip levels, array slices or
// depth slices, or a byte range of a buffer). A view holds a reference on its resource.

#include "resource.h"

#include <vector>

namespace d3dref {

struct ViewRange {
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT firstMip = 0, mipCount = 1;
    UINT firstSlice = 0, sliceCount = 1;
    UINT firstDepth = 0, depthCount = 0;  // 3D textures: depth slices of the first mip; 0 = all
    UINT firstByte = 0, byteCount = 0;    // buffers
};

class ViewCore {
public:
    ViewCore(ResourceCore& resource, const ViewRange& range) : resource_(resource.resource()), core_(resource), range_(range) {}
    virtual ~ViewCore() = default;

    ResourceCore& core() const { return core_; }
    ID3D11Resource* resource() const { return resource_.get(); }
    const ViewRange& range() const { return range_; }
    // The subresource indices the view covers.
    std::vector<UINT> subresources() const;

private:
    RefPtr<ID3D11Resource> resource_;
    ResourceCore& core_;
    ViewRange range_;
};

template <class Leaf, class Desc, Kind K>
class ViewObject : public Child<Leaf, ID3D11View>, public ViewCore {
public:
    ViewObject(Device& device, ResourceCore& resource, const ViewRange& range, const Desc& desc)
        : Child<Leaf, ID3D11View>(device, K), ViewCore(resource, range), desc_(desc) {}

    void STDMETHODCALLTYPE GetResource(ID3D11Resource** ppResource) override {
        if (!ppResource) return;
        *ppResource = resource();
        (*ppResource)->AddRef();
    }
    void STDMETHODCALLTYPE GetDesc(Desc* pDesc) override {
        if (pDesc) *pDesc = desc_;
    }

private:
    Desc desc_;
};

using ShaderResourceView = ViewObject<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC, Kind::ShaderResourceView>;
using RenderTargetView = ViewObject<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC, Kind::RenderTargetView>;
using DepthStencilView = ViewObject<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC, Kind::DepthStencilView>;
using UnorderedAccessView = ViewObject<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC, Kind::UnorderedAccessView>;

inline ViewCore* viewOf(ID3D11View* view) { return implOf<ViewCore>(view); }

} // namespace d3dref
