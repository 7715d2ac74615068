/*
 * Builds small test-like images in memory and returns their file bytes as strings:
 * block-compressed squares of one colour, a cube map with mip levels, and a puff flipbook. The two
 * PVR makers check the size, write the shared header through Pvr3Header and append the texel data
 * behind it; the flipbook fills a PNG fixture and leaves the encoding to MakePng. Nothing is
 * shared between calls, and bad sizes or formats end in std::runtime_error before any data is
 * built.
 */
#include "generated_images.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "qxc/testing/image_fixture_writers.h"

namespace QXC::SceneGen {

namespace {

constexpr std::uint32_t kPvr3Version = 0x03525650;
// Channel names "rgba" in the low half, 8 bits each in the high half.
constexpr std::uint64_t kPixelFormatRGBA8888 = 0x0808080861626772ull;
constexpr std::uint32_t kCubeFaces = 6;
constexpr std::uint32_t kFlipbookCells = 4;
constexpr std::uint32_t kLargestImage = 4096;

// Writes the low byte first by shifting, so the output is little-endian whatever the host's byte
// order.
void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 128.
std::uint8_t Byte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void CheckSize(std::uint32_t size, const char* what) {
    if (size == 0 || size > kLargestImage) {
        throw std::runtime_error(std::string(what) + " size must be 1 to 4096");
    }
}

// One size serves as both height and width, so images are square. The 64-bit pixel format goes out
// low word first; for the numbered block formats the high word is 0.
std::string Pvr3Header(std::uint64_t pixelFormat, std::uint32_t size, std::uint32_t faces, std::uint32_t levels) {
    std::string out;
    PutU32(out, kPvr3Version);
    PutU32(out, 0);  // flags
    PutU32(out, static_cast<std::uint32_t>(pixelFormat));
    PutU32(out, static_cast<std::uint32_t>(pixelFormat >> 32));
    PutU32(out, 0);  // linear colour space
    PutU32(out, 0);  // unsigned normalised bytes
    PutU32(out, size);  // height
    PutU32(out, size);  // width
    PutU32(out, 1);  // depth
    PutU32(out, 1);  // surfaces
    PutU32(out, faces);
    PutU32(out, levels);
    PutU32(out, 0);  // metadata bytes
    return out;
}

// Both colours the same 5:6:5 colour, every index 0.
std::string Dxt1Block(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Drops the low bits of each channel: (255, 128, 0) packs to 0xFC00, stored as bytes 00 FC.
    // Equal end colours select the three-colour mode of DXT1, but index 0 is still the first
    // colour, so the block is opaque.
    const auto colour = static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    std::string block(8, '\0');
    for (int i = 0; i < 2; ++i) {
        block[2 * i] = static_cast<char>(colour & 0xff);
        block[2 * i + 1] = static_cast<char>(colour >> 8);
    }
    return block;
}

// Differential mode with no difference, table 0 and every index 0: each texel is the 5-bit base
// colour plus the table's smallest step, in both subblocks; valid for ETC1 and ETC2 alike.
std::string EtcBlock(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::string block(8, '\0');
    // The upper five bits are the base colour and the lower three the difference, which the mask
    // sets to 0. A red of 200 gives base 25, which expands to 206 and decodes as 208 with the step
    // of 2.
    block[0] = static_cast<char>(red & 0xf8);
    block[1] = static_cast<char>(green & 0xf8);
    block[2] = static_cast<char>(blue & 0xf8);
    block[3] = 0x02;  // differential bit
    return block;
}

std::string AstcBlock(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const auto block = Testing::AstcConstantBlock(red, green, blue, 255);
    return std::string(block.begin(), block.end());
}

} // namespace

std::string MakeBlockPvr3(std::uint32_t pixelFormat, std::uint32_t size, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
    CheckSize(size, "block image");
    // Whole blocks only, so the block count below is exact: size 16 needs 16 blocks.
    if (size % 4 != 0) {
        throw std::runtime_error("block image size must be a multiple of 4");
    }
    std::string block;
    switch (pixelFormat) {
    case 6:
    // ETC1 and ETC2 RGB share one block; just the format number in the header differs.
    case 22: block = EtcBlock(red, green, blue); break;
    case 7: block = Dxt1Block(red, green, blue); break;
    case 27: block = AstcBlock(red, green, blue); break;
    default: throw std::runtime_error("block image format must be 6, 7, 22 or 27");
    }
    std::string out = Pvr3Header(pixelFormat, size, 1, 1);
    for (std::uint32_t i = 0; i < (size / 4) * (size / 4); ++i) {
        out += block;
    }
    return out;
}

std::string MakeCubeMapPvr3(std::uint32_t size) {
    CheckSize(size, "cube map");
    std::uint32_t levels = 1;
    // Counts halvings until nothing is left: size 4 gives 4, 2 and 1, so 3 levels. CheckSize has
    // ruled out 0 and bounds the count at 13.
    while ((size >> levels) > 0) {
        ++levels;
    }
    std::string out = Pvr3Header(kPixelFormatRGBA8888, size, kCubeFaces, levels);
    // +x, -x, +y, -y, +z, -z: warm and cool sides, a bright sky above, dark ground below.
    static const float kFaceColours[kCubeFaces][3] = {
        {0.9f, 0.6f, 0.4f}, {0.4f, 0.5f, 0.8f}, {0.7f, 0.8f, 1.0f},
        {0.2f, 0.2f, 0.2f}, {0.6f, 0.7f, 0.6f}, {0.5f, 0.5f, 0.6f},
    };
    // The format stores all six faces of a level before the next level, so the loops must stay in
    // this order.
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint32_t extent = std::max<std::uint32_t>(size >> level, 1);
        for (const auto& colour : kFaceColours) {
            for (std::uint32_t y = 0; y < extent; ++y) {
                // Falls from nearly 1 at the top row to nearly 0.5 at the bottom. Each level
                // evaluates the gradient anew: two rows give 0.875 and 0.625, the single row of
                // the last level 0.75, their mean.
                const float shade = 1.0f - 0.5f * (static_cast<float>(y) + 0.5f) / static_cast<float>(extent);
                for (std::uint32_t x = 0; x < extent; ++x) {
                    out.push_back(static_cast<char>(Byte(colour[0] * shade)));
                    out.push_back(static_cast<char>(Byte(colour[1] * shade)));
                    out.push_back(static_cast<char>(Byte(colour[2] * shade)));
                    out.push_back(static_cast<char>(255));
                }
            }
        }
    }
    return out;
}

