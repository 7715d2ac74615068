/*
 * Checks how Image turns a name into a file and joins numbered files into cubes and arrays. The
 * fixture writes tiny images filled with one byte value, so a single byte of the result tells
 * which file landed where. Numbered sequences are first counted and then loaded, and they keep the
 * faces that came before a disagreement or an interrupt. Cubes with hexadecimal face numbers and
 * cube arrays instead fail as a whole and leave no data. Messages are checked through the
 * recording platform object of the environment.
 */
#include <vector>

#include "image_test_env.h"
#include "qxc/image.h"

namespace {

using QXC::Image;
using namespace QXC::Testing;

// Loading by name and joining numbered files, over PNG, TGA and PVR fixtures.
class QxcImageLoad : public ImageTest {
protected:
    // A width x 1 RGBA PNG whose pixels all hold the value.
    void WritePng(const std::string& relative, std::uint32_t width, std::uint8_t value) const {
        PngFixture png;
        png.width = width;
        png.height = 1;
        png.colour = PngColour::RGBA;
        // One row of four bytes per pixel; a width of 2 gives the 8-byte faces that later offsets
        // rely on.
        png.rows.assign(width * 4u, value);
        Write(relative, MakePng(png));
    }
    void WriteTga(const std::string& relative, std::int16_t width, std::uint8_t value) const {
        TgaFixture tga;
        tga.bits = 32;
        tga.width = width;
        // The pixels cover one row, and the height is left as the fixture sets it.
        tga.pixels.assign(static_cast<std::size_t>(width) * 4, value);
        Write(relative, MakeTga(tga));
    }
    // A 4 x 4 DXT1 PVR holding dataSize bytes of the value.
    void WritePvr(const std::string& relative, std::uint32_t dataSize, std::uint8_t value, std::uint32_t mips = 0) const {
        LegacyPvrFixture pvr;
        pvr.width = 4;
        pvr.height = 4;
        pvr.flags = 32 | (mips > 0 ? 0x100 : 0);
        pvr.mipCount = mips;
        pvr.bitsPerPixel = 4;
        // The size is a parameter of its own, not derived from 4 x 4, so that a test can write a
        // payload longer than its neighbours' under the same dimensions.
        pvr.dataSize = dataSize;
        pvr.payload = std::string(dataSize, static_cast<char>(value));
        Write(relative, MakeLegacyPvr(pvr));
    }
    static std::vector<std::uint8_t> Data(const Image& image) {
        return std::vector<std::uint8_t>(image.data.get(), image.data.get() + image.dataSize);
    }
};

TEST_F(QxcImageLoad, PreferenceOrderAndNameFields) {
    WritePng("textures/wall.png", 2, 1);
    WritePvr("textures/wall.pvr", 8, 2);
    Image image;
    ASSERT_TRUE(image.Load("textures/wall.png"));
    // The .pvr wins over the .png that was asked for. fileName tells what was opened, while name
    // keeps the request.
    EXPECT_EQ(image.fileName, "textures/wall.pvr");
    EXPECT_EQ(image.name, "textures/wall.png");
    EXPECT_EQ(image.format, QXC::FORMAT_DXT1);
    EXPECT_EQ(image.kind, QXC::IMAGE_2D);
    EXPECT_EQ(image.layers, 1u);
    EXPECT_EQ(image.blockWidth, 4);
    EXPECT_EQ(image.blockHeight, 4);

    // The extension the caller wrote only marks where the extension starts.
    WriteTga("stone.tga", 2, 3);
    WritePng("stone.png", 2, 4);
    ASSERT_TRUE(image.Load("stone.jpeg"));
    EXPECT_EQ(image.fileName, "stone.tga");
    EXPECT_EQ(image.format, QXC::FORMAT_RGBA8888);
    // The same object held a DXT1 image before, so this also shows that the block size of 4 does
    // not survive a new load.
    EXPECT_EQ(image.blockWidth, 1);
}

TEST_F(QxcImageLoad, NamesThatLoadNothing) {
    WritePng("wall.png", 2, 1);
    Write("broken.png", "not a png");
    Image image;
    EXPECT_FALSE(image.Load(""));
    // Without an extension nothing is found, although wall.png exists; the name is stored all the
    // same.
    EXPECT_FALSE(image.Load("wall"));
    EXPECT_EQ(image.name, "wall");
    EXPECT_FALSE(image.Load("missing.png"));
    EXPECT_EQ(image.data, nullptr);
    ASSERT_TRUE(image.Load("wall.png"));
    // A file that exists but cannot be read leaves no data behind.
    EXPECT_FALSE(image.Load("broken.png"));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.fileName, "broken.png");
}

TEST_F(QxcImageLoad, ExistsTriesFourExtensions) {
    Write("a.raw", "x");
    Write("b.hdr", "x");
    Write("c.astc", "x");
    EXPECT_FALSE(Image::Exists("a.png"));
    // Load does open .hdr files, so a false answer here does not mean that Load would fail.
    EXPECT_FALSE(Image::Exists("b.png"));
    EXPECT_TRUE(Image::Exists("c.bmp"));
    EXPECT_FALSE(Image::Exists("c"));
}

