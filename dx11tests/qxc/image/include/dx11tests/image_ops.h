#pragma once
// What the Direct3D 11 library does with a QXC::Image beyond loading it: allocation, copies,
// format conversions, a vertical flip and the mip-level lookup. Faces (layers) of an image are
// faceSize bytes apart; the conversions work on the first level of each face, whose rows are
// taken as tightly packed.

#include <cstdint>
#include <memory>

#include "qxc/image.h"

namespace QXC {

// One mip level of an image's data.
struct MipLevel {
    // Start of the level; null when the image holds no data or the level lies past its end.
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    unsigned width = 0;
    unsigned height = 0;
    // Bytes of one row of pixels (a quarter of a block row for 4 x 4 block formats).
    std::uint64_t rowPitch = 0;
};

namespace ImageOps {

// Whether the format code is one that D3D uploads row by row: 2, 4, 5, 7, 8, 9, 10, 33, 34, 35
// and 128 to 137.
bool IsUncompressed(std::int32_t format);

// Replaces the image's data by width x height unfilled pixels of the format: kind 2, one face,
// no mip levels. Row pitch DXT1 2 x width, DXT5 4 x width, else ceil(width x bits per pixel / 8);
// face size = data size = height x row pitch; block size from the format table (1 x 1 without
// a row).
void Allocate(Image& image, unsigned width, unsigned height, std::int32_t format);

// A copy of everything but the file name; the pixels only when copyData is set (the sizes are
// copied either way).
std::unique_ptr<Image> Copy(const Image& source, bool copyData);

// A converted copy of the first level of every face: RGB888 to RGBA8888 and ETC1 to RGB888,
// RGBA8888 or RGB565. Null for any other pair of formats and when the source's data is missing
// or shorter than its faces need.
std::unique_ptr<Image> Convert(const Image& source, std::int32_t targetFormat);

// Fills destination with RGBA8888 pixels (alpha 255) of every face of an RGB888 or I8 source;
// destination takes the source's width, height and face count. False, destination unchanged,
// for another format or too little source data.
bool ExpandToRGBA(const Image& source, Image& destination);

// Converts every pixel of every face in place through ReadPixel and WritePixel. True at once
// when the format already is the target. False, image unchanged, when the source cannot be read
// pixel by pixel (not 5, 6, 7, 8, 9, 10, 33, 34, 35), the target cannot be written (8, 9, block
// formats) or the data is too short. On success one level per face remains.
bool ConvertFormat(Image& image, std::int32_t targetFormat);

// One pixel of the format as red << 24 | green << 16 | blue << 8 | alpha; 0 for a format it does
// not read. RGB565 and RGBA5551 keep red in the top five bits of the first byte.
std::uint32_t ReadPixel(const std::uint8_t* pixel, std::int32_t format);
// Writes the pixel in the format and returns the bytes written: 3 for 5 and 6, 4 for 7, 2 for
// 10 and 35, 1 for 33 (luminance 0.3 R + 0.59 G + 0.11 B, truncated) and 34; -1, nothing
// written, for any other format.
int WritePixel(std::uint32_t rgba, std::uint8_t* pixel, std::int32_t format);

// Turns every face upside down for kinds 2, 3 and 5 in an uncompressed format; false and
// unchanged otherwise, or when the image holds less data than its faces.
bool FlipVertical(Image& image);

// Level 0 to mipCount of the image's first face: width and height halve per level (at least 1);
// a level's size is max(width, block width) x max(height, block height) x bits per pixel / 8.
MipLevel GetMipLevel(const Image& image, unsigned level);

} // namespace ImageOps
} // namespace QXC
