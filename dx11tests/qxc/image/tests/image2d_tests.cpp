// Image2D: the choice of file by name, the legacy and version 3 PVR readers, ASTC and PNG, and
// what the engine does with a loaded image (ETC1 decoding, RGBA expansion, levels, release).

#include <gtest/gtest.h>

#include <vector>

#include "dx11tests/image2d.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/recording_os.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;
using Bytes = std::vector<std::uint8_t>;

// Takes all `dataSize` bytes, lower levels included, so comparing the result checks the length as
// well. The image must hold data.
Bytes Pixels(const Image2D& image) {
    return Bytes(image.data.get(), image.data.get() + image.dataSize);
}

// Declares exactly the payload's length, so header and file agree; a test that needs them to
// differ fills LegacyPvrFixture itself. A payload given as a literal ends at its first zero byte
// unless its length is passed.
std::string LegacyPvr(std::uint32_t flags, std::uint32_t width, std::uint32_t height, const std::string& payload,
                      std::uint32_t mipCount = 0) {
    LegacyPvrFixture pvr;
    pvr.width = width;
    pvr.height = height;
    pvr.flags = flags;
    pvr.mipCount = mipCount;
    pvr.dataSize = static_cast<std::uint32_t>(payload.size());
    pvr.payload = payload;
    return MakeLegacyPvr(pvr);
}

// Sets only the row bytes, one RGB pixel, and leaves the rest of the fixture at its defaults.
std::string Png(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    PngFixture png;
    png.rows = {red, green, blue};
    return MakePng(png);
}

// GoogleTest builds a new fixture object for each test, so files, image and recorded log lines do
// not carry over. The recording OS is installed before the body runs and released through `g_os`
// afterwards, so `os_` is meant for use within the test body.
class Image2DTest : public ::testing::Test {
protected:
    void SetUp() override { os_ = RecordingOS::Install(); }
    void TearDown() override { OS::Release(&g_os); }

    DataFolder folder_;
    Image2D image_;
    RecordingOS* os_ = nullptr;
};

// Files are added from the weakest candidate to the strongest and none is removed, so each load
// shows the newcomer winning over those already there. The extension asked for plays no part:
// a.tga finds a.png, and `fileName` keeps the requested name.
TEST_F(Image2DTest, TheStemPicksPvrThenAstcThenPng) {
    folder_.Write("a.png", Png(1, 2, 3));
    ASSERT_TRUE(image_.Load("a.tga"));
    EXPECT_EQ(image_.format, FORMAT_RGB888);
    EXPECT_EQ(Pixels(image_), (Bytes{1, 2, 3}));
    EXPECT_EQ(image_.fileName, "a.tga");

    AstcFixture astc;
    astc.block = AstcConstantBlock(9, 9, 9, 9);
    // The folder is joined to the name as plain text, so it needs its closing slash.
    WriteAstcWithLevels(folder_.Path().string() + "/", "a.astc", astc);
    Image2D astcImage;
    ASSERT_TRUE(astcImage.Load("a.png"));
    EXPECT_EQ(astcImage.format, FORMAT_ASTC_8x8);
    EXPECT_EQ(astcImage.extraLevels, 9u);
    EXPECT_EQ(astcImage.width, 8u);

    folder_.Write("a.pvr", LegacyPvr(4, 1, 1, "\x07\x08\x09"));
    Image2D pvrImage;
    ASSERT_TRUE(pvrImage.Load("a.png"));
    // 7, 8, 9 can come only from the PVR, as the PNG of the same stem holds 1, 2, 3.
    EXPECT_EQ(Pixels(pvrImage), (Bytes{7, 8, 9}));
}

TEST_F(Image2DTest, OnlyTheLastDotEndsTheStem) {
    // The dot of the folder name is the last one: one.two/three looks for one.pvr.
    folder_.Write("one.pvr", LegacyPvr(4, 1, 1, "\x01\x02\x03"));
    ASSERT_TRUE(image_.Load("one.two/three"));
    EXPECT_EQ(Pixels(image_), (Bytes{1, 2, 3}));
}

