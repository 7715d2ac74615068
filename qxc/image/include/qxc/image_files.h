#pragma once
// Image file readers and the TGA writer that do not fill an Image directly.
// Messages go through the platform object when it exists.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace QXC {

// Reads an ASTC file (found by the data-path search) and its nine level files, named from the
// part of the path before its first '.' followed by "_mip_<i>.astc". Returns the ten levels in
// one buffer (null on failure); the mip count is 9.
std::unique_ptr<std::uint8_t[]> ImportASTC(const std::string& path, std::uint64_t& dataSizeOut, std::uint32_t& widthOut,
                                           std::uint32_t& heightOut, std::uint32_t& mipCountOut);

// Reads a Radiance file at a full path into four 32-bit floats per pixel (the fourth 0.0),
// top row first. A scanline that fails ends the reading with the rest left zero; a bad header
// gives false.
bool ReadRadianceHDR(const std::string& path, std::uint32_t& widthOut, std::uint32_t& heightOut,
                     std::unique_ptr<std::uint8_t[]>& pixelsOut);

// Reads old-style 4-byte pixels of a scanline from index first up to count; a pixel (1, 1, 1, n)
// repeats the previous one. False at the end of the file, for a repeat with no previous pixel
// and for a run past the end of the scanline.
bool ReadRadianceOldScanline(std::uint8_t* scanline, int first, int count, std::FILE* file);

// Packed BGR rows (3 bytes a pixel) from RGB888, BGR888 or RGBA8888 rows; null for another
// format. A positive stride keeps the row order, a negative one turns the picture over.
std::unique_ptr<std::uint8_t[]> ConvertRowsToBGR(unsigned width, unsigned height, const std::uint8_t* pixels,
                                                 unsigned sourceRowBytes, std::int32_t format, int destinationStride);

// Writes an uncompressed 24-bit TGA (bottom row first in the file) at the path as given.
// rowsAreBottomUp tells the order of the rows in pixels.
bool SaveTGA(const std::string& path, unsigned width, unsigned height, const std::uint8_t* pixels, std::int32_t format,
             bool rowsAreBottomUp);

} // namespace QXC
