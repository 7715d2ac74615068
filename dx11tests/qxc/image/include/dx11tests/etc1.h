#pragma once
// Decoder of ETC1 RGB8 data: 8-byte blocks of 4 x 4 pixels, one row of blocks after the other.
// Widths and heights that are not multiples of 4 use whole blocks; the pixels past the image's
// edge are dropped.

#include <cstdint>

namespace QXC {

// Bytes of ETC1 data of a width x height image.
std::uint64_t ETC1DataSize(unsigned width, unsigned height);

// The 16 pixels of one block as R, G, B, A bytes in row order; alpha 255.
void DecodeETC1Block(const std::uint8_t* block, std::uint8_t rgbaOut[64]);

// Decode ETC1DataSize(width, height) bytes of blocks into tightly packed rows, top row first.
void DecodeETC1ToRGB888(const std::uint8_t* blocks, std::uint8_t* pixels, unsigned width, unsigned height);
void DecodeETC1ToRGBA8888(const std::uint8_t* blocks, std::uint8_t* pixels, unsigned width, unsigned height);
// Native-endian 16-bit values (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3), two bytes a pixel.
void DecodeETC1ToRGB565(const std::uint8_t* blocks, std::uint8_t* pixels, unsigned width, unsigned height);

} // namespace QXC