// `fileName` takes the requested name even when the load fails. A name without a dot finds
// nothing, although plain.png is there.
TEST_F(Image2DTest, NamesThatFindNothingFail) {
    EXPECT_FALSE(image_.Load(""));
    EXPECT_EQ(image_.fileName, "");
    EXPECT_FALSE(image_.Load("missing.png"));
    EXPECT_EQ(image_.fileName, "missing.png");
    folder_.Write("plain.png", Png(1, 2, 3));
    EXPECT_FALSE(image_.Load("plain"));
    EXPECT_EQ(image_.data, nullptr);
}

TEST_F(Image2DTest, AFileThatCannotBeReadFailsTheLoad) {
    // The first candidate that exists decides; a broken one does not fall through to the PNG.
    folder_.Write("bad.pvr", "PVR");
    folder_.Write("bad.png", Png(1, 2, 3));
    EXPECT_FALSE(image_.Load("bad.png"));
    EXPECT_EQ(image_.data, nullptr);
    // The PNG signature is intact, so the failure has to come from what follows it.
    folder_.Write("broken.png", "\x89PNG\r\n\x1a\n but no chunks");
    EXPECT_FALSE(image_.Load("broken.png"));
}

// Each payload is just large enough for the declared size, e.g. 8 x 8 at 4 bits for PVRTC4 and 16
// x 8 at 2 bits for PVRTC2, both 32 bytes. A reader that asked for more would refuse the file.
TEST_F(Image2DTest, LegacyPixelTypesMapToFormats) {
    struct Case { const char* name; std::uint32_t flags; std::uint32_t width; std::uint32_t height; unsigned bytes; std::int32_t format; };
    const Case cases[] = {
        {"RGB565", 2, 2, 1, 4, FORMAT_RGB565},       {"RGB565 (2)", 19, 2, 1, 4, FORMAT_RGB565},
        {"RGB888", 21, 1, 1, 3, FORMAT_RGB888},       {"RGBA8888", 5, 1, 1, 4, FORMAT_RGBA8888},
        {"RGBA8888 (2)", 18, 1, 1, 4, FORMAT_RGBA8888}, {"IA88", 8, 1, 1, 2, FORMAT_IA88},
        {"IA88 (2)", 23, 1, 1, 2, FORMAT_IA88},       {"PVRTC4", 13, 8, 8, 32, FORMAT_PVRTC4},
        {"PVRTC4 (2)", 25, 8, 8, 32, FORMAT_PVRTC4},  {"RGBA4444", 16, 1, 1, 2, FORMAT_RGBA4444},
        {"RGBA5551", 17, 1, 1, 2, FORMAT_RGBA5551},   {"I8", 22, 1, 1, 1, FORMAT_I8},
        {"PVRTC2", 24, 16, 8, 32, FORMAT_PVRTC2},     {"DXT1", 32, 4, 4, 8, FORMAT_DXT1},
        {"DXT1 with alpha", 32 | 0x8000, 4, 4, 8, FORMAT_DXT1}, {"DXT2", 33, 4, 4, 16, FORMAT_DXT2},
        {"DXT3", 34, 4, 4, 16, FORMAT_DXT3},          {"DXT4", 35, 4, 4, 16, FORMAT_DXT4},
        {"DXT5", 36, 4, 4, 16, FORMAT_DXT5},          {"ETC1", 54, 4, 4, 8, FORMAT_ETC1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write("t.pvr", LegacyPvr(c.flags, c.width, c.height, std::string(c.bytes, '\x5a')));
        // A new image for each case, so that no field left by the previous one can satisfy the
        // checks.
        Image2D image;
        ASSERT_TRUE(image.LoadPVR("t.pvr"));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.dataSize, c.bytes);
        EXPECT_EQ(image.extraLevels, 0u);
        // The 0x8000 flag sets only `hasAlpha`; DXT1 with it still maps to FORMAT_DXT1.
        EXPECT_EQ(image.hasAlpha, (c.flags & 0x8000) != 0);
        EXPECT_EQ(image.formatRow, FindImageFormatInfo(c.format));
    }
}

