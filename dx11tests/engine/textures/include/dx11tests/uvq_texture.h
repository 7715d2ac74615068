#pragma once
// The Direct3D 11 texture of the asset core: a loaded image or a video source turned into a
// texture, a shader-resource view and a sampler for the pixel stage, and the factory the scenes
// create textures with. Creation goes to ORQ::GetD3DDevice and commands to ORQ::GetD3DContext.
// A failed creation, Map or view creation throws std::runtime_error "Unexpected error code at:
// <method>". Test thread only.

#include <d3d11.h>

#include <cstdint>

#include "dx11tests/media_texture.h"
#include "qxc/texture.h"

namespace UVQ {

class UVQTexture : public QXC::MediaTexture {
public:
    // Results of commitTexture besides 0 and the kind commits' own.
    static constexpr std::int32_t kNoSource = -1;
    static constexpr std::int32_t kUnsupportedFormat = -2;
    static constexpr std::int32_t kUnsupportedKind = -4;

    // With ownsImage the texture deletes the image once it is uploaded (or when it is destroyed
    // before that).
    UVQTexture(QXC::Image* image, bool ownsImage);
    // The caller keeps the video.
    explicit UVQTexture(QXC::TheoraVideo* video);
    ~UVQTexture() override;

    // Sampler slot 0 and the view at pixel-shader slot `unit`; 0.
    std::int32_t bind(std::uint32_t unit);
    int bind() override { return bind(0); }
    // commitTexture() == 0.
    bool commit() override;
    // Uploads the image or sets up the video texture: RGB888, ASTC 8x8 and ETC1 images go through
    // an RGBA8888 copy; RGBA8888 becomes R8G8B8A8_UNORM, DXT1 BC1_UNORM. 0, or kNoSource (no
    // image, no video, or too little pixel data), kUnsupportedFormat (nothing created),
    // kUnsupportedKind. An owned image is deleted afterwards.
    std::int32_t commitTexture();
    // Releases view, texture and sampler; 0.
    int release() override;
    // Advances the video; when that decoded a new frame, writes it into the committed texture at
    // the mapping's row pitch. 0.
    int setVideoTime(float seconds) override;
    std::uint32_t GetId() override { return 0; }

    // The kind uploads, by texture kind: 1, 2, 3, 4 and 5, video.
    virtual std::int32_t commit1D(DXGI_FORMAT format);
    virtual std::int32_t commit2D(DXGI_FORMAT format);
    virtual std::int32_t commit3D(DXGI_FORMAT format);
    virtual std::int32_t commitArray(DXGI_FORMAT format);
    virtual std::int32_t commitVideo(DXGI_FORMAT format);

    ID3D11Resource* GetResource() const { return texture_; }
    ID3D11ShaderResourceView* GetView() const { return view_; }
    ID3D11SamplerState* GetSampler() const { return sampler_; }

private:
    void deleteOwnedImage();
    // View and texture; the sampler stays.
    void releaseTexture();
    void createView(const D3D11_SHADER_RESOURCE_VIEW_DESC* desc, const char* signature);

    ID3D11Device* device_;
    ID3D11Resource* texture_ = nullptr;
    ID3D11SamplerState* sampler_ = nullptr;
    ID3D11ShaderResourceView* view_ = nullptr;
};

// Sampler filter for the minification, magnification and mip filters (1 point, 2 linear; a mip
// mode "off" samples the nearest level).
D3D11_FILTER SamplerFilter(int minFilter, int magFilter, int mipFilter);
// Repeat, clamp or 3 (mirror) as the asset core numbers them; anything else clamps.
D3D11_TEXTURE_ADDRESS_MODE AddressMode(int wrap);

class UVQTextureFactory : public QXC::TextureFactory {
public:
    // A new UVQTexture over the image; with the flag it owns the image.
    QXC::Texture* CreateTexture(QXC::Image* image, bool ownsImage) override;
};

} // namespace UVQ
