/*
 * Turns an image or a video source into a sampled Direct3D 11 texture. commitTexture settles the
 * pixel format, builds the sampler from the filter and wrap settings, and passes the format to the
 * upload that matches the texture's kind; that upload replaces texture and view. bind then puts
 * view and sampler on the pixel stage, and for video setVideoTime rewrites the same texture frame
 * by frame. The filter, wrap and mipCount settings are read during the commit, so later changes
 * need another one. Image ownership follows releaseImageAfterCommit, and an owned image is gone
 * after its upload.
 */
#include "dx11tests/uvq_texture.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "dx11tests/device_access.h"
#include "dx11tests/image_ops.h"
#include "dx11tests/theora_video.h"
#include "dx11tests/unexpected_error.h"
#include "qxc/image.h"

namespace UVQ {
namespace {

constexpr char kCommitSignature[] = "long __cdecl UVQ::UVQTexture::commit(void)";
constexpr char kCommit1DSignature[] = "long __cdecl UVQ::UVQTexture::commit1D(enum DXGI_FORMAT)";
constexpr char kCommit2DSignature[] = "long __cdecl UVQ::UVQTexture::commit2D(enum DXGI_FORMAT)";
constexpr char kCommit3DSignature[] = "long __cdecl UVQ::UVQTexture::commit3D(enum DXGI_FORMAT)";
constexpr char kCommitArraySignature[] = "long __cdecl UVQ::UVQTexture::commitArray(enum DXGI_FORMAT)";
constexpr char kCommitVideoSignature[] = "long __cdecl UVQ::UVQTexture::commitVideo(enum DXGI_FORMAT)";
constexpr char kSetVideoTimeSignature[] = "long __cdecl UVQ::UVQTexture::setVideoTime(float)";

constexpr unsigned kMaxLevels = 16;

template <class T>
void ReleaseAndNull(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Bytes of one row of the top level: the loader's figure, else the format's.
UINT RowPitchOf(const QXC::Image& image) {
    // The image's own pitch wins, so rows with padding are stepped over correctly.
    if (image.rowPitch) return static_cast<UINT>(image.rowPitch);
    return static_cast<UINT>(QXC::ImageOps::GetMipLevel(image, 0).rowPitch);
}

// Bytes of one face (layer, slice) of the top level.
std::uint64_t FaceSizeOf(const QXC::Image& image) {
    return image.faceSize ? image.faceSize : std::uint64_t{RowPitchOf(image)} * image.height;
}

// Whether the image holds the top level of `faces` faces.
bool HoldsFaces(const QXC::Image& image, std::uint64_t faces) {
    // Faces lie one face size apart, but the last needs only its top level. For six 64x64 RGBA8888
    // faces with a full chain each, the spacing is 21844 bytes and the top level 16384, so 5 *
    // 21844 + 16384 = 125604 bytes are enough.
    const std::uint64_t face = FaceSizeOf(image);
    const std::uint64_t last = std::uint64_t{RowPitchOf(image)} * image.height;
    return image.data && face && last && faces && image.dataSize >= (faces - 1) * face + last;
}

// The format conversion of commit: the image formats that reach the GPU as RGBA8888.
bool UploadsAsRGBA(std::int32_t format) {
    return format == QXC::FORMAT_RGB888 || format == QXC::FORMAT_ASTC_8x8 || format == QXC::FORMAT_ETC1;
}

} // namespace

D3D11_FILTER SamplerFilter(int minFilter, int magFilter, int mipFilter) {
    // The asset core's "no mipmaps" samples the nearest level.
    if (mipFilter == QXC::Texture::kMipmapOff) mipFilter = QXC::Texture::kFilterNearest;
    const auto is = [](int value) { return value == QXC::Texture::kFilterNearest || value == QXC::Texture::kFilterLinear; };
    // One unknown value turns all three filters to point sampling, not just its own.
    if (!is(minFilter) || !is(magFilter) || !is(mipFilter)) return D3D11_FILTER_MIN_MAG_MIP_POINT;
    const bool minLinear = minFilter == QXC::Texture::kFilterLinear;
    const bool magLinear = magFilter == QXC::Texture::kFilterLinear;
    const bool mipLinear = mipFilter == QXC::Texture::kFilterLinear;
    // These are the bits of the D3D11_FILTER encoding: 0x10 for minification, 0x4 for
    // magnification, 0x1 for mips. Linear, linear and mips off gives 0x14,
    // D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT.
    return static_cast<D3D11_FILTER>((minLinear ? 0x10 : 0) | (magLinear ? 0x4 : 0) | (mipLinear ? 0x1 : 0));
}

D3D11_TEXTURE_ADDRESS_MODE AddressMode(int wrap) {
    switch (wrap) {
    case QXC::Texture::kWrapRepeat: return D3D11_TEXTURE_ADDRESS_WRAP;
    case 3: return D3D11_TEXTURE_ADDRESS_MIRROR;
    default: return D3D11_TEXTURE_ADDRESS_CLAMP;
    }
}

UVQTexture::UVQTexture(QXC::Image* sourceImage, bool ownsImage)
    : MediaTexture(sourceImage, ownsImage), device_(ORQ::GetD3DDevice()) {}

UVQTexture::UVQTexture(QXC::TheoraVideo* source) : MediaTexture(source), device_(ORQ::GetD3DDevice()) {}

UVQTexture::~UVQTexture() {
    // Inside a destructor this virtual call runs this class's release, even if a derived class
    // overrides it.
    release();
    deleteOwnedImage();
}

void UVQTexture::deleteOwnedImage() {
    // An image that belongs to the caller is left alone, and so is the pointer to it. For an owned
    // one the pointer is cleared, which makes a second call harmless.
    if (!releaseImageAfterCommit) return;
    delete image;
    image = nullptr;
}

std::int32_t UVQTexture::bind(std::uint32_t unit) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    // The sampler goes to slot 0 whatever the unit, so textures bound to several units share the
    // sampler of the last one bound. Before a commit or after release both pointers are null,
    // which empties the slots.
    context->PSSetSamplers(0, 1, &sampler_);
    context->PSSetShaderResources(unit, 1, &view_);
    return 0;
}

bool UVQTexture::commit() { return commitTexture() == 0; }

std::int32_t UVQTexture::commitTexture() {
    if (!image && !video) return kNoSource;
    if (image && UploadsAsRGBA(image->format)) {
        // The conversion makes a new image and leaves the source as it is, so a caller's image
        // survives. If it fails, the source and its ownership are unchanged.
        std::unique_ptr<QXC::Image> copy = QXC::ImageOps::Convert(*image, QXC::FORMAT_RGBA8888);
        if (!copy) return kUnsupportedFormat;
        // The old image must go before the flag is set: the flag still tells who owns the old one,
        // and afterwards it marks the copy as owned. In the reverse order a caller's image would
        // be deleted.
        deleteOwnedImage();
        image = copy.release();
        releaseImageAfterCommit = true;
    }
    DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Video frames have no image to inspect and keep the R8G8B8A8_UNORM default.
    if (!video) {
        if (image->format == QXC::FORMAT_DXT1 || image->format == QXC::FORMAT_DXT1_A1) {
            format = DXGI_FORMAT_BC1_UNORM;
        } else if (image->format != QXC::FORMAT_RGBA8888) {
            return kUnsupportedFormat;
        }
    }

    D3D11_SAMPLER_DESC sampler{};
    sampler.Filter = SamplerFilter(minFilter, magFilter, mipmapMode);
    sampler.AddressU = AddressMode(wrapS);
    sampler.AddressV = AddressMode(wrapT);
    sampler.AddressW = AddressMode(wrapR);
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    // A zero here would pin sampling to the top level; FLT_MAX leaves the whole chain usable.
    sampler.MaxLOD = FLT_MAX;
    // A repeated commit would otherwise leak the earlier sampler, since the creation call
    // overwrites the pointer.
    ReleaseAndNull(sampler_);
    if (FAILED(device_->CreateSamplerState(&sampler, &sampler_))) {
        sampler_ = nullptr;
        ThrowUnexpectedError(kCommitSignature);
    }

    std::int32_t result = kUnsupportedKind;
    // The kind decides the shape of the Direct3D texture: IMAGE_CUBE becomes a volume texture,
    // while IMAGE_CUBE_FACES and IMAGE_ARRAY both become a 2D array.
    switch (kind) {
    case QXC::IMAGE_ROW: result = commit1D(format); break;
    case QXC::IMAGE_2D: result = commit2D(format); break;
    case QXC::IMAGE_CUBE: result = commit3D(format); break;
    case QXC::IMAGE_CUBE_FACES:
    case QXC::IMAGE_ARRAY: result = commitArray(format); break;
    case kKindVideo: result = commitVideo(format); break;
    default: break;
    }
    // Reached for error results too, so an owned image is gone even after kNoSource or
    // kUnsupportedKind from the switch. An exception skips this line and leaves the image to the
    // destructor.
    deleteOwnedImage();
    return result;
}

void UVQTexture::createView(const D3D11_SHADER_RESOURCE_VIEW_DESC* desc, const char* signature) {
    // The old view goes first because the creation call writes straight into the member. On
    // failure the member is null again, so a later release does not touch a stale pointer.
    ReleaseAndNull(view_);
    if (FAILED(device_->CreateShaderResourceView(texture_, desc, &view_))) {
        view_ = nullptr;
        ThrowUnexpectedError(signature);
    }
}

// A full chain would need data for every level; only the top level is supplied, so one level is
// made.
std::int32_t UVQTexture::commit1D(DXGI_FORMAT format) {
    // Tested before anything is released, so too little data leaves the earlier texture and view
    // in place.
    if (!HoldsFaces(*image, 1)) return kNoSource;
    D3D11_TEXTURE1D_DESC desc{image->width, 1, 1, format, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    D3D11_SUBRESOURCE_DATA data{image->data.get(), RowPitchOf(*image), 0};
    ID3D11Texture1D* texture = nullptr;
    releaseTexture();
    if (FAILED(device_->CreateTexture1D(&desc, &data, &texture))) ThrowUnexpectedError(kCommit1DSignature);
    texture_ = texture;
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1D;
    view.Texture1D.MipLevels = 1;
    createView(&view, kCommit1DSignature);
    return 0;
}

std::int32_t UVQTexture::commit2D(DXGI_FORMAT format) {
    ID3D11Texture2D* texture = nullptr;
    bool generateMips = false;
    if (QXC::ImageOps::IsUncompressed(image->format)) {
        if (!HoldsFaces(*image, 1)) return kNoSource;
        // A mipCount above zero means a single level here. Zero or less asks for a full chain,
        // requested from Direct3D as 0 levels and filled by GenerateMips, which needs both the
        // render-target flag and the misc flag.
        const bool oneLevel = mipCount > 0;
        D3D11_TEXTURE2D_DESC desc{image->width, image->height, oneLevel ? 1u : 0u, 1, format, {1, 0},
                                  D3D11_USAGE_DEFAULT,
                                  oneLevel ? UINT{D3D11_BIND_SHADER_RESOURCE}
                                           : UINT{D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET},
                                  0, oneLevel ? 0u : UINT{D3D11_RESOURCE_MISC_GENERATE_MIPS}};
        releaseTexture();
        // Created without initial data because Direct3D would want data for every level of the
        // chain, and the image supplies just the top one. UpdateSubresource fills that level
        // afterwards.
        if (FAILED(device_->CreateTexture2D(&desc, nullptr, &texture))) ThrowUnexpectedError(kCommit2DSignature);
        texture_ = texture;
        const D3D11_BOX box{0, 0, 0, image->width, image->height, 1};
        ORQ::GetD3DContext()->UpdateSubresource(texture, 0, &box, image->data.get(), RowPitchOf(*image), 0);
        generateMips = !oneLevel;
    } else {
        // Block-compressed data with its own chain: every level that the data holds, at most 16.
        D3D11_SUBRESOURCE_DATA levels[kMaxLevels]{};
        const unsigned wanted = std::min<unsigned>(image->mipCount + 1, kMaxLevels);
        unsigned count = 0;
        for (; count < wanted; ++count) {
            const QXC::MipLevel level = QXC::ImageOps::GetMipLevel(*image, count);
            if (!level.data) break;
            // Direct3D counts the pitch of block-compressed data per row of 4x4 blocks, hence the
            // factor of four on the pitch of one pixel row. A BC1 level 64 pixels wide has 16
            // blocks of 8 bytes, 128 bytes per block row, which is 4 * 32.
            const UINT rowPitch = static_cast<UINT>(4 * level.rowPitch);
            levels[count] = {level.data, rowPitch, rowPitch * image->height};
        }
        if (count == 0) return kNoSource;
        // Records the number of levels found, so the texture's own mipCount is above zero after a
        // compressed upload.
        mipCount = static_cast<std::int32_t>(count);
        // An immutable texture cannot be written later, so all its levels must be passed at
        // creation.
        D3D11_TEXTURE2D_DESC desc{image->width, image->height, count, 1, format, {1, 0}, D3D11_USAGE_IMMUTABLE,
                                  D3D11_BIND_SHADER_RESOURCE, 0, 0};
        releaseTexture();
        if (FAILED(device_->CreateTexture2D(&desc, levels, &texture))) ThrowUnexpectedError(kCommit2DSignature);
        texture_ = texture;
    }
    D3D11_TEXTURE2D_DESC created{};
    // Asks for the real level count, because a request for 0 levels is replaced by the length of
    // the full chain; a 64x64 image gets 7.
    texture->GetDesc(&created);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = created.Format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipLevels = created.MipLevels;
    createView(&view, kCommit2DSignature);
    // Comes last because it works through the view and derives the lower levels from the top one
    // uploaded above.
    if (generateMips) ORQ::GetD3DContext()->GenerateMips(view_);
    return 0;
}

// One level, for the reason given at commit1D.
std::int32_t UVQTexture::commit3D(DXGI_FORMAT format) {
    // Layers become depth slices, and an image with no layers counts as one slice.
    const UINT depth = std::max<std::uint32_t>(image->layers, 1);
    if (!HoldsFaces(*image, depth)) return kNoSource;
    D3D11_TEXTURE3D_DESC desc{image->width, image->height, depth, 1, format, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE, 0, 0};
    D3D11_SUBRESOURCE_DATA data{image->data.get(), RowPitchOf(*image), static_cast<UINT>(FaceSizeOf(*image))};
    ID3D11Texture3D* texture = nullptr;
    releaseTexture();
    if (FAILED(device_->CreateTexture3D(&desc, &data, &texture))) ThrowUnexpectedError(kCommit3DSignature);
    texture_ = texture;
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format ? format : desc.Format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
    view.Texture3D.MipLevels = 1;
    createView(&view, kCommit3DSignature);
    return 0;
}

std::int32_t UVQTexture::commitArray(DXGI_FORMAT format) {
    const UINT faces = std::max<std::uint32_t>(image->layers, 1);
    if (!HoldsFaces(*image, faces)) return kNoSource;
    const bool oneLevel = mipCount > 0;
    D3D11_TEXTURE2D_DESC desc{image->width, image->height, oneLevel ? 1u : 0u, faces, format, {1, 0},
                              D3D11_USAGE_DEFAULT,
                              oneLevel ? UINT{D3D11_BIND_SHADER_RESOURCE}
                                       : UINT{D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET},
                              0, oneLevel ? 0u : UINT{D3D11_RESOURCE_MISC_GENERATE_MIPS}};
    ID3D11Texture2D* texture = nullptr;
    releaseTexture();
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, &texture))) ThrowUnexpectedError(kCommitArraySignature);
    texture_ = texture;
    D3D11_TEXTURE2D_DESC created{};
    texture->GetDesc(&created);
    const std::uint64_t faceSize = FaceSizeOf(*image);
    const D3D11_BOX box{0, 0, 0, image->width, image->height, 1};
    for (UINT face = 0; face < faces; ++face) {
        // Subresources are numbered level by level within each face, so the top level of a face is
        // at face times the level count. With 7 levels, face 2 starts at subresource 14, while its
        // pixels start at 2 * faceSize in the image.
        ORQ::GetD3DContext()->UpdateSubresource(texture, face * created.MipLevels, &box,
                                                image->data.get() + face * faceSize, RowPitchOf(*image),
                                                static_cast<UINT>(faceSize));
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
    view.Texture2DArray.MostDetailedMip = 0;
    // The value -1 means all levels from MostDetailedMip down, which suits both the single level
    // and the full chain.
    view.Texture2DArray.MipLevels = static_cast<UINT>(-1);
    view.Texture2DArray.FirstArraySlice = 0;
    view.Texture2DArray.ArraySize = faces;
    createView(&view, kCommitArraySignature);
    if (!oneLevel) ORQ::GetD3DContext()->GenerateMips(view_);
    return 0;
}

