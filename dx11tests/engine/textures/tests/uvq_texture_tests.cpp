// The Direct3D 11 texture on the reference device: the formats and kinds commit turns images into,
// the sampler of the filter and wrap values, binding, ownership of the image, and the failures.

#include <d3d11.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "dx11tests/image_ops.h"
#include "dx11tests/theora_video.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/image.h"
#include "texture_fixture.h"

namespace {

// An image of width x height (x faces) in the format, every byte numbered.
std::unique_ptr<QXC::Image> MakeImage(unsigned width, unsigned height, std::int32_t format, std::int32_t kind = QXC::IMAGE_2D,
                                      unsigned faces = 1) {
    // Allocate works out the size of one face, and the buffer is then replaced by one that holds
    // all faces in a row. Byte i is i * 7 + 1 modulo 256, which repeats after 256 bytes, so faces
    // of 64 bytes differ: face 0 starts with 1 and face 2, at offset 128, with 129.
    auto image = std::make_unique<QXC::Image>();
    QXC::ImageOps::Allocate(*image, width, height, format);
    const std::uint64_t faceSize = image->faceSize;
    image->dataSize = faceSize * faces;
    image->data = std::make_unique<std::uint8_t[]>(image->dataSize);
    for (std::uint64_t i = 0; i < image->dataSize; ++i) image->data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    image->kind = kind;
    image->layers = faces;
    image->name = "picture";
    return image;
}

// The cast is unchecked, so the caller must name the interface that matches the resource: a 3D
// texture has to be read with the 3D pair of types.
template <class Desc, class Texture>
Desc DescOf(ID3D11Resource* resource) {
    Desc desc{};
    static_cast<Texture*>(resource)->GetDesc(&desc);
    return desc;
}
D3D11_TEXTURE2D_DESC Desc2D(ID3D11Resource* resource) { return DescOf<D3D11_TEXTURE2D_DESC, ID3D11Texture2D>(resource); }

D3D11_SHADER_RESOURCE_VIEW_DESC ViewDesc(ID3D11ShaderResourceView* view) {
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    view->GetDesc(&desc);
    return desc;
}
D3D11_SAMPLER_DESC SamplerDesc(ID3D11SamplerState* sampler) {
    D3D11_SAMPLER_DESC desc{};
    sampler->GetDesc(&desc);
    return desc;
}

using UVQTextureTest = TextureFixture;

TEST_F(UVQTextureTest, OwnedRGB888IsUploadedThroughAnRGBACopyThatIsDeletedAfterwards) {
    std::unique_ptr<QXC::Image> image = MakeImage(4, 2, QXC::FORMAT_RGB888);
    // The expected pixels are made before the image is handed over, because the texture deletes an
    // owned image during the commit.
    const std::unique_ptr<QXC::Image> expected = QXC::ImageOps::Convert(*image, QXC::FORMAT_RGBA8888);
    UVQ::UVQTexture texture(image.release(), true);
    texture.mipCount = 1;  // one level, so the bytes are those of the upload
    ASSERT_EQ(texture.commitTexture(), 0);
    EXPECT_EQ(texture.image, nullptr);

    const D3D11_TEXTURE2D_DESC desc = Desc2D(texture.GetResource());
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.MipLevels, 1u);
    // With a single level nothing is generated, so the render target flag that a generated chain
    // needs is absent.
    EXPECT_EQ(desc.BindFlags, UINT{D3D11_BIND_SHADER_RESOURCE});
    const std::vector<BYTE> bytes = host_.bytes(texture.GetResource());
    ASSERT_EQ(bytes.size(), expected->dataSize);
    EXPECT_EQ(std::memcmp(bytes.data(), expected->data.get(), bytes.size()), 0);
    EXPECT_EQ(ViewDesc(texture.GetView()).ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
}

TEST_F(UVQTextureTest, ImageOfTheCallerIsKept) {
    std::unique_ptr<QXC::Image> image = MakeImage(4, 4, QXC::FORMAT_RGBA8888);
    // The false leaves ownership with the test. The image is declared before the texture and so
    // outlives it, which a borrowed pointer requires.
    UVQ::UVQTexture texture(image.get(), false);
    ASSERT_TRUE(texture.commit());
    EXPECT_EQ(texture.image, image.get());
    ASSERT_NE(image->data, nullptr);
}

TEST_F(UVQTextureTest, UnusableSourcesCreateNothing) {
    // Each block below destroys its texture at its closing brace, so the same sum at the end shows
    // that no refused commit left a sampler or a texture behind.
    const UINT before = live("SamplerState") + live("Texture2D");
    {
        // A format that is neither converted nor uploaded.
        UVQ::UVQTexture texture(MakeImage(4, 4, QXC::FORMAT_DXT2).release(), true);
        EXPECT_EQ(texture.commitTexture(), UVQ::UVQTexture::kUnsupportedFormat);
        // Not even a sampler remains after an unsupported format, so a caller may not count on
        // GetSampler after a failed commit. The bool form, commit, reports the same refusal as
        // false.
        EXPECT_EQ(texture.GetSampler(), nullptr);
        EXPECT_EQ(texture.GetResource(), nullptr);
        EXPECT_FALSE(texture.commit());
    }
    {
        // ASTC 8x8 cannot be converted here.
        UVQ::UVQTexture texture(MakeImage(8, 8, QXC::FORMAT_ASTC_8x8).release(), true);
        EXPECT_EQ(texture.commitTexture(), UVQ::UVQTexture::kUnsupportedFormat);
    }
    {
        std::unique_ptr<QXC::Image> image = MakeImage(4, 4, QXC::FORMAT_RGBA8888);
        UVQ::UVQTexture texture(image.get(), false);
        // Taken away after construction, so the commit itself has to notice that there is neither
        // an image nor a video.
        texture.image = nullptr;
        EXPECT_EQ(texture.commitTexture(), UVQ::UVQTexture::kNoSource);
    }
    {
        // Pixel data shorter than the picture is not read past its end.
        std::unique_ptr<QXC::Image> image = MakeImage(4, 4, QXC::FORMAT_RGBA8888);
        // A 4 x 4 picture of 4 bytes per pixel needs 64 bytes. The stated size counts, not the
        // real length of the buffer, and 20 is too short.
        image->dataSize = 20;
        UVQ::UVQTexture texture(image.get(), false);
        EXPECT_EQ(texture.commitTexture(), UVQ::UVQTexture::kNoSource);
        EXPECT_EQ(texture.GetResource(), nullptr);
    }
    {
        UVQ::UVQTexture texture(MakeImage(4, 4, QXC::FORMAT_RGBA8888, QXC::IMAGE_CUBE_ARRAY, 6).release(), true);
        EXPECT_EQ(texture.kind, QXC::MediaTexture::kKindCubeArray);
        EXPECT_EQ(texture.commitTexture(), UVQ::UVQTexture::kUnsupportedKind);
        // An owned image is given up even though the kind was refused, so this commit cannot be
        // tried again with the same source.
        EXPECT_EQ(texture.image, nullptr);
    }
    EXPECT_EQ(live("SamplerState") + live("Texture2D"), before);
}

TEST_F(UVQTextureTest, SamplerFollowsTheFilterAndWrapValues) {
    struct Case {
        int min, mag, mip;
        D3D11_FILTER filter;
    };
    // The rows cover the eight combinations of 1 for point and 2 for linear, then the exceptions.
    // Switched-off mipmaps give a point mip filter, and a min of 0 or a mag of 5 turns the whole
    // filter to point, not just the part with the unknown value.
    const Case cases[] = {
        {1, 1, 1, D3D11_FILTER_MIN_MAG_MIP_POINT},
        {1, 1, 2, D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR},
        {1, 2, 1, D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT},
        {1, 2, 2, D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR},
        {2, 1, 1, D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT},
        {2, 1, 2, D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
        {2, 2, 1, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
        {2, 2, 2, D3D11_FILTER_MIN_MAG_MIP_LINEAR},
        {2, 2, QXC::Texture::kMipmapOff, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
        {0, 2, 2, D3D11_FILTER_MIN_MAG_MIP_POINT},
        {2, 5, 2, D3D11_FILTER_MIN_MAG_MIP_POINT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UVQ::SamplerFilter(c.min, c.mag, c.mip), c.filter) << c.min << " " << c.mag << " " << c.mip;
    EXPECT_EQ(UVQ::AddressMode(QXC::Texture::kWrapRepeat), D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(UVQ::AddressMode(QXC::Texture::kWrapClamp), D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(UVQ::AddressMode(3), D3D11_TEXTURE_ADDRESS_MIRROR);
    // An unknown wrap value falls back to clamp.
    EXPECT_EQ(UVQ::AddressMode(0), D3D11_TEXTURE_ADDRESS_CLAMP);

    // The created sampler: the base's values, then repeat on one axis and mirror on another.
    std::unique_ptr<QXC::Image> image = MakeImage(4, 4, QXC::FORMAT_RGBA8888);
    UVQ::UVQTexture texture(image.get(), false);
    // S, T and R become the U, V and W address modes. T is left alone, so V shows the default of
    // the base, which is clamp.
    texture.wrapS = QXC::Texture::kWrapRepeat;
    texture.wrapR = 3;
    ASSERT_EQ(texture.commitTexture(), 0);
    const D3D11_SAMPLER_DESC sampler = SamplerDesc(texture.GetSampler());
    EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(sampler.AddressV, D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(sampler.AddressW, D3D11_TEXTURE_ADDRESS_MIRROR);
    EXPECT_EQ(sampler.ComparisonFunc, D3D11_COMPARISON_NEVER);
    EXPECT_EQ(sampler.MaxAnisotropy, 0u);
    EXPECT_EQ(sampler.MinLOD, 0.0f);
    // The upper limit is left open, so the sampler itself does not hold back any level of the
    // chain.
    EXPECT_EQ(sampler.MaxLOD, FLT_MAX);
}

TEST_F(UVQTextureTest, UncompressedImagesGetAGeneratedChainUnlessOneLevelIsAsked) {
    std::unique_ptr<QXC::Image> image = MakeImage(16, 8, QXC::FORMAT_RGBA8888);
    UVQ::UVQTexture chained(image.get(), false);
    ASSERT_EQ(chained.commitTexture(), 0);
    const D3D11_TEXTURE2D_DESC full = Desc2D(chained.GetResource());
    // The chain runs down to one pixel: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1 make five levels.
    EXPECT_EQ(full.MipLevels, 5u);
    // Generating levels on the device requires both bind flags together with the misc flag checked
    // next, so the three have to change together.
    EXPECT_EQ(full.BindFlags, UINT{D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET});
    EXPECT_EQ(full.MiscFlags, UINT{D3D11_RESOURCE_MISC_GENERATE_MIPS});
    EXPECT_EQ(ViewDesc(chained.GetView()).Texture2D.MipLevels, 5u);
    // The last level was generated from the upload: not left at zero.
    const std::vector<BYTE> last = host_.inspection()->ResourceBytes(chained.GetResource(), 4);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_NE(last[3], 0);

    UVQ::UVQTexture single(image.get(), false);
    // A count of 3 gives one level just as 1 does: the number is not used as a length for the
    // generated chain. The full chain above came from leaving mipCount at its default.
    single.mipCount = 3;
    ASSERT_EQ(single.commitTexture(), 0);
    const D3D11_TEXTURE2D_DESC one = Desc2D(single.GetResource());
    EXPECT_EQ(one.MipLevels, 1u);
    EXPECT_EQ(one.MiscFlags, 0u);
}

TEST_F(UVQTextureTest, BlockCompressedImagesKeepTheirOwnLevels) {
    // 8 x 8 DXT1 with two extra levels: 32 + 8 + 8 bytes.
    auto image = std::make_unique<QXC::Image>();
    // Allocate sizes the picture without the extra levels, so the count, both sizes and the buffer
    // are then replaced to cover all three.
    QXC::ImageOps::Allocate(*image, 8, 8, QXC::FORMAT_DXT1);
    image->mipCount = 2;
    image->dataSize = 48;
    image->faceSize = 48;
    image->data = std::make_unique<std::uint8_t[]>(48);
    for (int i = 0; i < 48; ++i) image->data[i] = static_cast<std::uint8_t>(i);
    UVQ::UVQTexture texture(image.get(), false);
    ASSERT_EQ(texture.commitTexture(), 0);
    const D3D11_TEXTURE2D_DESC desc = Desc2D(texture.GetResource());
    EXPECT_EQ(desc.Format, DXGI_FORMAT_BC1_UNORM);
    EXPECT_EQ(desc.MipLevels, 3u);
    // The levels come from the image and are supplied at creation, so the texture never has to be
    // written again and can be immutable.
    EXPECT_EQ(desc.Usage, D3D11_USAGE_IMMUTABLE);
    // The two counts differ by one: the image counts the levels after the base, 2 here, while the
    // texture holds the full number after the commit.
    EXPECT_EQ(texture.mipCount, 3);
    const std::vector<BYTE> level1 = host_.inspection()->ResourceBytes(texture.GetResource(), 1);
    ASSERT_EQ(level1.size(), 8u);
    // Each byte holds its own offset, and level 1 follows the 32 bytes of the base, so its first
    // byte must be 32.
    EXPECT_EQ(level1[0], 32);
}

TEST_F(UVQTextureTest, KindsChooseTheTextureShape) {
    {
        std::unique_ptr<QXC::Image> row = MakeImage(8, 1, QXC::FORMAT_RGBA8888, QXC::IMAGE_ROW);
        UVQ::UVQTexture texture(row.get(), false);
        ASSERT_EQ(texture.commitTexture(), 0);
        D3D11_RESOURCE_DIMENSION dimension{};
        texture.GetResource()->GetType(&dimension);
        EXPECT_EQ(dimension, D3D11_RESOURCE_DIMENSION_TEXTURE1D);
        EXPECT_EQ(ViewDesc(texture.GetView()).ViewDimension, D3D11_SRV_DIMENSION_TEXTURE1D);
        EXPECT_EQ(host_.bytes(texture.GetResource())[5], row->data[5]);
    }
    {
        std::unique_ptr<QXC::Image> cube = MakeImage(4, 4, QXC::FORMAT_RGBA8888, QXC::IMAGE_CUBE, 6);
        UVQ::UVQTexture texture(cube.get(), false);
        ASSERT_EQ(texture.commitTexture(), 0);
        // A cube image becomes a 3D texture with its six faces as depth slices, not a Direct3D
        // cube map, so a shader has to sample it as a volume.
        const auto desc = DescOf<D3D11_TEXTURE3D_DESC, ID3D11Texture3D>(texture.GetResource());
        EXPECT_EQ(desc.Depth, 6u);
        EXPECT_EQ(ViewDesc(texture.GetView()).ViewDimension, D3D11_SRV_DIMENSION_TEXTURE3D);
        const std::vector<BYTE> bytes = host_.bytes(texture.GetResource());
        ASSERT_EQ(bytes.size(), cube->dataSize);
        // All depth slices of a 3D texture share one subresource, so a single comparison covers
        // the six faces and their order.
        EXPECT_EQ(std::memcmp(bytes.data(), cube->data.get(), bytes.size()), 0);
    }
    for (std::int32_t kind : {QXC::IMAGE_CUBE_FACES, QXC::IMAGE_ARRAY}) {
        std::unique_ptr<QXC::Image> array = MakeImage(4, 4, QXC::FORMAT_RGBA8888, kind, 3);
        UVQ::UVQTexture texture(array.get(), false);
        // The subresource index is level + slice x level count. With one level it equals the
        // slice, so index 2 below is the third slice; with three levels that slice would start at
        // index 6.
        texture.mipCount = 1;
        ASSERT_EQ(texture.commitTexture(), 0);
        const D3D11_TEXTURE2D_DESC desc = Desc2D(texture.GetResource());
        EXPECT_EQ(desc.ArraySize, 3u);
        const D3D11_SHADER_RESOURCE_VIEW_DESC view = ViewDesc(texture.GetView());
        EXPECT_EQ(view.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
        EXPECT_EQ(view.Texture2DArray.ArraySize, 3u);
        const std::vector<BYTE> slice2 = host_.inspection()->ResourceBytes(texture.GetResource(), 2);
        ASSERT_EQ(slice2.size(), array->faceSize);
        // The third slice must match the source from byte 2 x 64 = 128 onwards.
        EXPECT_EQ(std::memcmp(slice2.data(), array->data.get() + 2 * array->faceSize, slice2.size()), 0);
    }
}

TEST_F(UVQTextureTest, BindUsesSamplerSlotZeroAndTheGivenUnit) {
    std::unique_ptr<QXC::Image> image = MakeImage(4, 4, QXC::FORMAT_RGBA8888);
    UVQ::UVQTexture texture(image.get(), false);
    ASSERT_EQ(texture.commitTexture(), 0);
    // The unit chooses the slot of the shader resource alone. The sampler goes to slot 0 whatever
    // the unit, so binding a second texture replaces the sampler of the first.
    EXPECT_EQ(texture.bind(5u), 0);
    ID3D11SamplerState* sampler = nullptr;
    host_.immediate()->PSGetSamplers(0, 1, &sampler);
    ID3D11ShaderResourceView* view = nullptr;
    host_.immediate()->PSGetShaderResources(5, 1, &view);
    // Null is ruled out before the comparison, since an empty slot and a missing sampler would
    // otherwise count as equal.
    EXPECT_NE(sampler, nullptr);
    EXPECT_EQ(sampler, texture.GetSampler());
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(view, texture.GetView());
    // The PSGet calls add references, which are given back before the texture releases its own.
    if (sampler) sampler->Release();
    if (view) view->Release();

    EXPECT_EQ(texture.release(), 0);
    EXPECT_EQ(texture.GetView(), nullptr);
    EXPECT_EQ(texture.GetResource(), nullptr);
    EXPECT_EQ(texture.GetSampler(), nullptr);
}

TEST_F(UVQTextureTest, VideoTextureIsADynamicTextureOfTheVideoSize) {
    QXC::TheoraVideo video("missing.ogv");
    // No file is opened here, so the size is set by hand. It is what the commit takes the
    // texture's dimensions from.
    video.width = 8;
    video.height = 4;
    UVQ::UVQTexture texture(&video);
    ASSERT_EQ(texture.commitTexture(), 0);
    const D3D11_TEXTURE2D_DESC desc = Desc2D(texture.GetResource());
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // Dynamic usage with CPU write access lets frames be written into the same texture through a
    // map, without creating a new one for each frame.
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(desc.CPUAccessFlags, UINT{D3D11_CPU_ACCESS_WRITE});
    // No frame decoded: nothing written.
    EXPECT_EQ(texture.setVideoTime(1.0f), 0);

    // A video that could not be opened has no size: the texture cannot be made.
    QXC::TheoraVideo missing("missing.ogv");
    UVQ::UVQTexture empty(&missing);
    try {
        empty.commitTexture();
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Unexpected error code at: long __cdecl UVQ::UVQTexture::commitVideo(enum DXGI_FORMAT)");
    }
}

TEST_F(UVQTextureTest, RefusedCreationsThrowTheKindsSignature) {
    struct Case {
        std::int32_t kind;
        unsigned width, height;
        const char* text;
    };
    // Each width is beyond the Direct3D 11 limit for its shape: 16384 for 1D and 2D textures,
    // including arrays, and 2048 for 3D, which is why 4096 is enough for the cube row.
    const Case cases[] = {
        {QXC::IMAGE_ROW, 32768, 1, "Unexpected error code at: long __cdecl UVQ::UVQTexture::commit1D(enum DXGI_FORMAT)"},
        {QXC::IMAGE_2D, 32768, 1, "Unexpected error code at: long __cdecl UVQ::UVQTexture::commit2D(enum DXGI_FORMAT)"},
        {QXC::IMAGE_CUBE, 4096, 1, "Unexpected error code at: long __cdecl UVQ::UVQTexture::commit3D(enum DXGI_FORMAT)"},
        {QXC::IMAGE_ARRAY, 32768, 1,
         "Unexpected error code at: long __cdecl UVQ::UVQTexture::commitArray(enum DXGI_FORMAT)"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QXC::Image> image = MakeImage(c.width, c.height, QXC::FORMAT_RGBA8888, c.kind, 1);
        UVQ::UVQTexture texture(image.get(), false);
        texture.mipCount = 1;
        try {
            texture.commitTexture();
            // Unlike FAIL, this does not return, so one kind that fails to throw does not keep the
            // remaining ones from being checked.
            ADD_FAILURE() << "no exception for kind " << c.kind;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
        // The exception leaves no half-made resource in the texture, which can be destroyed
        // normally at the end of the pass.
        EXPECT_EQ(texture.GetResource(), nullptr);
    }
}

TEST_F(UVQTextureTest, FactoryTexturesOwnTheirImageOnlyWithTheFlag) {
    UVQ::UVQTextureFactory factory;
    // The raw pointer passes from the image's unique_ptr to the texture, and the texture returned
    // by the factory is itself owned by the caller.
    std::unique_ptr<QXC::Texture> owned(factory.CreateTexture(MakeImage(4, 4, QXC::FORMAT_RGBA8888).release(), true));
    ASSERT_NE(dynamic_cast<UVQ::UVQTexture*>(owned.get()), nullptr);
    EXPECT_TRUE(owned->releaseImageAfterCommit);
    EXPECT_EQ(owned->width, 4);
    // Declared before the texture that borrows it, so it is destroyed after that texture and by
    // the test alone.
    std::unique_ptr<QXC::Image> kept = MakeImage(4, 4, QXC::FORMAT_RGBA8888);
    std::unique_ptr<QXC::Texture> borrowed(factory.CreateTexture(kept.get(), false));
    EXPECT_FALSE(borrowed->releaseImageAfterCommit);
    // The owned image, never committed, is deleted with its texture (the leak checker watches).
}

} // namespace
