#pragma once
// What the reference device knows of each format: element size, block size, typeless family and
// what it can be used for; and the packing of clear values into texels.

#include <d3d11.h>

namespace d3dref {

struct FormatInfo {
    DXGI_FORMAT format;
    UINT bytesPerElement;  // per 4 x 4 block for block formats
    UINT blockSize;        // 4 for block formats, else 1
    DXGI_FORMAT family;    // the typeless format of the family (the format itself when alone)
    bool isTypeless;
    bool isDepth;           // a depth-stencil view format
    bool isRenderable;      // a render-target view format: clears can pack it
    bool isSrgb;
};

// Null for formats the reference device does not know.
const FormatInfo* formatInfo(DXGI_FORMAT format);

// Whether a view in `viewFormat` may look at a resource created in `resourceFormat`.
bool isViewFormatCompatible(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat);

// Whether depth-stencil binding is possible for some member of the format's family.
bool familyHasDepth(DXGI_FORMAT format);

// Bytes of one row of blocks (or texels) and number of such rows, for a mip of width x height.
UINT rowPitchOf(const FormatInfo& info, UINT width);
UINT rowCountOf(const FormatInfo& info, UINT height);

// Packs a colour into one element of a renderable format; false when the format is not one.
bool packColor(DXGI_FORMAT format, const FLOAT rgba[4], BYTE* element);

// Writes depth and/or stencil into one element of a depth format, keeping the other part.
void packDepthStencil(DXGI_FORMAT format, UINT clearFlags, FLOAT depth, UINT8 stencil, BYTE* element);

} // namespace d3dref