std::int32_t UVQTexture::commitVideo(DXGI_FORMAT format) {
    // Dynamic usage with CPU write access is what lets setVideoTime map the texture. No frame is
    // written here, so the contents are undefined until setVideoTime delivers one.
    D3D11_TEXTURE2D_DESC desc{video->width, video->height, 1, 1, format, {1, 0}, D3D11_USAGE_DYNAMIC,
                              D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE, 0};
    ID3D11Texture2D* texture = nullptr;
    releaseTexture();
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, &texture))) ThrowUnexpectedError(kCommitVideoSignature);
    texture_ = texture;
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipLevels = 1;
    createView(&view, kCommitVideoSignature);
    return 0;
}

void UVQTexture::releaseTexture() {
    ReleaseAndNull(view_);
    ReleaseAndNull(texture_);
}

int UVQTexture::release() {
    releaseTexture();
    ReleaseAndNull(sampler_);
    return 0;
}

int UVQTexture::setVideoTime(float seconds) {
    // The video is advanced before the texture is tested, so time moves on even when nothing has
    // been committed.
    if (!UpdateVideo(seconds) || !texture_) return 0;
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Write-discard gives fresh memory without waiting for the GPU, and the old contents are lost,
    // so the whole frame has to be written.
    if (FAILED(context->Map(texture_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        ThrowUnexpectedError(kSetVideoTimeSignature);
    video->CopyFrame(static_cast<std::uint8_t*>(mapped.pData), mapped.RowPitch);
    context->Unmap(texture_, 0);
    return 0;
}

QXC::Texture* UVQTextureFactory::CreateTexture(QXC::Image* image, bool ownsImage) {
    // Nothing is uploaded yet: the texture stays empty until commit, and the caller receives the
    // new object.
    return new UVQTexture(image, ownsImage);
}

} // namespace UVQ
