#pragma once
// Encoders of the two block formats the fill test reads: ETC1 RGB8 and BC1 (DXT1) without
// transparency. Both take 4 x 4 blocks in row order; blocks past the picture's right or bottom
// edge repeat its last column or row.

#include <cstdint>
#include <vector>

#include "dx11tests/fill_pictures.h"

namespace dx11 {

// One block of 16 R, G, B, A pixels (alpha ignored) as 8 bytes. ETC1 tries the individual and
// differential modes in both split directions and keeps the one with the smallest error.
void EncodeETC1Block(const std::uint8_t rgba[64], std::uint8_t block[8]);
// BC1 in its four-colour mode: the two pixels furthest apart become the end points.
void EncodeBC1Block(const std::uint8_t rgba[64], std::uint8_t block[8]);

// Every block of the picture, one row of blocks after the other.
std::vector<std::uint8_t> EncodeETC1(const RgbaPicture& picture);
std::vector<std::uint8_t> EncodeBC1(const RgbaPicture& picture);

} // namespace dx11
