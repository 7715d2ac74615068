/*
 * Supplies the size arithmetic of the pixel formats and the construction and reset of an Image.
 * The sizing constructor derives pitch, face size and buffer from the bits per pixel, then takes
 * the block size from the format table. GetBlockDimensions and GetBlockBits answer from their own
 * switches instead, so a new format has to be added in each place that should know it.
 */
#include "qxc/image.h"

#include "qxc/image_format_table.h"

namespace QXC {

// Averaged over a block for compressed formats. A format outside the switch gives 0.
unsigned GetBitsPerPixel(unsigned format) {
    switch (format) {
    case FORMAT_RGB888:
    case FORMAT_BGR888: return 24;
    case FORMAT_RGBA8888: return 32;
    case FORMAT_RGB565:
    case FORMAT_RGBA5551:
    case FORMAT_RGBA4444:
    case FORMAT_IA88: return 16;
    case FORMAT_ETC1:
    case FORMAT_ETC2_RGB:
    case FORMAT_ETC2_RGB_A1:
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1:
    case FORMAT_PVRTC4: return 4;
    case FORMAT_ETC2_RGBA:
    case FORMAT_DXT3:
    case FORMAT_DXT5:
    case FORMAT_I8:
    case FORMAT_A8: return 8;
    case FORMAT_PVRTC2: return 2;
    default: return 0;
    }
}

Image::Image() = default;

Image::Image(unsigned widthIn, unsigned heightIn, std::int32_t formatIn)
    : kind(IMAGE_2D), format(formatIn), width(widthIn), height(heightIn), layers(1) {
    switch (formatIn) {
    case FORMAT_DXT1:
    // The pitch here is that of a row of 4 x 4 blocks: 8 bytes for 4 pixels, so a width of 64
    // gives 128 bytes. DXT5 blocks have 16 bytes and double that.
    case FORMAT_DXT1_A1: rowPitch = 2u * widthIn; break;
    case FORMAT_DXT5: rowPitch = 4u * widthIn; break;
    // Rounds up to whole bytes: 5 pixels at 4 bits are 20 bits and give 3 bytes.
    default: rowPitch = (widthIn * GetBitsPerPixel(static_cast<unsigned>(formatIn)) + 7u) / 8u; break;
    }
    faceSize = static_cast<std::uint64_t>(heightIn) * rowPitch;
    dataSize = faceSize;
    // The bytes are left uninitialized.
    data.reset(new std::uint8_t[dataSize]);
    LookUpBlockSize();
}

Image::~Image() = default;

// An unlisted format leaves the three outputs untouched, so the caller has to set them beforehand.
void Image::GetBlockDimensions(unsigned& blockWidthOut, unsigned& blockHeightOut, std::int32_t& blockDepthOut) const {
    unsigned size;
    switch (format) {
    case FORMAT_RGBA32F:
    case FORMAT_RGB888:
    case FORMAT_RGBA8888:
    case FORMAT_RGB9E5: size = 1; break;
    case FORMAT_ASTC_4x4: size = 4; break;
    case FORMAT_ASTC_5x5: size = 5; break;
    case FORMAT_ASTC_6x6: size = 6; break;
    case FORMAT_ASTC_8x8: size = 8; break;
    case FORMAT_ETC1:
    case FORMAT_ETC2_RGB:
    case FORMAT_ETC2_RGB_A1:
    case FORMAT_ETC2_RGBA:
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1:
    case FORMAT_DXT5: size = 4; break;
    default: return;
    }
    blockWidthOut = size;
    blockHeightOut = size;
    blockDepthOut = 1;
}

// Covers the same formats as GetBlockDimensions. DXT1 has 64 bits for 16 pixels, the 4 bits a
// pixel of GetBitsPerPixel.
std::int32_t Image::GetBlockBits() const {
    switch (format) {
    case FORMAT_RGBA32F:
    case FORMAT_ASTC_4x4:
    case FORMAT_ASTC_5x5:
    case FORMAT_ASTC_6x6:
    case FORMAT_ASTC_8x8:
    case FORMAT_ETC2_RGBA:
    case FORMAT_DXT5: return 128;
    case FORMAT_RGB888: return 24;
    case FORMAT_RGBA8888:
    case FORMAT_RGB9E5: return 32;
    case FORMAT_ETC1:
    case FORMAT_ETC2_RGB:
    case FORMAT_ETC2_RGB_A1:
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1: return 64;
    default: return 0;
    }
}

// Format, pitch, data size and mip count keep their old values.
void Image::Clear() {
    data.reset();
    width = 0;
    height = 0;
}

// A format without a row keeps the earlier block size.
void Image::LookUpBlockSize() {
    if (const ImageFormatInfo* info = FindImageFormatInfo(format)) {
        blockWidth = info->blockWidth;
        blockHeight = info->blockHeight;
    }
}

} // namespace QXC
