// Allocation, copies, conversions, the flip and the mip-level lookup of QXC::Image.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dx11tests/etc1.h"
#include "dx11tests/image_ops.h"

namespace {

using namespace QXC;
using Bytes = std::vector<std::uint8_t>;

// Takes dataSize bytes from the start of the buffer, so the result covers every face and any mip
// levels behind each one, not just the visible pixels. The image must have data.
Bytes Pixels(const Image& image) {
    return Bytes(image.data.get(), image.data.get() + image.dataSize);
}

// A tightly packed image of kind `kind` with `faces` faces holding the bytes.
std::unique_ptr<Image> Packed(std::int32_t format, unsigned width, unsigned height, unsigned faces, const Bytes& bytes,
                              std::int32_t kind = IMAGE_2D) {
    // The sizes come from the bytes and not from the format, so a test can give an image too
    // little data on purpose. The block size and mip count keep their defaults, and tests that
    // need others set them afterwards.
    auto image = std::make_unique<Image>();
    image->format = format;
    image->kind = kind;
    image->width = width;
    image->height = height;
    image->layers = faces;
    image->dataSize = bytes.size();
    // The bytes are split evenly, so their number has to be a multiple of `faces`. Mip levels
    // count as part of a face: 32 bytes with 2 faces give a faceSize of 16.
    image->faceSize = bytes.size() / faces;
    // A true row pitch only for uncompressed images of one level. For block formats or mip chains
    // it is just the quotient.
    image->rowPitch = image->faceSize / height;
    image->data.reset(new std::uint8_t[bytes.size()]);
    std::memcpy(image->data.get(), bytes.data(), bytes.size());
    return image;
}

// One ETC1 block of a single colour: individual mode, index 0 of table 0 (+2).
Bytes SolidEtc1Block(std::uint8_t red4, std::uint8_t green4, std::uint8_t blue4) {
    // Individual mode stores two 4-bit colours per channel, one for each half of the block, so the
    // nibble is written twice. With the +2 a nibble of 15 decodes to 255 (257 clamped) and a
    // nibble of 0 to 2. The zero bytes select individual mode, table 0 and index 0 for all sixteen
    // pixels.
    return {static_cast<std::uint8_t>(red4 << 4 | red4), static_cast<std::uint8_t>(green4 << 4 | green4),
            static_cast<std::uint8_t>(blue4 << 4 | blue4), 0, 0, 0, 0, 0};
}

// Runs Allocate on an image with stale fields and checks that sizes and block width come from the
// new format alone. The pitch is rounded up to whole bytes: five ETC2_RGB pixels at 4 bits are 20
// bits, so 3 bytes. The face size is that pitch times the height in pixels, for block formats too:
// the 8 x 4 DXT1 case gives 16 * 4 = 64.
TEST(ImageOpsAllocate, SizesFollowTheFormat) {
    struct Case { unsigned width; unsigned height; std::int32_t format; std::uint64_t pitch; int block; };
    const Case cases[] = {
        {3, 2, FORMAT_RGB888, 9, 1},     {3, 2, FORMAT_DXT5, 12, 4},     {5, 1, FORMAT_ETC2_RGB, 3, 4},
        {8, 4, FORMAT_DXT1, 16, 4},      {3, 1, FORMAT_RGBA4444, 6, 1}, {2, 2, FORMAT_PVRTC2, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Image image;
        // What an earlier load left behind goes.
        image.mipCount = 4;
        image.layers = 6;
        image.kind = IMAGE_CUBE;
        ImageOps::Allocate(image, c.width, c.height, c.format);
        EXPECT_EQ(image.rowPitch, c.pitch);
        EXPECT_EQ(image.faceSize, c.pitch * c.height);
        // Equal to faceSize because Allocate goes back to a single face, whatever `layers` held
        // before.
        EXPECT_EQ(image.dataSize, c.pitch * c.height);
        EXPECT_NE(image.data, nullptr);
        EXPECT_EQ(image.kind, IMAGE_2D);
        EXPECT_EQ(image.layers, 1u);
        EXPECT_EQ(image.mipCount, 0u);
        EXPECT_EQ(image.blockWidth, c.block);
    }
}

TEST(ImageOpsCopy, CopiesTheDescriptionAndThePixelsOnlyWhenAsked) {
    auto source = Packed(FORMAT_RGB888, 2, 1, 1, {1, 2, 3, 4, 5, 6});
    source->name = "stone";
    source->fileName = "data/stone.png";
    source->mipCount = 1;
    for (bool copyData : {false, true}) {
        SCOPED_TRACE(copyData);
        std::unique_ptr<Image> copy = ImageOps::Copy(*source, copyData);
        EXPECT_EQ(copy->name, "stone");
        // The name is carried over but the file name is not, although the source has one.
        EXPECT_EQ(copy->fileName, "");
        EXPECT_EQ(copy->width, 2u);
        EXPECT_EQ(copy->rowPitch, 6u);
        // The sizes are copied even when the pixels are not, so a non-zero dataSize does not prove
        // that `data` is set.
        EXPECT_EQ(copy->dataSize, 6u);
        EXPECT_EQ(copy->mipCount, 1u);
        EXPECT_EQ(copy->format, FORMAT_RGB888);
        if (copyData) {
            ASSERT_NE(copy->data, nullptr);
            // The copy has its own buffer, so either image can be changed or destroyed without
            // touching the other.
            EXPECT_NE(copy->data.get(), source->data.get());
            EXPECT_EQ(Pixels(*copy), Pixels(*source));
        } else {
            EXPECT_EQ(copy->data, nullptr);
        }
    }
}

TEST(ImageOpsConvert, RgbGainsOpaqueAlphaOnEveryFace) {
    // Two faces, each one pixel wide and two rows high: 12 bytes are 2 faces * 2 rows * 3 bytes.
    // In the result a row grows to 4 bytes and a face to 8, and the second face starts at byte 8.
    auto source = Packed(FORMAT_RGB888, 1, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, IMAGE_ARRAY);
    std::unique_ptr<Image> rgba = ImageOps::Convert(*source, FORMAT_RGBA8888);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->format, FORMAT_RGBA8888);
    EXPECT_EQ(rgba->rowPitch, 4u);
    EXPECT_EQ(rgba->faceSize, 8u);
    EXPECT_EQ(rgba->kind, IMAGE_ARRAY);
    EXPECT_EQ(Pixels(*rgba), (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST(ImageOpsConvert, Etc1DecodesTheFirstLevelOfEachFace) {
    // Two 4 x 4 faces, each block followed by a mip level that must be skipped.
    Bytes bytes = SolidEtc1Block(15, 0, 0);
    // Filled with 0xff so that decoding it by mistake would give other colours than the two solid
    // blocks do.
    const Bytes level1(8, 0xff);
    bytes.insert(bytes.end(), level1.begin(), level1.end());
    const Bytes second = SolidEtc1Block(0, 0, 15);
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), level1.begin(), level1.end());
    // 32 bytes in two faces make a faceSize of 16, so the second face's block starts at byte 16. A
    // decoder that stepped by the 8 bytes it reads would land on the first face's mip level
    // instead.
    auto source = Packed(FORMAT_ETC1, 4, 4, 2, bytes, IMAGE_CUBE);
    source->mipCount = 1;
    source->blockWidth = 4;
    source->blockHeight = 4;

    struct Case { std::int32_t format; unsigned bytesPerPixel; Bytes firstPixel; Bytes lastPixel; };
    // Red is the top five bits, so full red is 31 << 11 = 0xf800. The 2 that the block leaves in
    // the other channels disappears when they are cut to 5 or 6 bits.
    const std::uint16_t red565 = 31 << 11;
    const std::uint16_t blue565 = 31;
    Bytes red565Bytes(2);
    Bytes blue565Bytes(2);
    // Copied as a 16-bit value, so the expected bytes follow the machine's own byte order.
    std::memcpy(red565Bytes.data(), &red565, 2);
    std::memcpy(blue565Bytes.data(), &blue565, 2);
    const Case cases[] = {
        {FORMAT_RGB888, 3, {255, 2, 2}, {2, 2, 255}},
        {FORMAT_RGBA8888, 4, {255, 2, 2, 255}, {2, 2, 255, 255}},
        {FORMAT_RGB565, 2, red565Bytes, blue565Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::unique_ptr<Image> decoded = ImageOps::Convert(*source, c.format);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->format, c.format);
        // Only the first level is decoded, so the result must not claim the source's mip level.
        // The sizes below agree: 4 pixels a row, 16 a face, 32 for both faces, with nothing in
        // between.
        EXPECT_EQ(decoded->mipCount, 0u);
        EXPECT_EQ(decoded->rowPitch, 4u * c.bytesPerPixel);
        EXPECT_EQ(decoded->faceSize, 16u * c.bytesPerPixel);
        EXPECT_EQ(decoded->dataSize, 32u * c.bytesPerPixel);
        EXPECT_EQ(decoded->blockWidth, 1);
        const Bytes pixels = Pixels(*decoded);
        // The first pixel belongs to the red face and the last one to the blue face, so the two
        // together show that both faces were decoded and in order.
        EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + c.bytesPerPixel), c.firstPixel);
        EXPECT_EQ(Bytes(pixels.end() - c.bytesPerPixel, pixels.end()), c.lastPixel);
    }
}

