#pragma once
// Images of the authored scenes that are computed rather than filled with one colour.

#include <cstdint>
#include <string>

namespace QXC::SceneGen {

// A version 3 PVR cube map of RGBA8888 texels: the 52-byte header (one surface, six faces, the
// full mip chain down to 1 x 1), no metadata, then per level per face the rows top first. Each
// face is a vertical gradient of a colour of its own.
std::string MakeCubeMapPvr3(std::uint32_t size);

// A 4 x 4 flipbook atlas of square frames `frameSize` texels wide, as a PNG: frame k (row-major)
// holds a soft round puff whose radius grows with k. The colour atlas is RGBA (grey, alpha the
// puff's density); the normal atlas is RGB (the puff's hemisphere normal, flat outside it).
std::string MakeFlipbookAtlas(std::uint32_t frameSize, bool normals);

} // namespace QXC::SceneGen