// Both files have the same payload and a mip count of 2 and differ only in the 0x100 flag.
TEST_F(Image2DTest, LegacyMipLevelsCountOnlyWithTheirFlag) {
    const std::string payload(4 * 4 * 4 + 2 * 2 * 4 + 4, '\1');
    folder_.Write("plain.pvr", LegacyPvr(5, 4, 4, payload, 2));
    folder_.Write("mips.pvr", LegacyPvr(5 | 0x100, 4, 4, payload, 2));
    ASSERT_TRUE(image_.LoadPVR("plain.pvr"));
    EXPECT_EQ(image_.extraLevels, 0u);
    ASSERT_TRUE(image_.LoadPVR("mips.pvr"));
    EXPECT_EQ(image_.extraLevels, 2u);
    const MipLevel last = image_.GetMipLevel(2);
    // Levels of 64 and 16 bytes come first, so the 1 x 1 level starts at 80 with its 4 bytes.
    EXPECT_EQ(last.data, image_.data.get() + 80);
    EXPECT_EQ(last.size, 4u);
}

TEST_F(Image2DTest, LegacyFilesThatCannotHoldTheirPixelsAreRefused) {
    struct Case { const char* name; std::string bytes; const char* logged; };
    // Declares the 6 bytes that 2 x 1 RGB888 needs but carries 3. LegacyPvr cannot build this,
    // since it takes the declared size from the payload.
    LegacyPvrFixture truncated;
    truncated.width = 2;
    truncated.height = 1;
    truncated.flags = 21;
    truncated.dataSize = 6;
    truncated.payload = "\1\2\3";
    const Case cases[] = {
        {"short header", std::string(40, '\0'), "PVR header is shorter than 52 bytes"},
        {"data past the end of the file", MakeLegacyPvr(truncated), "PVR data is shorter than its header declares"},
        {"data smaller than the first level", LegacyPvr(21, 2, 2, std::string(6, '\1')),
         "PVR data is smaller than its first level"},
        {"unknown pixel type", LegacyPvr(3, 1, 1, "\1\2"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, so old lines could satisfy Logged or spoil the
        // check for an empty log.
        os_->ClearLines();
        folder_.Write("bad.pvr", c.bytes);
        Image2D image;
        EXPECT_FALSE(image.LoadPVR("bad.pvr"));
        EXPECT_EQ(image.data, nullptr);
        EXPECT_EQ(image.dataSize, 0u);
        if (c.logged) {
            EXPECT_TRUE(os_->Logged(std::string("!!!error: image bad.pvr: ") + c.logged));
        } else {
            // A null `logged` means the refusal must be silent, as for a pixel type the reader
            // does not know.
            EXPECT_TRUE(os_->Lines().empty());
        }
    }
}

// Goes through LoadPVR, not LoadPVR3, to show that the legacy reader hands the file on.
TEST_F(Image2DTest, WithoutTheLegacyTagTheFileIsReadAsVersion3) {
    Pvr3Fixture pvr;
    pvr.pixelFormat = 7;
    pvr.width = 4;
    pvr.height = 4;
    pvr.payload = std::string(8, '\3');
    folder_.Write("v3.pvr", MakePvr3(pvr));
    ASSERT_TRUE(image_.LoadPVR("v3.pvr"));
    EXPECT_EQ(image_.format, FORMAT_DXT1);
    EXPECT_EQ(image_.dataSize, 8u);
}

// The level count in the file includes the top level, so 3 gives 2 extra ones. A count of 0 must
// also give 0 and not wrap around.
TEST_F(Image2DTest, Version3FormatsLevelsAndMetadata) {
    struct Case { const char* name; std::uint64_t pixelFormat; std::int32_t format; std::uint32_t levels; std::uint32_t extra; };
    const Case cases[] = {
        {"ETC1", 6, FORMAT_ETC1, 1, 0},
        {"DXT1", 7, FORMAT_DXT1, 3, 2},
        {"ETC2 RGB", 22, FORMAT_ETC2_RGB, 0, 0},
        {"ETC2 RGBA", 23, FORMAT_ETC2_RGBA, 2, 1},
        {"channel layout", 0x0808080861626772ull, FORMAT_RGBA8888, 1, 0},
        {"other channel layout", 0x0008080800626772ull, FORMAT_RGBA8888, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pvr3Fixture pvr;
        pvr.pixelFormat = c.pixelFormat;
        pvr.width = 4;
        pvr.height = 4;
        pvr.mipLevels = c.levels;
        // If the metadata were not skipped, the first data byte would be 's' and not 0.
        pvr.metadata = "skipped metadata";
        // 64 bytes cover 4 x 4 at four bytes per pixel, the largest format here. The text after
        // them shows that `dataSize` runs to the end of the file: 64 + 3 = 67, with 'd' at 66.
        pvr.payload = std::string(64, '\0') + "end";
        folder_.Write("t.pvr", MakePvr3(pvr));
        Image2D image;
        ASSERT_TRUE(image.LoadPVR3("t.pvr"));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.extraLevels, c.extra);
        EXPECT_EQ(image.width, 4u);
        EXPECT_EQ(image.dataSize, 67u);
        EXPECT_EQ(image.data[0], 0);
        EXPECT_EQ(image.data[66], 'd');
    }
}

TEST_F(Image2DTest, Version3FilesOutsideTheReaderAreRefused) {
    Pvr3Fixture unknown;
    unknown.pixelFormat = 11;
    unknown.payload = std::string(16, '\0');
    folder_.Write("unknown.pvr", MakePvr3(unknown));
    EXPECT_FALSE(image_.LoadPVR3("unknown.pvr"));

    std::string wrongVersion = MakePvr3(Pvr3Fixture{6, 0, 4, 4, 1, "", std::string(8, '\0')});
    // Changes one byte of the leading version field and leaves the rest of the file valid.
    wrongVersion[3] = 0x04;
    folder_.Write("version.pvr", wrongVersion);
    EXPECT_FALSE(image_.LoadPVR3("version.pvr"));

    Pvr3Fixture metadata{6, 0, 4, 4, 1, "", ""};
    std::string overlong = MakePvr3(metadata);
    // Byte 48 belongs to the metadata length, so the header now claims 100 bytes that the file
    // does not have.
    overlong[48] = 100;
    folder_.Write("metadata.pvr", overlong);
    EXPECT_FALSE(image_.LoadPVR3("metadata.pvr"));

    // DXT1 at 8 x 8 takes four blocks of 8 bytes, 32 in all, and the payload has 16.
    folder_.Write("short.pvr", MakePvr3(Pvr3Fixture{7, 0, 8, 8, 1, "", std::string(16, '\0')}));
    EXPECT_FALSE(image_.LoadPVR3("short.pvr"));
    EXPECT_FALSE(image_.LoadPVR3("missing.pvr"));
    EXPECT_EQ(image_.data, nullptr);
    // Only the damaged files are reported.
    EXPECT_EQ(os_->Lines(), (std::vector<std::string>{"!!!error: image metadata.pvr: PVR metadata runs past the end of the file",
                                                       "!!!error: image short.pvr: PVR data is smaller than its first level"}));
}

// Four channels select FORMAT_RGBA8888, and the alpha values 4 and 8 must come through with the
// colours unchanged.
TEST_F(Image2DTest, PngChannelsGiveTheFormat) {
    PngFixture rgba;
    rgba.colour = PngColour::RGBA;
    rgba.width = 2;
    rgba.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    folder_.Write("rgba.png", MakePng(rgba));
    ASSERT_TRUE(image_.LoadPNG("rgba.png"));
    EXPECT_EQ(image_.format, FORMAT_RGBA8888);
    EXPECT_EQ(image_.width, 2u);
    EXPECT_EQ(image_.formatRow, FindImageFormatInfo(FORMAT_RGBA8888));
    EXPECT_EQ(Pixels(image_), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Image2DTest, Etc1DecodesItsFirstLevelToRgb) {
    // 4 x 4 ETC1 with one more level: an individual-mode block of red (15, 0, 0), index 0 (+2).
    const std::string block = std::string("\xff\x00\x00\x00\x00\x00\x00\x00", 8);
    folder_.Write("e.pvr", LegacyPvr(54 | 0x100, 4, 4, block + block, 1));
    ASSERT_TRUE(image_.Load("e.png"));
    ASSERT_TRUE(image_.DecodeETC1());
    EXPECT_EQ(image_.format, FORMAT_RGB888);
    EXPECT_EQ(image_.extraLevels, 0u);
    // Only the top level is decoded: 4 x 4 x 3 = 48 bytes, with the second block dropped.
    EXPECT_EQ(image_.dataSize, 48u);
    EXPECT_EQ(image_.formatRow, FindImageFormatInfo(FORMAT_RGB888));
    EXPECT_EQ(Bytes(image_.data.get(), image_.data.get() + 3), (Bytes{255, 2, 2}));
    // The image is RGB888 by now, so there is no ETC1 left to decode.
    EXPECT_FALSE(image_.DecodeETC1());
}

// Intensity is repeated into red, green and blue, and alpha becomes 255 for both source formats.
TEST_F(Image2DTest, RgbAndIntensityExpandToRgba) {
    folder_.Write("i.pvr", LegacyPvr(22, 2, 1, "\x10\x20"));
    ASSERT_TRUE(image_.Load("i.pvr"));
    ASSERT_TRUE(image_.ExpandToRGBA());
    EXPECT_EQ(image_.format, FORMAT_RGBA8888);
    EXPECT_EQ(Pixels(image_), (Bytes{0x10, 0x10, 0x10, 255, 0x20, 0x20, 0x20, 255}));

    // Two 1 x 1 levels of three bytes each. Expansion keeps the first, so 4, 5, 6 must not appear
    // in the result.
    folder_.Write("rgb.pvr", LegacyPvr(21 | 0x100, 1, 1, "\x01\x02\x03\x04\x05\x06", 1));
    Image2D rgb;
    ASSERT_TRUE(rgb.Load("rgb.pvr"));
    ASSERT_TRUE(rgb.ExpandToRGBA());
    EXPECT_EQ(rgb.extraLevels, 0u);
    EXPECT_EQ(Pixels(rgb), (Bytes{1, 2, 3, 255}));

    // Other formats stay as they are.
    EXPECT_FALSE(rgb.ExpandToRGBA());
    folder_.Write("dxt.pvr", LegacyPvr(32, 4, 4, std::string(8, '\1')));
    Image2D dxt;
    ASSERT_TRUE(dxt.Load("dxt.pvr"));
    EXPECT_FALSE(dxt.ExpandToRGBA());
    EXPECT_EQ(dxt.format, FORMAT_DXT1);
}

// Level 0 takes 8 x 8 x 4 / 8 = 32 bytes and level 1 takes 8, which puts level 2 at 40.
TEST_F(Image2DTest, LevelsUseTheBlockOfTheFormatRow) {
    // DXT1 8 x 8 with levels 4 x 4 and 2 x 2 (one block each).
    folder_.Write("d.pvr", LegacyPvr(32 | 0x100, 8, 8, std::string(32 + 8 + 8, '\0'), 2));
    ASSERT_TRUE(image_.Load("d.pvr"));
    EXPECT_EQ(image_.GetMipLevel(1).data, image_.data.get() + 32);
    EXPECT_EQ(image_.GetMipLevel(2).data, image_.data.get() + 40);
    // The 2 x 2 level still occupies a whole 4 x 4 block, and its 8 bytes over 4 rows give 2,
    // while `width` reports the true 2 pixels.
    EXPECT_EQ(image_.GetMipLevel(2).rowPitch, 2u);
    EXPECT_EQ(image_.GetMipLevel(2).width, 2u);
    EXPECT_EQ(image_.GetBitsPerPixel(), 4u);
}

// The file has an extra level so that `extraLevels` starts above 0 and its reset can be seen.
TEST_F(Image2DTest, ReleaseEmptiesTheImage) {
    folder_.Write("r.pvr", LegacyPvr(21 | 0x100, 1, 1, "\x01\x02\x03\x04\x05\x06", 1));
    ASSERT_TRUE(image_.Load("r.pvr"));
    // Set by hand so that the IMAGE_EMPTY check does not depend on what Load leaves in `kind`.
    image_.kind = IMAGE_2D;
    image_.Release();
    EXPECT_EQ(image_.data, nullptr);
    EXPECT_EQ(image_.dataSize, 0u);
    EXPECT_EQ(image_.width, 0u);
    EXPECT_EQ(image_.height, 0u);
    EXPECT_EQ(image_.format, FORMAT_UNKNOWN);
    EXPECT_EQ(image_.kind, IMAGE_EMPTY);
    EXPECT_EQ(image_.extraLevels, 0u);
}

} // namespace
