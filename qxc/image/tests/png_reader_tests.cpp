/*
 * Checks LoadPNG on files built in memory, from pixel conversion to refusal of broken input. Each
 * case is written below the data path, loaded by name and compared through the Image fields, the
 * pixel bytes and the recorded log. The broken files are made by editing or cutting a valid one at
 * fixed offsets: the signature takes 8 bytes, the IHDR type starts at 12, its data at 16 and its
 * checksum at 29.
 */
#include <zlib.h>

#include <vector>

#include "image_test_env.h"
#include "qxc/image.h"

namespace {

using QXC::Image;
using namespace QXC::Testing;

using QxcPngReader = ImageTest;
using Bytes = std::vector<std::uint8_t>;

Bytes Pixels(const Image& image) {
    return Bytes(image.data.get(), image.data.get() + image.dataSize);
}

TEST_F(QxcPngReader, EveryKindBecomesRgbOrRgbaWithEightBitChannels) {
    struct Case { const char* name; PngFixture png; int format; std::uint64_t pitch; Bytes pixels; };
    // Alpha appears only when the file has it or a transparency entry. The byte 0xa0 is binary 101
    // and zeros, so the 1-bit pixels are white, black, white. The key {0, 6} is the 16-bit grey
    // value 6 and makes just that pixel transparent. Palette entries beyond the transparency list
    // get 255, and 16-bit channels keep their high byte, 0x1234 becoming 0x12.
    const Case cases[] = {
        {"RGB", {2, 2, PngColour::RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}},
         5, 6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"RGBA", {1, 2, PngColour::RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}}, 7, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"grey", {2, 1, PngColour::Grey, 8, {9, 200}, {}, {}}, 5, 6, {9, 9, 9, 200, 200, 200}},
        {"grey 1-bit", {3, 1, PngColour::Grey, 1, {0xa0}, {}, {}}, 5, 9, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"grey with alpha", {2, 1, PngColour::GreyAlpha, 8, {10, 20, 30, 40}, {}, {}},
         7, 8, {10, 10, 10, 20, 30, 30, 30, 40}},
        {"grey with a transparency key", {2, 1, PngColour::Grey, 8, {5, 6}, {}, {0, 6}},
         7, 8, {5, 5, 5, 255, 6, 6, 6, 0}},
        {"palette", {2, 1, PngColour::Palette, 8, {1, 0}, {10, 20, 30, 40, 50, 60}, {}}, 5, 6, {40, 50, 60, 10, 20, 30}},
        {"palette with transparency", {3, 1, PngColour::Palette, 8, {0, 1, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 128}},
         7, 12, {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255}},
        {"16-bit RGBA", {1, 1, PngColour::RGBA, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0}, {}, {}},
         7, 4, {0x12, 0x56, 0x9a, 0xde}},
        {"16-bit grey", {1, 1, PngColour::Grey, 16, {0xab, 0xcd}, {}, {}}, 5, 3, {0xab, 0xab, 0xab}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("p.png", MakePng(c.png));
        Image image;
        ASSERT_TRUE(image.LoadPNG("p.png"));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.png.width);
        EXPECT_EQ(image.height, c.png.height);
        EXPECT_EQ(image.rowPitch, c.pitch);
        // Rows are packed without padding: three RGB pixels take 9 bytes.
        EXPECT_EQ(image.faceSize, c.pitch * c.png.height);
        EXPECT_EQ(image.dataSize, image.faceSize);
        EXPECT_EQ(Pixels(image), c.pixels);
    }
}

TEST_F(QxcPngReader, LibraryErrorsReturnFalseAndLog) {
    PngFixture png{16, 16, PngColour::RGBA, 8, Bytes(16 * 16 * 4), {}, {}};
    for (std::size_t i = 0; i < png.rows.size(); ++i) {
        png.rows[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::string good = MakePng(png);
    std::string badCrc = good;
    badCrc[29] ^= 0x01;  // the IHDR checksum
    std::string badFilter = good;
    // The first byte of the compressed data cannot be a zlib header.
    badFilter[good.find("IDAT") + 4] = '\xff';
    // 33 bytes are the signature and the complete IHDR chunk, so the second file ends exactly
    // where the next chunk should begin.
    const struct { const char* name; std::string bytes; } cases[] = {
        {"cut inside the pixel data", good.substr(0, good.size() / 2)},
        {"cut after the header", good.substr(0, 33)},
        {"header checksum wrong", badCrc},
        {"compressed data broken", badFilter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.png", c.bytes);
        // Every case uses the same file name, so a line left from the previous one would satisfy
        // the log check.
        Os().ClearLines();
        Image image;
        EXPECT_FALSE(image.LoadPNG("bad.png"));
        EXPECT_EQ(image.data, nullptr);
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(Os().Logged("bad.png"));
    }
}

TEST_F(QxcPngReader, PixelBufferAbove1GiBIsRefusedBeforeReading) {
    // A 1 x 1 file whose header is rewritten to 20000 x 20000 RGBA (1.6 GB of pixels).
    std::string bytes = MakePng({1, 1, PngColour::RGBA, 8, {1, 2, 3, 4}, {}, {}});
    // Width and height as big-endian numbers, 0x4e20 being 20000.
    const unsigned char size[8] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
    bytes.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    // The checksum covers the 4 type bytes and 13 data bytes of IHDR. Without a matching one the
    // file would fail as damaged and never reach the size limit.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i) {
        // PNG stores the checksum with its highest byte first.
        bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    Write("huge.png", bytes);
    Image image;
    EXPECT_FALSE(image.LoadPNG("huge.png"));
    EXPECT_TRUE(Os().Logged("huge.png: pixel data above the size limit"));
}

TEST_F(QxcPngReader, WrongSignatureIsRefused) {
    Write("text.png", "not a png at all");
    Image image;
    EXPECT_FALSE(image.LoadPNG("text.png"));
    // Three bytes, fewer than the 8 of a full signature, though they begin like one.
    Write("tiny.png", "\x89PN");
    EXPECT_FALSE(image.LoadPNG("tiny.png"));
}

} // namespace
