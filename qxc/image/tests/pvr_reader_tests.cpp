/*
 * Checks how Image turns PVR files, legacy and version 3, into a format number, sizes, pitches and
 * a pixel buffer. A test fills a fixture, builds the file bytes from it, stores them with Write
 * and loads them by the same name; a refused file must leave its name in the Os() log. LoadPVR
 * takes both layouts, while LoadPVR3 is called directly where just version 3 matters. Some tests
 * preset a field or reuse an Image, because what a load leaves alone is part of the tested
 * behaviour.
 */
#include <cstring>

#include "image_test_env.h"
#include "qxc/image.h"

namespace {

using QXC::Image;
using namespace QXC::Testing;

using QxcPvrReader = ImageTest;

// The low byte of the flags picks the format, and 0x8000 moves DXT1 from 20 to 21. DXT1 and DXT5
// pitches count blocks, so 16 pixels of DXT1 are 4 blocks of 8 bytes, 32. The other cases follow
// width * bits / 8, as in 16 * 2 / 8 = 4 for PVRTC2, the unknown type included.
TEST_F(QxcPvrReader, LegacyPixelTypesMapToFormatsAndPitches) {
    struct Case { const char* name; std::uint32_t flags; std::uint32_t bits; int format; std::uint64_t pitch; };
    const Case cases[] = {
        {"DXT1 with alpha", 32 | 0x8000, 4, 21, 32},
        {"DXT1", 32, 4, 20, 32},
        {"I8", 22, 8, 33, 16},
        {"ETC1", 54, 4, 16, 8},
        {"unknown type", 3, 16, 0, 32},
        {"RGB565", 19, 16, 8, 32},
        {"RGBA8888", 18, 32, 7, 64},
        {"DXT5", 36, 8, 25, 64},
        {"PVRTC2", 24, 2, 26, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyPvrFixture pvr;
        pvr.width = 16;
        pvr.height = 4;
        pvr.flags = c.flags;
        pvr.bitsPerPixel = c.bits;
        pvr.dataSize = 32;
        pvr.payload = std::string(32, '\x5a');
        Write("t.pvr", MakeLegacyPvr(pvr));
        Image image;
        ASSERT_TRUE(image.LoadPVR("t.pvr"));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.height, 4u);
        EXPECT_EQ(image.rowPitch, c.pitch);
        // The pitch is multiplied by the height in pixels even for block formats: DXT1 gives 32 *
        // 4 = 128, while dataSize stays at the 32 bytes the header declares.
        EXPECT_EQ(image.faceSize, c.pitch * 4);
        EXPECT_EQ(image.dataSize, 32u);
        EXPECT_EQ(image.data[31], 0x5a);
    }
}

TEST_F(QxcPvrReader, LegacyMipCountOnlyWithItsFlag) {
    LegacyPvrFixture pvr;
    pvr.width = 8;
    pvr.height = 8;
    pvr.mipCount = 3;
    pvr.flags = 36;
    pvr.bitsPerPixel = 8;
    pvr.dataSize = 64;
    pvr.payload = std::string(pvr.dataSize, '\1');
    Write("flag.pvr", MakeLegacyPvr(pvr));
    pvr.flags |= 0x100;
    Write("mips.pvr", MakeLegacyPvr(pvr));
    Image image;
    // Neither header holds a 7, so the first load shows that the field is left alone while 0x100
    // is not set.
    image.mipCount = 7;
    ASSERT_TRUE(image.LoadPVR("flag.pvr"));
    EXPECT_EQ(image.mipCount, 7u);
    ASSERT_TRUE(image.LoadPVR("mips.pvr"));
    EXPECT_EQ(image.mipCount, 3u);
}

TEST_F(QxcPvrReader, LegacyShortPayloadIsZeroFilledToThePromise) {
    LegacyPvrFixture pvr;
    pvr.width = 4;
    pvr.height = 4;
    pvr.flags = 18;
    pvr.bitsPerPixel = 32;
    pvr.dataSize = 64;
    pvr.payload = std::string(10, '\x7f');
    Write("short.pvr", MakeLegacyPvr(pvr));
    Image image;
    ASSERT_TRUE(image.LoadPVR("short.pvr"));
    ASSERT_EQ(image.dataSize, 64u);
    EXPECT_EQ(image.data[9], 0x7f);
    // The file supplies bytes 0 to 9; the other 54 of the declared 4 * 4 * 4 = 64 must be zero,
    // not uninitialised memory.
    for (int i = 10; i < 64; ++i) {
        EXPECT_EQ(image.data[i], 0) << i;
    }
}

// The declared size may not exceed what dimensions, format and levels can hold. 4 x 4 RGBA8888
// holds 64 bytes, so 65 fails; 8 x 8 DXT1 with one extra level holds 32 + 8, so 41 fails. The
// 65536 x 65536 image would hold 16 GiB, so its 1 GiB + 1 bytes fit and it is the buffer limit
// that refuses them.
TEST_F(QxcPvrReader, LegacyDeclarationsBeyondTheImageAreRefused) {
    struct Case { const char* name; std::uint32_t width, height, flags, bits, mips, dataSize; };
    const Case cases[] = {
        {"data size beyond 4x4 RGBA8888", 4, 4, 18, 32, 0, 65},
        {"unknown type without bits per pixel", 4, 4, 3, 0, 0, 1},
        {"data size beyond the mip chain", 8, 8, 0x100 | 32, 4, 1, 32 + 8 + 1},
        {"4 GiB promise on a tiny image", 1, 1, 18, 32, 0, 0xffffffffu},
        {"zero width", 0, 4, 18, 32, 0, 0},
        {"zero height", 4, 0, 18, 32, 0, 0},
        {"pixel buffer above 1 GiB", 65536, 65536, 18, 32, 0, 0x40000001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyPvrFixture pvr;
        pvr.width = c.width;
        pvr.height = c.height;
        pvr.flags = c.flags;
        pvr.bitsPerPixel = c.bits;
        pvr.mipCount = c.mips;
        pvr.dataSize = c.dataSize;
        Write("bad.pvr", MakeLegacyPvr(pvr));
        // The cases share one file name, so an earlier case's message would otherwise satisfy the
        // log check.
        Os().ClearLines();
        Image image;
        EXPECT_FALSE(image.LoadPVR("bad.pvr"));
        EXPECT_EQ(image.data, nullptr);
        EXPECT_TRUE(Os().Logged("bad.pvr"));
    }
    // The promise of a full chain is accepted, and so is one surface per cube face.
    LegacyPvrFixture cube;
    cube.width = 4;
    cube.height = 4;
    cube.flags = 18;
    cube.bitsPerPixel = 32;
    cube.surfaces = 6;
    cube.dataSize = 6 * 64;
    Write("cube.pvr", MakeLegacyPvr(cube));
    Image faces;
    EXPECT_TRUE(faces.LoadPVR("cube.pvr"));
    EXPECT_EQ(faces.dataSize, 384u);
    LegacyPvrFixture chain;
    chain.width = 8;
    chain.height = 8;
    chain.flags = 0x100 | 32;
    chain.bitsPerPixel = 4;
    chain.mipCount = 3;
    // mipCount counts the levels below the top one. 8 x 8 takes four 8-byte blocks, and 4 x 4, 2 x
    // 2 and 1 x 1 each still take a whole block: 56 bytes.
    chain.dataSize = 32 + 8 + 8 + 8;
    Write("chain.pvr", MakeLegacyPvr(chain));
    Image image;
    EXPECT_TRUE(image.LoadPVR("chain.pvr"));
}

TEST_F(QxcPvrReader, ShortHeaderIsRefused) {
    // One byte less than the 52-byte header.
    Write("cut.pvr", MakeLegacyPvr({}).substr(0, 51));
    Image image;
    EXPECT_FALSE(image.LoadPVR("cut.pvr"));
    EXPECT_TRUE(Os().Logged("cut.pvr"));
}

TEST_F(QxcPvrReader, Version3AstcLevelsAndColourSpace) {
    Pvr3Fixture pvr;
    pvr.pixelFormat = 34;
    pvr.colourSpace = 1;
    pvr.width = 64;
    pvr.height = 32;
    pvr.mipLevels = 10;
    pvr.payload = std::string(200, '\x11');
    Write("v3.pvr", MakePvr3(pvr));
    Image image;
    // The legacy reader hands a file without its tag to the version 3 reader.
    ASSERT_TRUE(image.LoadPVR("v3.pvr"));
    EXPECT_EQ(image.format, 14);
    // The header's count includes the top level and mipCount does not, so 10 becomes 9.
    EXPECT_EQ(image.mipCount, 9u);
    EXPECT_EQ(image.rowPitch, 0u);
    EXPECT_EQ(image.faceSize, 0u);
    EXPECT_TRUE(image.srgb);
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 32u);
    EXPECT_EQ(image.dataSize, 200u);
}

TEST_F(QxcPvrReader, Version3DataFollowsTheMetadata) {
    Pvr3Fixture pvr;
    pvr.pixelFormat = 7;
    pvr.width = 8;
    pvr.height = 8;
    pvr.metadata = std::string(24, '\xee');
    pvr.payload = "0123456789abcdefghijklmnopqrstuv";
    const std::string bytes = MakePvr3(pvr);
    // Pixel data starts at 52 header bytes + 24 metadata bytes = 76. Checking the built bytes
    // first tells a fixture mistake from a reader mistake.
    ASSERT_EQ(bytes.substr(76), pvr.payload);
    Write("meta.pvr", bytes);
    Image image;
    ASSERT_TRUE(image.LoadPVR3("meta.pvr"));
    EXPECT_EQ(image.dataSize, bytes.size() - 76);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data.get()), image.dataSize), pvr.payload);
    EXPECT_EQ(image.format, 20);
    EXPECT_EQ(image.rowPitch, 16u);
    EXPECT_FALSE(image.srgb);
}

