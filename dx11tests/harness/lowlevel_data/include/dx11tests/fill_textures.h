#pragma once
// The texture-fill test's image folders: for each texture type a description can name,
// "fill/images_<type>/" below the data folder with "Monoscope.pvr" (the test card) and
// "LowLevelLightMap.pvr" (the light map), in that type's format.

#include <cstdint>
#include <ostream>
#include <string>

namespace dx11 {

struct FillTextureType {
    // The folder is "fill/images_" followed by this text.
    const char* name;
    // kPvrRGBA8888, kPvrETC1 or kPvrBC1.
    std::uint64_t pixelFormat;
};

// "888" (RGBA8888: the reader takes any channel format as RGBA8888), "DXT1" (also what "Auto"
// reads as), "ETC1" (the folder of "ETC1to565") and "ETC1to888".
extern const FillTextureType kFillTextureTypes[4];

constexpr unsigned kTestCardSize = 512;
constexpr unsigned kLightMapSize = 256;

// Writes both images, with their full mip chains, for every type below dataFolder. False after
// writing the reason to errors when a file cannot be written.
bool WriteFillTextures(const std::string& dataFolder, std::ostream& errors);

} // namespace dx11