TEST_F(QxcImageLoad, CubesFromNumberedFiles) {
    for (int face = 1; face <= 6; ++face) {
        WritePng("sky_000" + std::to_string(face) + ".png", 2, static_cast<std::uint8_t>(face));
    }
    // One face is a TGA among PNGs. They can be joined because both readers deliver the same 8-bit
    // RGBA format.
    WritePng("four_0001.png", 2, 1);
    WritePng("four_0002.png", 2, 2);
    WriteTga("four_0003.tga", 2, 3);
    WritePng("four_0004.png", 2, 4);

    Image sky;
    ASSERT_EQ(sky.LoadCube("sky"), 6);
    EXPECT_EQ(sky.kind, QXC::IMAGE_CUBE);
    EXPECT_EQ(sky.layers, 6u);
    EXPECT_EQ(sky.name, "sky");
    EXPECT_EQ(sky.faceSize, 8u);
    EXPECT_EQ(sky.dataSize, 48u);
    // Six faces of 8 bytes: offset 0 lies in the first face and 47 is the last byte of the sixth.
    EXPECT_EQ(sky.data[0], 1);
    EXPECT_EQ(sky.data[47], 6);

    Image four;
    ASSERT_EQ(four.LoadArray("four"), 4);
    EXPECT_EQ(four.kind, QXC::IMAGE_ARRAY);
    // Offset 16 starts the third layer, the one from the TGA file.
    EXPECT_EQ(four.data[2 * 8], 3);

    Image none;
    EXPECT_EQ(none.LoadCube("cloud"), 0);
    EXPECT_EQ(none.data, nullptr);
}

TEST_F(QxcImageLoad, CubeFacesByNumberNeedAllSix) {
    const char* faces[] = {"8515", "8516", "8517", "8518", "8519", "851a"};
    for (int i = 0; i < 6; ++i) {
        if (i == 2) {
            WriteTga(std::string("env_") + faces[i] + ".tga", 2, 9);
        } else {
            WritePng(std::string("env_") + faces[i] + ".png", 2, 9);
        }
        // Skipping index 4 leaves out face 8519, so four faces are found before the gap.
        if (i != 4) {
            WritePng(std::string("gap_") + faces[i] + ".png", 2, 9);
        }
    }
    Image env;
    EXPECT_TRUE(env.LoadCubeBMP("env"));
    EXPECT_EQ(env.kind, QXC::IMAGE_CUBE_FACES);
    EXPECT_EQ(env.layers, 6u);

    Image gap;
    EXPECT_FALSE(gap.LoadCubeBMP("gap"));
    EXPECT_EQ(gap.data, nullptr);
    EXPECT_EQ(gap.width, 0u);
    // The message carries the .bmp name that was asked for, even though the neighbouring files are
    // .png and .tga.
    EXPECT_TRUE(Os().Logged("ERROR: file not found=gap_8519.bmp"));
}

TEST_F(QxcImageLoad, CubeArraysNeedWholeCubes) {
    const auto face = [](int cube, int index) {
        // The cube number has three decimal digits and the face number is lower-case hexadecimal,
        // so face(1, 5) is arr001_851a.png.
        char name[32];
        std::snprintf(name, sizeof(name), "arr%03d_%x.png", cube, 0x8515 + index);
        return std::string(name);
    };
    // One cube and five faces of the next.
    for (int i = 0; i < 11; ++i) {
        WritePng(face(i / 6, i % 6), 2, 5);
    }
    Image image;
    // Unlike LoadCube, which stores its base name, LoadCubeArray leaves the name alone; the check
    // after the successful load depends on this value.
    image.name = "kept";
    EXPECT_EQ(image.LoadCubeArray("arr"), 0);
    EXPECT_TRUE(Os().Logged("ERROR: Can not load arr as cube map array! It has invalid number of faces: 11"));

    WritePng(face(1, 5), 2, 5);
    ASSERT_EQ(image.LoadCubeArray("arr"), 12);
    EXPECT_EQ(image.kind, QXC::IMAGE_CUBE_ARRAY);
    EXPECT_EQ(image.layers, 12u);
    EXPECT_EQ(image.name, "kept");

    // A face that does not load fails the whole array.
    Write(face(1, 2), "broken");
    // All 12 files still exist, so the count passes and the failure comes from decoding the ninth.
    // The eight faces before it are dropped too.
    EXPECT_EQ(image.LoadCubeArray("arr"), 0);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0u);
}

