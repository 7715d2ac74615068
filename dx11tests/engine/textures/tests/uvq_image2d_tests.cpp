// The self-uploading 2D image: what commit uploads for each format and what it keeps afterwards.

#include <cstring>
#include <memory>
#include <stdexcept>

#include "dx11tests/uvq_image2d.h"
#include "texture_fixture.h"

namespace {

// Byte i holds i + 1, so an expected value gives away its offset in the source: 41 is the byte at
// offset 40. The size is taken as given and must suit the format, dimensions and levels.
void Fill(UVQ::Image2D& image, std::int32_t format, unsigned width, unsigned height, std::uint64_t size,
          std::uint32_t extraLevels = 0) {
    image.format = format;
    image.width = width;
    image.height = height;
    image.extraLevels = extraLevels;
    image.formatRow = QXC::FindImageFormatInfo(format);
    image.dataSize = size;
    image.data = std::make_unique<std::uint8_t[]>(size);
    for (std::uint64_t i = 0; i < size; ++i) image.data[i] = static_cast<std::uint8_t>(i + 1);
}

using UVQImage2DTest = TextureFixture;

TEST_F(UVQImage2DTest, RGB888IsExpandedAndThePixelsAreFreed) {
    const UINT texturesBefore = live("Texture2D");
    UVQ::Image2D image;
    Fill(image, QXC::FORMAT_RGB888, 2, 2, 12);
    image.commit(false, false);
    ASSERT_NE(image.GetView(), nullptr);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.dataSize, 0u);
    const D3D11_TEXTURE2D_DESC desc = descOf(image.GetView());
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(desc.MipLevels, 1u);
    const std::vector<BYTE> bytes = bytesOf(image.GetView());
    ASSERT_EQ(bytes.size(), 16u);
    // The 12 source bytes are 2 x 2 pixels of three bytes. Each gains an alpha of 255, giving 16.
    const BYTE expected[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 16), 0);
    // The view keeps the texture alive on its own.
    EXPECT_EQ(live("Texture2D"), texturesBefore + 1);
}

TEST_F(UVQImage2DTest, DXT1KeepsItsLevels) {
    UVQ::Image2D image;
    // Level sizes are 32, 8 and 8 bytes, as a 4 x 4 block takes 8 and smaller levels still fill
    // one block. The 2 extra levels do not count the base, hence 3 in all.
    Fill(image, QXC::FORMAT_DXT1, 8, 8, 48, 2);
    EXPECT_EQ(image.GetLevelCount(), 3u);
    image.commit(false, false);
    ASSERT_NE(image.GetView(), nullptr);
    const D3D11_TEXTURE2D_DESC desc = descOf(image.GetView());
    EXPECT_EQ(desc.Format, DXGI_FORMAT_BC1_UNORM);
    EXPECT_EQ(desc.MipLevels, 3u);
    ID3D11Resource* resource = nullptr;
    image.GetView()->GetResource(&resource);
    // Level 2 starts at 32 + 8 = 40, where Fill wrote 41.
    EXPECT_EQ(host_.inspection()->ResourceBytes(resource, 2)[0], 41);
    resource->Release();
}

TEST_F(UVQImage2DTest, NothingIsUploadedWithoutPixelsOrSize) {
    UVQ::Image2D empty;
    empty.commit(false, false);
    EXPECT_EQ(empty.GetView(), nullptr);
    EXPECT_EQ(empty.GetLevelCount(), 0u);

    UVQ::Image2D flat;
    Fill(flat, QXC::FORMAT_RGBA8888, 0, 4, 16);
    flat.commit(false, false);
    EXPECT_EQ(flat.GetView(), nullptr);
    // Pixels are freed after an upload; with a width of zero there was none, so they stay.
    EXPECT_NE(flat.data, nullptr);
}

TEST_F(UVQImage2DTest, RefusedTextureThrows) {
    UVQ::Image2D image;
    // The width exceeds the Direct3D 11 limit of 16384, while the pixel data is complete, so the
    // refusal comes from the device.
    Fill(image, QXC::FORMAT_RGBA8888, 32768, 1, 32768 * 4);
    try {
        image.commit(false, false);
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Unexpected error code at: void __cdecl UVQ::Image2D::commit(bool,bool)");
    }
}

} // namespace
