#pragma once
// A cube environment map of the scene: six image files of one map loaded into one cube texture,
// sampled through its shader-resource view. Test thread only.

#include <d3d11.h>

#include <cstdint>

#include <dx11tests/qxr_scene.h>

class CubeEnvMap : public QXR_CubeEnvMap {
public:
    // Files "<folder>envmap<index, 3 digits>_<8515 ... 851a>.pvr", in the face order +X, -X, +Y, -Y,
    // +Z, -Z. Null when a face does not load, when the faces differ in size or in being DXT1, or
    // when a face is neither DXT1 (level 0 kept as BC1_UNORM) nor expandable to RGBA8888. Throws
    // std::runtime_error "Unexpected error code at: ..." when the device refuses the texture or
    // the view.
    static CubeEnvMap* Load(std::uint32_t index, const char* folder);

    // Releases the view (and with it the texture).
    ~CubeEnvMap() override;

    ID3D11ShaderResourceView* GetView() const { return view_; }

private:
    CubeEnvMap() = default;

    ID3D11ShaderResourceView* view_ = nullptr;
};