TEST_F(QxcImageLoad, AFaceThatDisagreesEndsTheSequence) {
    WritePng("sky_0001.png", 2, 1);
    WritePng("sky_0002.png", 2, 2);
    WritePng("sky_0003.png", 3, 3);
    WritePng("sky_0004.png", 2, 4);
    Image image;
    // The fourth file would match again, but loading ends at the first face that differs and does
    // not skip over it.
    EXPECT_EQ(image.LoadCube("sky"), 2);
    EXPECT_EQ(image.layers, 2u);
    EXPECT_EQ(Data(image), std::vector<std::uint8_t>({1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
    // Both numbers are formats, and they are equal here because only the width differs, 3 against
    // 2.
    EXPECT_TRUE(Os().Logged(
        "ERROR: faces of a cube map contain images of different size or format( 7 vs. 7): sky_0003.png"));

    // Same format, size, pitch and mip count but a longer payload.
    WritePvr("dxt_0001.pvr", 8, 1, 1);
    WritePvr("dxt_0002.pvr", 8, 2, 1);
    WritePvr("dxt_0003.pvr", 16, 3, 1);
    Image dxt;
    EXPECT_EQ(dxt.LoadArray("dxt"), 2);
    // Two faces of 8 bytes; the third, with 16, is not added.
    EXPECT_EQ(dxt.dataSize, 16u);
    EXPECT_EQ(dxt.blockWidth, 4);
    EXPECT_EQ(dxt.blockHeight, 4);
    EXPECT_TRUE(Os().Logged("( 20 vs. 20): dxt_0003.png"));
}

TEST_F(QxcImageLoad, JoinedFacesKeepTheSrgbFlagOfTheFirst) {
    Pvr3Fixture pvr;
    pvr.pixelFormat = 7;
    pvr.colourSpace = 1;
    pvr.width = 4;
    pvr.height = 4;
    pvr.payload = std::string(8, '\3');
    for (int face = 1; face <= 6; ++face) {
        Write("srgb_000" + std::to_string(face) + ".pvr", MakePvr3(pvr));
    }
    Image image;
    ASSERT_EQ(image.LoadCube("srgb"), 6);
    // Colour space and block size come from the single files and have to reach the joined image as
    // well.
    EXPECT_TRUE(image.srgb);
    EXPECT_EQ(image.blockWidth, 4);
}

TEST_F(QxcImageLoad, InterruptEndsCountingAndLoading) {
    for (int face = 1; face <= 6; ++face) {
        WritePng("sky_000" + std::to_string(face) + ".png", 2, static_cast<std::uint8_t>(face));
    }
    // Polls 1 and 2 find two files, poll 3 interrupts the counting; the sticky flag then stops
    // the loading before its first face.
    Os().InterruptFromPoll(3);
    Image counting;
    EXPECT_EQ(counting.LoadCube("sky"), 0);
    // Three polls of the counting plus the one before the first face, which already sees the
    // interrupt.
    EXPECT_EQ(Os().PollCount(), 4);

    // Counting takes seven polls; two faces load before the tenth.
    Os().ResetPolls();
    Os().InterruptFromPoll(10);
    Image loading;
    // Polls 8 and 9 let faces 1 and 2 through and poll 10 stops the third. An interrupted load
    // returns what it has, not 0.
    EXPECT_EQ(loading.LoadCube("sky"), 2);
    EXPECT_EQ(loading.layers, 2u);
}

TEST_F(QxcImageLoad, LongNamesAreComposedWhole) {
    std::string base;
    for (int part = 0; part < 5; ++part) {
        // Five directories of 241 characters and "sky" make 1208. Each part stays below the 255
        // bytes that common file systems allow for one name.
        base += std::string(240, static_cast<char>('a' + part)) + "/";
    }
    base += "sky";
    ASSERT_GT(base.size(), 1024u);
    WritePng(base + "_0001.png", 2, 1);
    WritePng(base + "_0002.png", 2, 2);
    Image image;
    EXPECT_EQ(image.LoadCube(base), 2);
}

TEST_F(QxcImageLoad, WithoutAPlatformObjectNothingIsLogged) {
    // The calls below meet a broken file, a face of another width and missing faces with no object
    // to log to. Their results must be the same as with one, and Os() is not used after this
    // point.
    QXC::OS::Release(&QXC::g_os);
    Write("broken.tga", "short");
    WritePng("sky_0001.png", 2, 1);
    WritePng("sky_0002.png", 3, 1);
    Image image;
    EXPECT_FALSE(image.Load("broken.png"));
    EXPECT_EQ(image.LoadCube("sky"), 1);
    EXPECT_FALSE(image.LoadCubeBMP("sky"));
    EXPECT_EQ(image.LoadCubeArray("sky"), 0);
}

TEST_F(QxcImageLoad, SequenceWithAnEmptyBaseChangesNothing) {
    WritePng("x.png", 2, 1);
    Image image;
    ASSERT_TRUE(image.Load("x.png"));
    // An empty base is turned down before the image is touched, whereas a failed Load clears the
    // old data.
    EXPECT_EQ(image.LoadSequence("", "%s_%04d.png", 1, 6), 0);
    EXPECT_NE(image.data, nullptr);
    EXPECT_EQ(image.name, "x.png");
}

} // namespace
