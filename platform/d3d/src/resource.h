#pragma once
// Resources keep their bytes in host memory: one block per subresource, mip level fastest, then
// array slice. A multisampled subresource holds its samples one after another.

#include "child.h"
#include "formats.h"

#include <vector>

namespace d3dref {

struct Subresource {
    UINT width = 1, height = 1, depth = 1;
    UINT rowPitch = 0;    // bytes per row of texels (of blocks for block formats)
    UINT depthPitch = 0;  // bytes per depth slice of one sample
    std::vector<BYTE> bytes;
    std::vector<BYTE> retired;  // the memory of the previous discard, kept so the next one differs
    bool isMapped = false;
};

class ResourceCore {
public:
    // What every resource kind has in common, normalised from its description.
    struct Shape {
        D3D11_RESOURCE_DIMENSION dimension;
        DXGI_FORMAT format;  // DXGI_FORMAT_UNKNOWN for buffers
        D3D11_USAGE usage;
        UINT bindFlags, cpuAccessFlags, miscFlags;
        UINT width, height, depth;  // bytes in width for buffers
        UINT mipLevels, arraySize, sampleCount;
        UINT structureStride;
    };

    explicit ResourceCore(const Shape& shape);
    virtual ~ResourceCore() = default;

    const Shape& shape() const { return shape_; }
    const FormatInfo* format() const { return format_; }  // null for buffers
    UINT subresourceCount() const { return static_cast<UINT>(subresources_.size()); }
    Subresource* subresource(UINT index) { return index < subresources_.size() ? &subresources_[index] : nullptr; }
    UINT index(UINT mip, UINT slice) const { return mip + slice * shape_.mipLevels; }
    bool isMapped() const;

    // The interface pointer callers know this resource by.
    virtual ID3D11Resource* resource() = 0;
    ChildBase& object() { return dynamic_cast<ChildBase&>(*this); }

private:
    Shape shape_;
    const FormatInfo* format_;
    std::vector<Subresource> subresources_;
};

// Number of levels of a full chain for the largest dimension.
UINT fullMipCount(UINT width, UINT height, UINT depth);

template <class Leaf, class Desc, Kind K>
class ResourceObject : public Child<Leaf, ID3D11Resource>, public ResourceCore {
public:
    ResourceObject(Device& device, const Desc& desc, const Shape& shape)
        : Child<Leaf, ID3D11Resource>(device, K), ResourceCore(shape), desc_(desc) {}

    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* pDimension) override {
        if (pDimension) *pDimension = shape().dimension;
    }
    void STDMETHODCALLTYPE GetDesc(Desc* pDesc) override {
        if (pDesc) *pDesc = desc_;
    }
    ID3D11Resource* resource() override { return this; }

private:
    Desc desc_;
};

using Buffer = ResourceObject<ID3D11Buffer, D3D11_BUFFER_DESC, Kind::Buffer>;
using Texture1D = ResourceObject<ID3D11Texture1D, D3D11_TEXTURE1D_DESC, Kind::Texture1D>;
using Texture2D = ResourceObject<ID3D11Texture2D, D3D11_TEXTURE2D_DESC, Kind::Texture2D>;
using Texture3D = ResourceObject<ID3D11Texture3D, D3D11_TEXTURE3D_DESC, Kind::Texture3D>;

inline ResourceCore* resourceOf(ID3D11Resource* resource) { return implOf<ResourceCore>(resource); }

} // namespace d3dref