// ETC1 is counted in blocks here, unlike in the legacy reader: 8 pixels are 2 blocks of 8 bytes,
// 16. Two ids can share a format, as 27 and 0xff0000 both give 11. The ASTC formats and RGBA8888
// report pitch 0, and so faceSize 0.
TEST_F(QxcPvrReader, Version3FormatsAndPitches) {
    struct Case { std::uint64_t pixelFormat; int format; std::uint64_t pitch; };
    const Case cases[] = {
        {6, 16, 16}, {11, 25, 32}, {19, 15, 32}, {22, 17, 16}, {23, 19, 32}, {24, 18, 32},
        {27, 11, 0}, {29, 12, 0}, {31, 13, 0}, {0xff0000, 11, 0}, {0xff0002, 12, 0}, {0xff0009, 14, 0},
        {5, 0, 0}, {0x0808080861626772ull, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelFormat);
        Pvr3Fixture pvr;
        pvr.pixelFormat = c.pixelFormat;
        pvr.width = 8;
        pvr.height = 2;
        pvr.payload = std::string(16, '\0');
        Write("f.pvr", MakePvr3(pvr));
        Image image;
        ASSERT_TRUE(image.LoadPVR3("f.pvr"));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.rowPitch, c.pitch);
        EXPECT_EQ(image.faceSize, c.pitch * 2);
    }
    // Another channel layout keeps the format the image had.
    Pvr3Fixture other;
    other.pixelFormat = 0x0008080800626772ull;
    Write("other.pvr", MakePvr3(other));
    Image image;
    image.format = 9;
    ASSERT_TRUE(image.LoadPVR3("other.pvr"));
    EXPECT_EQ(image.format, 9);
}

