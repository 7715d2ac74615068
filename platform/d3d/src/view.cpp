/*
 * Lists the subresource indices a view covers, with mips running fastest; a buffer gives the
 * single index 0.
 */
#include "view.h"

namespace d3dref {

std::vector<UINT> ViewCore::subresources() const {
    std::vector<UINT> indices;
    if (core_.shape().dimension == D3D11_RESOURCE_DIMENSION_BUFFER) return {0};
    // With 4 mip levels, mips 1 and 2 of slices 0 and 1 give 1, 2, 5, 6.
    for (UINT slice = range_.firstSlice; slice < range_.firstSlice + range_.sliceCount; ++slice)
        for (UINT mip = range_.firstMip; mip < range_.firstMip + range_.mipCount; ++mip)
            indices.push_back(core_.index(mip, slice));
    return indices;
}

} // namespace d3dref
