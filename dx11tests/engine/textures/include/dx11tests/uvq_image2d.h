#pragma once
// The self-uploading 2D image of the cube environment maps: commit turns the loaded picture into
// a texture and keeps only its shader-resource view; the pixel data is freed (size, format and
// levels stay as loaded). Test thread only.

#include <d3d11.h>

#include <cstdint>

#include "dx11tests/image2d.h"

namespace UVQ {

class Image2D : public QXC::Image2D {
public:
    Image2D() = default;
    // Releases the view.
    ~Image2D() override;

    // ETC1 is decoded to RGB888 first. DXT1 keeps its levels (at most 16) as BC1_UNORM; any other
    // format is expanded to RGBA8888 and uploaded as one level. Nothing without pixel data or
    // with a zero size. Throws std::runtime_error "Unexpected error code at: ..." when the device
    // refuses the texture or the view; a format that cannot be expanded uploads nothing.
    void commit(bool, bool) override;
    void DecodeIfETC1();
    // Extra levels plus one; 0 without extra levels.
    std::uint32_t GetLevelCount() const { return extraLevels ? extraLevels + 1 : 0; }

    ID3D11ShaderResourceView* GetView() const { return view_; }

private:
    ID3D11ShaderResourceView* view_ = nullptr;
};

} // namespace UVQ
