/*
 * Checks that LoadTGA turns uncompressed (type 2) and run-length (type 10) files into pixels with
 * the top row and red first. Tests describe a file with Tga, let MakeTga lay out its bytes and
 * compare the whole buffer through Pixels. For type 10 the fixture takes plain pixels and MakeTga
 * packs them, except where a test appends its own packets to an image given no pixels.
 * Uncompressed 24-bit data stays at three bytes per pixel, while run-length data comes out as
 * four, with alpha 255 if the file has none.
 */
#include <vector>

#include "image_test_env.h"
#include "qxc/image.h"

namespace {

using QXC::Image;
using namespace QXC::Testing;

using QxcTgaReader = ImageTest;
using Bytes = std::vector<std::uint8_t>;

// Copies dataSize bytes, so comparing the result checks the buffer's length as well as its
// content. The image must have loaded, since the pointer is read without a test.
Bytes Pixels(const Image& image) {
    return Bytes(image.data.get(), image.data.get() + image.dataSize);
}

// In the descriptor, 0x20 says that the top row is stored first and 0 that the bottom row is; the
// low bits count alpha bits, so 0x28 is top first with 8 of them.
TgaFixture Tga(std::uint8_t type, std::uint8_t bits, std::int16_t width, std::int16_t height, std::uint8_t descriptor,
               Bytes pixels) {
    TgaFixture tga;
    tga.type = type;
    tga.bits = bits;
    tga.width = width;
    tga.height = height;
    tga.descriptor = descriptor;
    tga.pixels = std::move(pixels);
    return tga;
}

// Two rows of two pixels, stored B, G, R: top row (1,2,3)(4,5,6), bottom row (7,8,9)(10,11,12) in RGB.
const Bytes kTopFirst24 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
// The same picture with its rows exchanged, so both orders must decode to one result.
const Bytes kBottomFirst24 = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
const Bytes kRgbTopFirst = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const Bytes kRgbaTopFirst = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};

// The same 2 x 2 picture gives format 5 with pitch 2 * 3 = 6 uncompressed, but format 7 with pitch
// 2 * 4 = 8 from run-length data.
TEST_F(QxcTgaReader, RowOrderFormatsAndSizes) {
    struct Case { const char* name; TgaFixture tga; int format; std::uint64_t pitch; Bytes pixels; };
    const Case cases[] = {
        {"24-bit top row first", Tga(2, 24, 2, 2, 0x20, kTopFirst24), 5, 6, kRgbTopFirst},
        {"24-bit bottom row first", Tga(2, 24, 2, 2, 0, kBottomFirst24), 5, 6, kRgbTopFirst},
        {"32-bit keeps its alpha", Tga(2, 32, 1, 2, 0x28, {3, 2, 1, 9, 6, 5, 4, 8}), 7, 4, {1, 2, 3, 9, 4, 5, 6, 8}},
        {"run-length 24-bit as RGBA8888", Tga(10, 24, 2, 2, 0, kBottomFirst24), 7, 8, kRgbaTopFirst},
        {"run-length 24-bit runs", Tga(10, 24, 3, 1, 0x20, {1, 2, 3, 1, 2, 3, 1, 2, 3}), 7, 12,
         {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}},
        {"run-length 32-bit", Tga(10, 32, 2, 1, 0x20, {1, 2, 3, 4, 1, 2, 3, 4}), 7, 8, {3, 2, 1, 4, 3, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("t.tga", MakeTga(c.tga));
        Image image;
        ASSERT_TRUE(image.LoadTGA("t.tga"));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.tga.width));
        EXPECT_EQ(image.height, static_cast<std::uint32_t>(c.tga.height));
        EXPECT_EQ(image.rowPitch, c.pitch);
        EXPECT_EQ(image.faceSize, c.pitch * image.height);
        EXPECT_EQ(image.dataSize, image.faceSize);
        EXPECT_EQ(Pixels(image), c.pixels);
    }
}

// Runs and raw packets of every length up to 128 over an image large enough for whole chunks,
// up to its last pixel.
TEST_F(QxcTgaReader, RunLengthPacketsOfEveryLength) {
    for (const std::uint8_t bits : {std::uint8_t(24), std::uint8_t(32)}) {
        SCOPED_TRACE(static_cast<int>(bits));
        const unsigned bytesPerPixel = bits / 8u;
        const std::int16_t width = 97;
        const std::int16_t height = 61;
        Bytes file;
        Bytes expected;
        std::size_t k = 0;
        // Stretch number n covers n + 1 pixels, and the stretches go on until the image is full.
        // Even ones repeat a single pixel and suit runs; odd ones change with k and suit raw
        // packets.
        for (unsigned length = 1; file.size() < static_cast<std::size_t>(width) * height * bytesPerPixel; ++length) {
            const bool run = length % 2 == 0;
            for (unsigned i = 0; i < length % 129 + 1; ++i, ++k) {
                const std::size_t v = run ? length : k;
                const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v * 3),
                                               static_cast<std::uint8_t>(v * 5 + 1), static_cast<std::uint8_t>(v * 7)};
                file.insert(file.end(), pixel, pixel + bytesPerPixel);
                // The file stores blue first, so bytes 0 and 2 change places; 24-bit input gets
                // alpha 255.
                expected.insert(expected.end(), {pixel[2], pixel[1], pixel[0], bits == 32 ? pixel[3] : std::uint8_t(255)});
            }
        }
        // The last stretch overshoots: 5994 pixels are generated for 97 * 61 = 5917, and both
        // buffers are cut to the image.
        file.resize(static_cast<std::size_t>(width) * height * bytesPerPixel);
        expected.resize(static_cast<std::size_t>(width) * height * 4);
        Write("packets.tga", MakeTga(Tga(10, bits, width, height, 0x20, file)));
        Image image;
        ASSERT_TRUE(image.LoadTGA("packets.tga"));
        EXPECT_EQ(Pixels(image), expected);
    }
}

