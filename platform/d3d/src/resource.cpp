/*
 * Lays out and zero-fills the storage of a buffer or texture, one Subresource per mip of each
 * array slice, and answers simple questions about mapping and mip counts.
 */
#include "resource.h"

#include <algorithm>

namespace d3dref {

ResourceCore::ResourceCore(const Shape& shape) : shape_(shape), format_(formatInfo(shape.format)) {
    // A buffer is a single row of bytes and returns before format_ is used. Textures dereference
    // format_ below, so their format must be one that formatInfo knows.
    if (shape_.dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        Subresource& s = subresources_.emplace_back();
        s.width = shape_.width;
        s.rowPitch = s.depthPitch = shape_.width;
        s.bytes.assign(shape_.width, 0);
        return;
    }
    subresources_.resize(static_cast<size_t>(shape_.mipLevels) * shape_.arraySize);
    for (UINT slice = 0; slice < shape_.arraySize; ++slice) {
        for (UINT mip = 0; mip < shape_.mipLevels; ++mip) {
            Subresource& s = subresources_[index(mip, slice)];
            s.width = std::max(1u, shape_.width >> mip);
            s.height = std::max(1u, shape_.height >> mip);
            s.depth = std::max(1u, shape_.depth >> mip);
            s.rowPitch = rowPitchOf(*format_, s.width);
            s.depthPitch = s.rowPitch * rowCountOf(*format_, s.height);
            // The pitches cover one sample per texel: a 64 x 16 RGBA8 mip has pitches 256 and
            // 4096, and takes 16384 bytes with four samples.
            s.bytes.assign(static_cast<size_t>(s.depthPitch) * s.depth * shape_.sampleCount, 0);
        }
    }
}

bool ResourceCore::isMapped() const {
    return std::any_of(subresources_.begin(), subresources_.end(), [](const Subresource& s) { return s.isMapped; });
}

// Halves the largest side, rounding down, until it is 1: 300 x 200 takes eight halvings and gives
// 9 levels. All zeros give 1.
UINT fullMipCount(UINT width, UINT height, UINT depth) {
    UINT largest = std::max({width, height, depth});
    UINT levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace d3dref