TEST_F(QxcPvrReader, Version3RefusesWhatTheFileCannotHold) {
    Pvr3Fixture metadataPastTheEnd;
    metadataPastTheEnd.metadata = std::string(8, 'm');
    std::string cut = MakePvr3(metadataPastTheEnd);
    // Keeps the 52-byte header and 4 of the 8 declared metadata bytes.
    cut.resize(56);
    Pvr3Fixture zeroWidth;
    zeroWidth.width = 0;
    std::string wrongVersion = MakePvr3({});
    // The fourth byte of the tag carries the version, so this tag differs from a readable one in
    // that byte alone.
    wrongVersion[3] = 4;
    const std::string files[] = {cut, MakePvr3(zeroWidth), wrongVersion};
    for (const std::string& bytes : files) {
        Write("bad3.pvr", bytes);
        Os().ClearLines();
        Image image;
        EXPECT_FALSE(image.LoadPVR3("bad3.pvr"));
        EXPECT_EQ(image.data, nullptr);
        EXPECT_TRUE(Os().Logged("bad3.pvr"));
    }
}

TEST_F(QxcPvrReader, Version3LevelCountZeroMeansTheTopLevel) {
    Pvr3Fixture pvr;
    pvr.pixelFormat = 7;
    // Taking one from an unsigned 0 would wrap to 0xffffffff, so zero needs its own handling.
    pvr.mipLevels = 0;
    Write("zero.pvr", MakePvr3(pvr));
    Image image;
    ASSERT_TRUE(image.LoadPVR3("zero.pvr"));
    EXPECT_EQ(image.mipCount, 0u);
}

} // namespace
