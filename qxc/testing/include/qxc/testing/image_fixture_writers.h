#pragma once
// Writers of small image files for tests and authored test scenes: PNG (through libpng), TGA,
// legacy and version 3 PVR, ASTC with its level files, and Radiance HDR. Each Make* returns
// the file's bytes; numbers in the files are little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QXC::Testing {

// Writes the bytes to the path, creating its folders; throws std::runtime_error on failure.
void WriteFixtureFile(const std::string& path, const std::string& bytes);

// PNG colour types, with libpng's values.
enum class PngColour : int { Grey = 0, RGB = 2, Palette = 3, GreyAlpha = 4, RGBA = 6 };

struct PngFixture {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    PngColour colour = PngColour::RGB;
    int bitDepth = 8;
    // Packed samples, top row first; 16-bit samples high byte first as the file stores them.
    std::vector<std::uint8_t> rows;
    // Red, green, blue triples of a palette image.
    std::vector<std::uint8_t> palette;
    // Transparency chunk: alpha per palette entry, or one grey or RGB 16-bit key.
    std::vector<std::uint8_t> transparency;
};
std::string MakePng(const PngFixture& png);

struct TgaFixture {
    // 2 uncompressed, 10 run-length; anything else is written as given.
    std::uint8_t type = 2;
    std::uint8_t bits = 24;
    std::int16_t width = 1;
    std::int16_t height = 1;
    // 0x20 top row first, 0 bottom row first.
    std::uint8_t descriptor = 0x20;
    // The identification field; byte 0 holds its length.
    std::string identification;
    // A declared colour map (byte 1 = 1) of this many entries, written as zero bytes.
    std::uint16_t colourMapEntries = 0;
    std::uint8_t colourMapEntryBits = 24;
    // B, G, R(, A) pixels in the file's row order; run-length coded for type 10.
    std::vector<std::uint8_t> pixels;
};
std::string MakeTga(const TgaFixture& tga);
// Run-length packets of the pixels: runs of equal pixels, raw packets in between.
std::string EncodeTgaRunLength(const std::vector<std::uint8_t>& pixels, unsigned bytesPerPixel);

struct LegacyPvrFixture {
    std::uint32_t height = 1;
    std::uint32_t width = 1;
    std::uint32_t mipCount = 0;
    // Low 8 bits the pixel type; 0x100 mip levels present; 0x8000 alpha.
    std::uint32_t flags = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t tag = 0x21525650;
    std::uint32_t surfaces = 1;
    std::string payload;
};
std::string MakeLegacyPvr(const LegacyPvrFixture& pvr);

struct Pvr3Fixture {
    std::uint64_t pixelFormat = 0;
    std::uint32_t colourSpace = 0;
    std::uint32_t height = 1;
    std::uint32_t width = 1;
    // Levels including the top one.
    std::uint32_t mipLevels = 1;
    std::string metadata;
    std::string payload;
};
std::string MakePvr3(const Pvr3Fixture& pvr);

struct AstcFixture {
    std::uint8_t blockWidth = 8;
    std::uint8_t blockHeight = 8;
    std::uint8_t blockDepth = 1;
    std::uint32_t width = 8;
    std::uint32_t height = 8;
    std::uint32_t depth = 1;
    // Repeated for every block; AstcConstantBlock gives one of a single colour.
    std::array<std::uint8_t, 16> block{};
};
std::array<std::uint8_t, 16> AstcConstantBlock(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                               std::uint8_t alpha);
std::string MakeAstc(const AstcFixture& astc);
// Writes root + relativePath and its nine level files (root + the part of relativePath before
// its first '.' + "_mip_<i>.astc"), halving width and height per level; returns the total
// bytes of the ten levels' block data.
std::uint64_t WriteAstcWithLevels(const std::string& root, const std::string& relativePath, const AstcFixture& top);

// "#?RADIANCE", a format line, the empty line and the resolution line (newline added).
std::string RadianceHeader(const std::string& resolutionLine);
// Pixels (R, G, B, exponent) as flat 4-byte records.
std::string RadianceFlatScanline(const std::vector<std::uint8_t>& rgbe);
// Pixels as a run-length scanline: 2, 2, width, then each component in runs and literals.
std::string RadianceRunLengthScanline(const std::vector<std::uint8_t>& rgbe);

struct RadianceFixture {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    // R, G, B, exponent per pixel, top row first.
    std::vector<std::uint8_t> rgbe;
    bool runLength = false;
};
std::string MakeRadiance(const RadianceFixture& hdr);

} // namespace QXC::Testing
