/*
 * Builds image files in memory as strings of bytes. PNG data comes from libpng, whose write
 * callback appends to the string; the TGA, PVR and ASTC headers are laid out field by field with
 * the little-endian Put helpers, and pixel or block data follows. Run-length coding compares whole
 * pixels for TGA, but one component of a single row at a time for Radiance. Most header fields are
 * copied from the fixture as given, so header and data agree only if the caller makes them agree.
 */
#include "qxc/testing/image_fixture_writers.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace QXC::Testing {

namespace {

// Bits above the low 16 are dropped, so PutU32 and PutU24 can build on this; 0x1234 is stored as
// 34 12.
void PutU16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void PutU32(std::string& out, std::uint32_t value) {
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

// Values must stay below 2^24, as the top byte is not stored.
void PutU24(std::string& out, std::uint32_t value) {
    PutU16(out, value & 0xffff);
    out += static_cast<char>((value >> 16) & 0xff);
}

// The io pointer is the string given to png_set_write_fn. libpng may deliver the file in many
// pieces, so each is appended.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Needed although it is empty: given a null flush function, libpng may fall back to its default
// one, which treats the io pointer as a FILE.
void FlushNothing(png_structp) {}

// Samples per pixel, not bytes; grey and palette images both have one.
int Channels(PngColour colour) {
    switch (colour) {
    case PngColour::RGB: return 3;
    case PngColour::GreyAlpha: return 2;
    case PngColour::RGBA: return 4;
    default: return 1;
    }
}

// Writes into the string; no C++ object is created between setjmp and the end.
bool WritePng(const PngFixture& fixture, std::string& out) {
    // With null error handlers libpng prints the error and then jumps to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info is also null when png could not be made; the
    // destroy call accepts a null struct.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns 0 at first. A libpng error in a later call comes back here with a non-zero
    // value, the structs are freed and MakePng turns the false into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToString, FlushNothing);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, static_cast<int>(fixture.colour),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty()) {
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(fixture.palette.data()),
                     static_cast<int>(fixture.palette.size() / 3));
    }
    if (!fixture.transparency.empty()) {
        if (fixture.colour == PngColour::Palette) {
            png_set_tRNS(png, info, fixture.transparency.data(), static_cast<int>(fixture.transparency.size()), nullptr);
        } else {
            // A key needs at least two bytes, high byte first: 01 02 gives 0x0102. Six or more
            // bytes also fill red, green and blue; libpng then picks the fields that fit the
            // colour type.
            png_color_16 key{};
            const auto sample = [&](std::size_t i) {
                return static_cast<png_uint_16>(fixture.transparency[i] << 8 | fixture.transparency[i + 1]);
            };
            key.gray = sample(0);
            if (fixture.transparency.size() >= 6) {
                key.red = sample(0);
                key.green = sample(2);
                key.blue = sample(4);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    // Writes the chunks that precede the image data, so the palette and transparency must be set
    // by now.
    png_write_info(png, info);
    // Rounds up to whole bytes, because samples below 8 bits are packed: a grey row 10 pixels wide
    // at 1 bit takes (10 + 7) / 8 = 2 bytes. The rows array must hold this many bytes for each
    // row.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(fixture.width) * Channels(fixture.colour) * fixture.bitDepth + 7) / 8;
    for (std::uint32_t y = 0; y < fixture.height; ++y) {
        png_write_row(png, fixture.rows.data() + y * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Codes one component of a row, stepping 4 bytes per pixel. A count byte above 128 means a run of
// count - 128 equal values; otherwise that many literals follow. The values 5 5 5 5 7 8 become 132
// 5, then 2 7 8.
std::string ComponentRuns(const std::vector<std::uint8_t>& rgbe, std::size_t width, int component) {
    std::string out;
    std::size_t x = 0;
    while (x < width) {
        std::size_t run = 1;
        // A run stops at 127 because 128 + 127 = 255 is the largest count byte.
        while (x + run < width && run < 127 && rgbe[(x + run) * 4 + component] == rgbe[x * 4 + component]) {
            ++run;
        }
        if (run >= 3) {
            out += static_cast<char>(128 + run);
            out += static_cast<char>(rgbe[x * 4 + component]);
            x += run;
            continue;
        }
        // Literals up to the next run of three or the end.
        std::size_t count = 0;
        // The run test above has ruled out three equal values at x, so at least one literal is
        // taken and the outer loop advances. The limit is 128, since larger count bytes mean runs.
        while (x + count < width && count < 128) {
            const std::size_t at = x + count;
            if (at + 2 < width && rgbe[at * 4 + component] == rgbe[(at + 1) * 4 + component] &&
                rgbe[at * 4 + component] == rgbe[(at + 2) * 4 + component]) {
                break;
            }
            ++count;
        }
        out += static_cast<char>(count);
        for (std::size_t i = 0; i < count; ++i) {
            out += static_cast<char>(rgbe[(x + i) * 4 + component]);
        }
        x += count;
    }
    return out;
}

} // namespace

void WriteFixtureFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file(path);
    // A bare file name has no parent folder to create.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, because writing to a failed stream leaves it failed.
    if (!out) {
        throw std::runtime_error("cannot write fixture " + path);
    }
}

std::string MakePng(const PngFixture& png) {
    std::string out;
    if (!WritePng(png, out)) {
        throw std::runtime_error("libpng refused the PNG fixture");
    }
    return out;
}

// Treats the pixels as one sequence, so a packet may cross the end of a row. bytesPerPixel must
// not be zero, and bytes after the last whole pixel are ignored. Pixels A A A B C become 0x82 A,
// then 0x01 B C.
std::string EncodeTgaRunLength(const std::vector<std::uint8_t>& pixels, unsigned bytesPerPixel) {
    const std::size_t count = pixels.size() / bytesPerPixel;
    const auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(pixels.begin() + a * bytesPerPixel, pixels.begin() + (a + 1) * bytesPerPixel,
                          pixels.begin() + b * bytesPerPixel);
    };
    std::string out;
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        // A packet's low 7 bits hold its length minus one, which limits runs and raw packets to
        // 128 pixels.
        while (i + run < count && run < 128 && same(i, i + run)) {
            ++run;
        }
        if (run >= 2) {
            out += static_cast<char>(0x80 | (run - 1));
            out.append(reinterpret_cast<const char*>(pixels.data() + i * bytesPerPixel), bytesPerPixel);
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // Pixel i is known to differ from its successor, so raw starts at 1. The packet ends
        // before a pixel that equals the one after it, leaving that pair to start a run.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
            ++raw;
        }
        out += static_cast<char>(raw - 1);
        out.append(reinterpret_cast<const char*>(pixels.data() + i * bytesPerPixel), raw * bytesPerPixel);
        i += raw;
    }
    return out;
}

// The fixed header is 18 bytes. The identification must fit in 255 bytes, as its length is stored
// in one.
std::string MakeTga(const TgaFixture& tga) {
    std::string out;
    out += static_cast<char>(tga.identification.size());
    out += static_cast<char>(tga.colourMapEntries > 0 ? 1 : 0);
    out += static_cast<char>(tga.type);
    PutU16(out, 0);
    PutU16(out, tga.colourMapEntries);
    out += static_cast<char>(tga.colourMapEntries > 0 ? tga.colourMapEntryBits : 0);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, static_cast<std::uint16_t>(tga.width));
    PutU16(out, static_cast<std::uint16_t>(tga.height));
    out += static_cast<char>(tga.bits);
    out += static_cast<char>(tga.descriptor);
    out += tga.identification;
    // Entry sizes round up to whole bytes: 15 bits take 2 bytes and 24 take 3. Without entries
    // nothing is added.
    out.append(static_cast<std::size_t>(tga.colourMapEntries) * ((tga.colourMapEntryBits + 7u) / 8u), '\0');
    if (tga.type == 10) {
        // The quotient is the pixel size, so bits must be a non-zero multiple of 8 here.
        out += EncodeTgaRunLength(tga.pixels, tga.bits / 8u);
    } else {
        out.append(tga.pixels.begin(), tga.pixels.end());
    }
    return out;
}

std::string MakeLegacyPvr(const LegacyPvrFixture& pvr) {
    std::string out;
    // The header's own size: thirteen 32-bit fields, counting the four masks.
    PutU32(out, 52);
    PutU32(out, pvr.height);
    PutU32(out, pvr.width);
    PutU32(out, pvr.mipCount);
    PutU32(out, pvr.flags);
    PutU32(out, pvr.dataSize);
    PutU32(out, pvr.bitsPerPixel);
    for (int mask = 0; mask < 4; ++mask) {
        PutU32(out, 0);
    }
    PutU32(out, pvr.tag);
    PutU32(out, pvr.surfaces);
    return out + pvr.payload;
}

std::string MakePvr3(const Pvr3Fixture& pvr) {
    std::string out;
    PutU32(out, 0x03525650);
    PutU32(out, 0);
    // The 64-bit format goes out low half first, which keeps the whole field little-endian.
    PutU32(out, static_cast<std::uint32_t>(pvr.pixelFormat));
    PutU32(out, static_cast<std::uint32_t>(pvr.pixelFormat >> 32));
    PutU32(out, pvr.colourSpace);
    PutU32(out, 0);
    PutU32(out, pvr.height);
    PutU32(out, pvr.width);
    PutU32(out, 1);
    PutU32(out, 1);
    PutU32(out, 1);
    PutU32(out, pvr.mipLevels);
    PutU32(out, static_cast<std::uint32_t>(pvr.metadata.size()));
    return out + pvr.metadata + pvr.payload;
}

std::array<std::uint8_t, 16> AstcConstantBlock(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                               std::uint8_t alpha) {
    // A void-extent block: the marker, no extent, then four 16-bit UNORM components.
    std::array<std::uint8_t, 16> block = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Repeating a byte widens 8 bits to 16 exactly, 0x80 to 0x8080 and 255 to 65535, and makes the
    // byte order irrelevant.
    const std::uint8_t components[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) {
        block[8 + 2 * i] = components[i];
        block[9 + 2 * i] = components[i];
    }
    return block;
}

std::string MakeAstc(const AstcFixture& astc) {
    std::string out;
    PutU32(out, 0x5CA1AB13);
    out += static_cast<char>(astc.blockWidth);
    out += static_cast<char>(astc.blockHeight);
    out += static_cast<char>(astc.blockDepth);
    PutU24(out, astc.width);
    PutU24(out, astc.height);
    PutU24(out, astc.depth);
    // Partly covered blocks count as whole ones: 10 pixels with 8-pixel blocks need (10 + 7) / 8 =
    // 2. Block sizes must not be zero.
    const auto blocks = [](std::uint32_t pixels, std::uint32_t block) { return (pixels + block - 1) / block; };
    const std::size_t count = static_cast<std::size_t>(blocks(astc.width, astc.blockWidth)) *
                              blocks(astc.height, astc.blockHeight) * blocks(astc.depth, astc.blockDepth);
    for (std::size_t i = 0; i < count; ++i) {
        out.append(reinterpret_cast<const char*>(astc.block.data()), astc.block.size());
    }
    return out;
}

std::uint64_t WriteAstcWithLevels(const std::string& root, const std::string& relativePath, const AstcFixture& top) {
    AstcFixture level = top;
    // Cuts at the first '.' of the whole relative path, folders included; without one the stem is
    // the full path.
    const std::string stem = relativePath.substr(0, relativePath.find('.'));
    std::uint64_t total = 0;
    for (int i = 0; i <= 9; ++i) {
        const std::string bytes = MakeAstc(level);
        // Leaves out the 16-byte header. An 8x8 top level with 8x8x1 blocks and depth 1 needs one
        // block at every level, so the total is 160.
        total += bytes.size() - 16;
        WriteFixtureFile(root + (i == 0 ? relativePath : stem + "_mip_" + std::to_string(i) + ".astc"), bytes);
        // Sizes stop at 1, so small images repeat their last size until all ten files exist; depth
        // is not halved.
        level.width = std::max<std::uint32_t>(level.width / 2, 1);
        level.height = std::max<std::uint32_t>(level.height / 2, 1);
    }
    return total;
}

std::string RadianceHeader(const std::string& resolutionLine) {
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + resolutionLine + "\n";
}

std::string RadianceFlatScanline(const std::vector<std::uint8_t>& rgbe) {
    return std::string(rgbe.begin(), rgbe.end());
}

std::string RadianceRunLengthScanline(const std::vector<std::uint8_t>& rgbe) {
    const std::size_t width = rgbe.size() / 4;
    std::string out;
    out += '\x02';
    out += '\x02';
    // The width is stored high byte first, unlike the Put helpers: 300 becomes 1 and 44.
    out += static_cast<char>(width >> 8);
    out += static_cast<char>(width & 0xff);
    for (int component = 0; component < 4; ++component) {
        out += ComponentRuns(rgbe, width, component);
    }
    return out;
}

std::string MakeRadiance(const RadianceFixture& hdr) {
    std::string out =
        RadianceHeader("-Y " + std::to_string(hdr.height) + " +X " + std::to_string(hdr.width));
    const std::size_t rowBytes = static_cast<std::size_t>(hdr.width) * 4;
    for (std::uint32_t y = 0; y < hdr.height; ++y) {
        // Each row is coded separately, so no run crosses a row end; rgbe must hold width * height
        // * 4 bytes.
        const std::vector<std::uint8_t> row(hdr.rgbe.begin() + y * rowBytes, hdr.rgbe.begin() + (y + 1) * rowBytes);
        out += hdr.runLength ? RadianceRunLengthScanline(row) : RadianceFlatScanline(row);
    }
    return out;
}

} // namespace QXC::Testing