TEST_F(QxcTgaReader, IdentificationAndColourMapAreSkipped) {
    TgaFixture tga = Tga(2, 24, 2, 2, 0x20, kTopFirst24);
    tga.identification = "made by a test";
    tga.colourMapEntries = 3;
    // A 15-bit entry occupies two whole bytes, so the map takes 3 * 2 = 6. With the 18-byte header
    // and 14 identification bytes, pixels start at 38.
    tga.colourMapEntryBits = 15;
    Write("id.tga", MakeTga(tga));
    tga.type = 10;
    Write("id_rle.tga", MakeTga(tga));
    Image image;
    ASSERT_TRUE(image.LoadTGA("id.tga"));
    EXPECT_EQ(Pixels(image), kRgbTopFirst);
    ASSERT_TRUE(image.LoadTGA("id_rle.tga"));
    EXPECT_EQ(Pixels(image), kRgbaTopFirst);
}

TEST_F(QxcTgaReader, RunLengthStopsAtTheImage) {
    // One run of 128 pixels for a 2 x 2 image, then bytes that must not be read as pixels.
    std::string bytes = MakeTga(Tga(10, 24, 2, 2, 0x20, {}));
    // The high bit marks a run and the low seven bits hold the length minus one: 0xff is 128
    // pixels, of which the image takes 4.
    bytes += '\xff';
    bytes += "\x01\x02\x03";
    bytes += std::string(600, '\x7f');
    Write("over.tga", bytes);
    // A raw packet longer than the image.
    std::string raw = MakeTga(Tga(10, 32, 1, 1, 0x20, {}));
    // With the high bit clear, 0x7f announces 128 literal pixels. Their 512 bytes are all present,
    // so the image's single pixel is what must end the copy.
    raw += '\x7f';
    raw += std::string(512, '\x09');
    Write("over_raw.tga", raw);
    Image image;
    ASSERT_TRUE(image.LoadTGA("over.tga"));
    EXPECT_EQ(Pixels(image), Bytes({3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}));
    ASSERT_TRUE(image.LoadTGA("over_raw.tga"));
    EXPECT_EQ(Pixels(image), Bytes({9, 9, 9, 9}));
}

TEST_F(QxcTgaReader, UnsupportedOrShortFilesAreRefused) {
    std::string cutRunLength = MakeTga(Tga(10, 24, 4, 4, 0x20, Bytes(48, 1)));
    // The last packet loses its final byte, so the data runs out inside the last pixel.
    cutRunLength.pop_back();
    TgaFixture longId = Tga(2, 24, 1, 1, 0x20, {});
    longId.identification = "id";
    // Several cases miss a limit narrowly: 2 x 2 at 32 bits needs 16 bytes and gets 15, and the
    // header needs 18 and gets 17. The 32767 x 32767 image would need just under 4 GiB, so its
    // size still fits 32 bits and is refused for exceeding 1 GiB.
    const struct { const char* name; std::string bytes; } cases[] = {
        {"8 bits", MakeTga(Tga(2, 8, 2, 1, 0x20, {1, 2}))},
        {"15 bits", MakeTga(Tga(2, 15, 1, 1, 0x20, {1, 2}))},
        {"16 bits", MakeTga(Tga(10, 16, 1, 1, 0x20, {1, 2}))},
        {"colour-mapped type", MakeTga(Tga(1, 24, 1, 1, 0x20, {1, 2, 3}))},
        {"grey type", MakeTga(Tga(3, 24, 1, 1, 0x20, {1, 2, 3}))},
        {"zero width", MakeTga(Tga(2, 24, 0, 1, 0x20, {}))},
        {"negative height", MakeTga(Tga(2, 24, 1, -1, 0x20, {1, 2, 3}))},
        {"uncompressed data short", MakeTga(Tga(2, 32, 2, 2, 0x20, Bytes(15, 1)))},
        {"run-length data short", cutRunLength},
        {"identification past the end", MakeTga(longId)},
        {"pixel buffer above 1 GiB", MakeTga(Tga(10, 32, 32767, 32767, 0x20, {1, 2, 3, 4}))},
        {"header only part", MakeTga(Tga(2, 24, 1, 1, 0x20, {1, 2, 3})).substr(0, 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.tga", c.bytes);
        Os().ClearLines();
        Image image;
        EXPECT_FALSE(image.LoadTGA("bad.tga"));
        EXPECT_EQ(image.data, nullptr);
        EXPECT_TRUE(Os().Logged("bad.tga"));
    }
}

} // namespace