TEST(ImageOpsConvert, OtherPairsAndShortDataGiveNothing) {
    // Convert takes fewer pairs than ConvertFormat: RGBA8888 to RGB888 gives null here, while the
    // table for ConvertFormat below has it as a working case.
    auto rgba = Packed(FORMAT_RGBA8888, 1, 1, 1, {1, 2, 3, 4});
    EXPECT_EQ(ImageOps::Convert(*rgba, FORMAT_RGB888), nullptr);
    auto rgb = Packed(FORMAT_RGB888, 1, 1, 1, {1, 2, 3});
    EXPECT_EQ(ImageOps::Convert(*rgb, FORMAT_RGB565), nullptr);
    // 8 x 4 needs two blocks.
    auto etc1 = Packed(FORMAT_ETC1, 8, 4, 1, SolidEtc1Block(1, 1, 1));
    // The image holds one 8-byte block where 16 bytes are needed, and the answer is null, not a
    // partly decoded image.
    EXPECT_EQ(ImageOps::Convert(*etc1, FORMAT_RGB888), nullptr);
    // Format and size are valid for a conversion to RGBA8888, so the absent pixel data is what
    // makes this one fail.
    Image empty;
    empty.format = FORMAT_RGB888;
    empty.width = 1;
    empty.height = 1;
    EXPECT_EQ(ImageOps::Convert(empty, FORMAT_RGBA8888), nullptr);
}