std::string MakeFlipbookAtlas(std::uint32_t frameSize, bool normals) {
    // Checks the whole atlas, so a frame may be up to 1024 wide. It also rejects 0 before the
    // divisions by frameSize below.
    CheckSize(frameSize * kFlipbookCells, "flipbook");
    Testing::PngFixture png;
    png.width = png.height = frameSize * kFlipbookCells;
    png.colour = normals ? Testing::PngColour::RGB : Testing::PngColour::RGBA;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        for (std::uint32_t x = 0; x < png.width; ++x) {
            const std::uint32_t frame = (y / frameSize) * kFlipbookCells + x / frameSize;
            // Grows from 0.25 in frame 0 to 0.95 in frame 15, staying below 1 so that a puff does
            // not reach into the next frame.
            const float radius = 0.25f + 0.7f * static_cast<float>(frame) / (kFlipbookCells * kFlipbookCells - 1);
            // Position in the frame, -1 to 1 on each axis, over the puff's radius.
            const float half = static_cast<float>(frameSize) * 0.5f;
            const float dx = ((static_cast<float>(x % frameSize) + 0.5f) - half) / (half * radius);
            const float dy = ((static_cast<float>(y % frameSize) + 0.5f) - half) / (half * radius);
            const float distanceSquared = dx * dx + dy * dy;
            const bool inside = distanceSquared < 1.0f;
            if (normals) {
                // Completes the unit hemisphere normal; outside the puff it points straight out.
                // Testing distanceSquared first keeps the square root's argument positive.
                const float dz = inside ? std::sqrt(1.0f - distanceSquared) : 1.0f;
                const float nx = inside ? dx : 0.0f;
                const float ny = inside ? -dy : 0.0f;
                png.rows.insert(png.rows.end(), {Byte(nx * 0.5f + 0.5f), Byte(ny * 0.5f + 0.5f), Byte(dz * 0.5f + 0.5f)});
            } else {
                // Density is 1 at the centre and 0 at the rim, and serves as alpha while lifting
                // the grey from 0.6 to 0.9. The bytes per texel must match the PNG colour type
                // chosen above.
                const float density = inside ? 1.0f - std::sqrt(distanceSquared) : 0.0f;
                const std::uint8_t grey = Byte(0.6f + 0.3f * density);
                png.rows.insert(png.rows.end(), {grey, grey, grey, Byte(density)});
            }
        }
    }
    return Testing::MakePng(png);
}

} // namespace QXC::SceneGen
