#pragma once
// Images of the authored scenes that are computed rather than filled with one colour.

#include <cstdint>
#include <string>

namespace QXC::SceneGen {

// A version 3 PVR cube map of RGBA8888 texels: the 52-byte header (one surface, six faces, the
// full mip chain down to 1 x 1), no metadata, then per level per face the rows top first. Each
// face is a vertical gradient of a colour of its own.
std::string MakeCubeMapPvr3(std::uint32_t size);

// A version 3 PVR of one level of compressed 4 x 4 blocks, all of one colour, in the PVR pixel
// format 6 (ETC1), 7 (DXT1), 22 (ETC2 RGB) or 27 (ASTC 4 x 4); the size is a multiple of 4.
// Throws std::runtime_error for another format or size.
std::string MakeBlockPvr3(std::uint32_t pixelFormat, std::uint32_t size, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue);

// A 4 x 4 flipbook atlas of square frames `frameSize` texels wide, as a PNG: frame k (row-major)
// holds a soft round puff whose radius grows with k. The colour atlas is RGBA (grey, alpha the
// puff's density); the normal atlas is RGB (the puff's hemisphere normal, flat outside it).
std::string MakeFlipbookAtlas(std::uint32_t frameSize, bool normals);

} // namespace QXC::SceneGen