TEST(ImageOpsExpand, IntensityFillsTheThreeColours) {
    auto grey = Packed(FORMAT_I8, 2, 1, 1, {7, 200});
    Image rgba;
    // Writes into the caller's image and reports success as a bool, unlike Convert, which returns
    // a new image or null.
    ASSERT_TRUE(ImageOps::ExpandToRGBA(*grey, rgba));
    EXPECT_EQ(rgba.width, 2u);
    EXPECT_EQ(rgba.format, FORMAT_RGBA8888);
    EXPECT_EQ(Pixels(rgba), (Bytes{7, 7, 7, 255, 200, 200, 200, 255}));
    auto alphaOnly = Packed(FORMAT_A8, 1, 1, 1, {9});
    EXPECT_FALSE(ImageOps::ExpandToRGBA(*alphaOnly, rgba));
    // The refused image is one pixel wide, so a width of 2 shows that the output still describes
    // the earlier successful result.
    EXPECT_EQ(rgba.width, 2u);
}

// Each case is a single row converted in place. The intensity values agree with the usual
// luminance weights, rounded to nearest: pure red gives 0.299 * 255 = 76.2, so 76, and a green of
// 100 gives 58.7, so 59. Alpha has no part in it: white with alpha 0 still becomes 255.
TEST(ImageOpsConvertFormat, PixelsPassThroughReadAndWrite) {
    struct Case { const char* name; std::int32_t from; Bytes in; std::int32_t to; Bytes out; };
    // The packed 16-bit formats are read with the high byte first: 0xf8 0x1f is 0xf81f, red 31,
    // green 0, blue 31. When 4444 is read, the high nibble of a byte is doubled and the low one
    // only shifted up, so 0x1e gives 0x11 and 0xe0. Writing 4444 keeps the top four bits of each
    // channel, so 0x5b becomes 5.
    const Case cases[] = {
        {"RGBA to luminance", FORMAT_RGBA8888, {255, 0, 0, 255, 255, 255, 255, 0}, FORMAT_I8, {76, 255}},
        {"RGBA to RGB", FORMAT_RGBA8888, {1, 2, 3, 4}, FORMAT_RGB888, {1, 2, 3}},
        {"BGR to RGB", FORMAT_BGR888, {1, 2, 3}, FORMAT_RGB888, {3, 2, 1}},
        {"RGB to BGR", FORMAT_RGB888, {1, 2, 3}, FORMAT_BGR888, {3, 2, 1}},
        {"4444 nibbles", FORMAT_RGBA4444, {0x1e, 0xa5}, FORMAT_RGBA8888, {0x11, 0xe0, 0xaa, 0x50}},
        {"RGBA to 4444", FORMAT_RGBA8888, {0x1f, 0xe0, 0xaa, 0x5b}, FORMAT_RGBA4444, {0x1e, 0xa5}},
        {"intensity alpha", FORMAT_IA88, {9, 99}, FORMAT_RGBA8888, {9, 9, 9, 99}},
        {"alpha", FORMAT_A8, {42}, FORMAT_RGBA8888, {0, 0, 0, 42}},
        {"RGBA to IA", FORMAT_RGBA8888, {0, 100, 0, 7}, FORMAT_IA88, {59, 7}},
        {"RGBA to A", FORMAT_RGBA8888, {1, 2, 3, 4}, FORMAT_A8, {4}},
        {"565", FORMAT_RGB565, {0xf8, 0x1f}, FORMAT_RGB888, {255, 0, 255}},
        {"5551", FORMAT_RGBA5551, {0x07, 0xc1}, FORMAT_RGBA8888, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The width follows from the input length. All source formats here use whole bytes per
        // pixel, so dividing the bits by 8 loses nothing: 8 bytes of RGBA8888 are 8 / (32 / 8) = 2
        // pixels.
        const unsigned width = static_cast<unsigned>(c.in.size() / (GetBitsPerPixel(static_cast<unsigned>(c.from)) / 8));
        auto image = Packed(c.from, width, 1, 1, c.in);
        ASSERT_TRUE(ImageOps::ConvertFormat(*image, c.to));
        EXPECT_EQ(image->format, c.to);
        EXPECT_EQ(Pixels(*image), c.out);
        // With one row and one face, pitch, face size and total size are the same number.
        EXPECT_EQ(image->rowPitch, c.out.size());
        EXPECT_EQ(image->faceSize, c.out.size());
    }
}

TEST(ImageOpsConvertFormat, EveryFaceIsConverted) {
    auto image = Packed(FORMAT_RGBA8888, 1, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, IMAGE_CUBE);
    ASSERT_TRUE(ImageOps::ConvertFormat(*image, FORMAT_RGB888));
    // The alpha bytes 4 and 8 are dropped and the second face moves up to byte 3, so the faces
    // stay packed without a gap.
    EXPECT_EQ(Pixels(*image), (Bytes{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(image->faceSize, 3u);
    EXPECT_EQ(image->dataSize, 6u);
}

// A refused conversion must be decided before anything is written, because the image is converted
// in place and the caller goes on using it.
TEST(ImageOpsConvertFormat, RefusedConversionsLeaveTheImageAlone) {
    struct Case { const char* name; std::int32_t from; std::int32_t to; };
    const Case cases[] = {
        {"to RGB565", FORMAT_RGBA8888, FORMAT_RGB565},
        {"to RGBA5551", FORMAT_RGBA8888, FORMAT_RGBA5551},
        {"to a block format", FORMAT_RGBA8888, FORMAT_DXT1},
        {"from a block format", FORMAT_ETC1, FORMAT_RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Packed(c.from, 2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
        // Kept to show that the buffer itself is the same one and not a new buffer with equal
        // contents.
        const std::uint8_t* before = image->data.get();
        EXPECT_FALSE(ImageOps::ConvertFormat(*image, c.to));
        EXPECT_EQ(image->format, c.from);
        EXPECT_EQ(image->data.get(), before);
        EXPECT_EQ(image->dataSize, 8u);
    }
    auto same = Packed(FORMAT_RGB565, 1, 1, 1, {1, 2});
    // RGB565 is refused as a target above, but asking for the format the image already has
    // succeeds.
    EXPECT_TRUE(ImageOps::ConvertFormat(*same, FORMAT_RGB565));
    auto shortData = Packed(FORMAT_RGBA8888, 1, 1, 1, {1, 2, 3, 4});
    shortData->width = 2;
    // Two RGBA pixels need 8 bytes and the image holds 4, so the conversion must fail instead of
    // reading past the end.
    EXPECT_FALSE(ImageOps::ConvertFormat(*shortData, FORMAT_RGB888));
}

TEST(ImageOpsFlip, RowsOfEveryFaceSwap) {
    // Two faces of three rows of one RGB pixel each.
    auto image = Packed(FORMAT_RGB888, 1, 3, 2, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}, IMAGE_ARRAY);
    // Rows are swapped within a face and never between faces. With three rows the middle one stays
    // in place.
    ASSERT_TRUE(ImageOps::FlipVertical(*image));
    EXPECT_EQ(Pixels(*image), (Bytes{3, 3, 3, 2, 2, 2, 1, 1, 1, 6, 6, 6, 5, 5, 5, 4, 4, 4}));

    for (std::int32_t kind : {IMAGE_CUBE_FACES, IMAGE_ROW}) {
        auto other = Packed(FORMAT_RGB888, 1, 2, 1, {1, 1, 1, 2, 2, 2}, kind);
        EXPECT_FALSE(ImageOps::FlipVertical(*other)) << kind;
        EXPECT_EQ(Pixels(*other), (Bytes{1, 1, 1, 2, 2, 2}));
    }
    // A row of blocks holds four rows of pixels, so swapping byte rows could not flip a compressed
    // image.
    auto compressed = Packed(FORMAT_DXT1, 4, 4, 1, Bytes(8, 1));
    EXPECT_FALSE(ImageOps::FlipVertical(*compressed));
    // Refused although its pixels are three bytes like those of the RGB888 image above, so callers
    // must check the result for uncompressed images as well.
    auto bgr = Packed(FORMAT_BGR888, 1, 2, 1, {1, 1, 1, 2, 2, 2});
    EXPECT_FALSE(ImageOps::FlipVertical(*bgr));
}

TEST(ImageOpsFormats, UncompressedCodes) {
    for (std::int32_t format : {2, 4, 5, 7, 8, 9, 10, 33, 34, 35, 128, 137}) {
        EXPECT_TRUE(ImageOps::IsUncompressed(format)) << format;
    }
    // Several of these lie directly beside accepted codes, such as 3, 6, 11, 127 and 138, so a
    // plain range test from the lowest to the highest code would not pass.
    for (std::int32_t format : {0, 3, 6, 11, 14, 16, 20, 25, 127, 138}) {
        EXPECT_FALSE(ImageOps::IsUncompressed(format)) << format;
    }
}

TEST(ImageOpsMipLevels, LevelsFollowEachOtherAtBlockSize) {
    // DXT1 8 x 8 with three smaller levels: 32, 8, 8, 8 bytes (levels below 4 x 4 take a block).
    auto image = Packed(FORMAT_DXT1, 8, 8, 1, Bytes(56, 0));
    image->blockWidth = 4;
    image->blockHeight = 4;
    image->mipCount = 3;
    struct Case { unsigned level; std::uint64_t offset; std::uint64_t size; unsigned width; std::uint64_t pitch; };
    // Each offset is the sum of the sizes before it: 32, 32 + 8 = 40, 40 + 8 = 48. Level 0 is four
    // blocks of 8 bytes. The pitch is for one row of pixels at 4 bits each, with the width raised
    // to at least one block: 8 pixels give 4 bytes, while 4, 2 and 1 pixels all give 2.
    const Case cases[] = {{0, 0, 32, 8, 4}, {1, 32, 8, 4, 2}, {2, 40, 8, 2, 2}, {3, 48, 8, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const MipLevel level = ImageOps::GetMipLevel(*image, c.level);
        EXPECT_EQ(level.data, image->data.get() + c.offset);
        EXPECT_EQ(level.size, c.size);
        EXPECT_EQ(level.width, c.width);
        EXPECT_EQ(level.height, c.width);
        EXPECT_EQ(level.rowPitch, c.pitch);
    }
    // With mipCount 3 the valid levels are 0 to 3, as the base level is not counted.
    EXPECT_EQ(ImageOps::GetMipLevel(*image, 4).size, 0u);

    // Levels the data does not hold have no address.
    image->dataSize = 47;
    // Level 1 ends at byte 40 and still fits in 47 bytes. Level 2 covers bytes 40 to 47 and would
    // need 48, so it loses its address but keeps its size. Callers have to test the address, not
    // the size.
    EXPECT_NE(ImageOps::GetMipLevel(*image, 1).data, nullptr);
    EXPECT_EQ(ImageOps::GetMipLevel(*image, 2).data, nullptr);
    EXPECT_EQ(ImageOps::GetMipLevel(*image, 2).size, 8u);
}

TEST(ImageOpsMipLevels, OneLevelImagesGiveTheirData) {
    auto image = Packed(FORMAT_RGBA8888, 3, 2, 1, Bytes(24, 0));
    const MipLevel level = ImageOps::GetMipLevel(*image, 0);
    EXPECT_EQ(level.data, image->data.get());
    EXPECT_EQ(level.size, 24u);
    EXPECT_EQ(level.rowPitch, 12u);
    // Without mip levels only level 0 exists.
    EXPECT_EQ(ImageOps::GetMipLevel(*image, 1).data, nullptr);
    image->data.reset();
    // The sizes are still set here, so a missing buffer has to be noticed by itself.
    EXPECT_EQ(ImageOps::GetMipLevel(*image, 0).data, nullptr);
}

} // namespace
