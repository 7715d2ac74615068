/*
 * Fills an Image2D from a file and converts its pixels in memory. The load and conversion paths
 * here finish in Keep, which swaps in the new buffer together with its size, format and format
 * row, so these fields stay in step. Failed checks return before Keep, leaving the previous
 * picture in place. GetMipLevel then reads that shared state.
 */
#include "dx11tests/image2d.h"

#include <algorithm>
#include <cstring>

#include "dx11tests/etc1.h"
#include "mip_levels.h"
#include "qxc/file.h"
#include "qxc/image_files.h"

namespace QXC {

bool Image2D::Load(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    fileName = name;
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string stem = name.substr(0, dot);
    if (File::Exists(stem + ".pvr")) {
        return LoadPVR(stem + ".pvr");
    }
    if (File::Exists(stem + ".astc")) {
        std::uint64_t size = 0;
        std::uint32_t levelWidth = 0;
        std::uint32_t levelHeight = 0;
        std::uint32_t levels = 0;
        std::unique_ptr<std::uint8_t[]> levelData = ImportASTC(stem + ".astc", size, levelWidth, levelHeight, levels);
        if (!levelData) {
            return false;
        }
        Keep(FORMAT_ASTC_8x8, levelWidth, levelHeight, levels, std::move(levelData), size);
        return true;
    }
    if (File::Exists(stem + ".png")) {
        return LoadPNG(stem + ".png");
    }
    return false;
}

// A temporary Image does the decoding and its buffer is moved out, not copied.
bool Image2D::LoadPNG(const std::string& path) {
    Image decoded;
    if (!decoded.LoadPNG(path)) {
        return false;
    }
    Keep(decoded.format, decoded.width, decoded.height, 0, std::move(decoded.data), decoded.dataSize);
    return true;
}

bool Image2D::DecodeETC1() {
    if (format != FORMAT_ETC1 || !data || dataSize < ETC1DataSize(width, height)) {
        return false;
    }
    // Sized by the real width and height, not whole blocks, since the decoder drops the padding
    // pixels. The source must stay alive until decoding ends; Keep then frees it.
    const std::uint64_t size = static_cast<std::uint64_t>(width) * height * 3;
    auto pixels = std::make_unique<std::uint8_t[]>(size);
    DecodeETC1ToRGB888(data.get(), pixels.get(), width, height);
    Keep(FORMAT_RGB888, width, height, 0, std::move(pixels), size);
    return true;
}

bool Image2D::ExpandToRGBA() {
    // Doubles as the format test: 0 marks a format that cannot be expanded.
    const unsigned sourceBytes = format == FORMAT_RGB888 ? 3 : format == FORMAT_I8 ? 1 : 0;
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(width) * height;
    if (sourceBytes == 0 || !data || dataSize < SaturatingProduct(pixelCount, sourceBytes)) {
        return false;
    }
    auto pixels = std::make_unique<std::uint8_t[]>(pixelCount * 4);
    const std::uint8_t* in = data.get();
    std::uint8_t* out = pixels.get();
    for (std::uint64_t i = 0; i < pixelCount; ++i, in += sourceBytes, out += 4) {
        out[0] = in[0];
        // I8 has one byte per pixel, which is repeated in all three colours: 77 becomes 77, 77,
        // 77, 255.
        out[1] = in[sourceBytes == 3 ? 1 : 0];
        out[2] = in[sourceBytes == 3 ? 2 : 0];
        out[3] = 255;
    }
    Keep(FORMAT_RGBA8888, width, height, 0, std::move(pixels), pixelCount * 4);
    return true;
}

// The result points into data, so it is valid only until the next Keep or Release.
MipLevel Image2D::GetMipLevel(unsigned level) const {
    const unsigned blockWidth = formatRow ? static_cast<unsigned>(std::max(formatRow->blockWidth, 1)) : 1;
    const unsigned blockHeight = formatRow ? static_cast<unsigned>(std::max(formatRow->blockHeight, 1)) : 1;
    return FindMipLevel({data.get(), dataSize, width, height, blockWidth, blockHeight, GetBitsPerPixel(), extraLevels},
                        level);
}

// fileName and hasAlpha keep their values, and format becomes FORMAT_UNKNOWN, not the RGB888 of a
// new object.
void Image2D::Release() {
    data.reset();
    dataSize = 0;
    width = 0;
    height = 0;
    format = FORMAT_UNKNOWN;
    formatRow = nullptr;
    kind = IMAGE_EMPTY;
    extraLevels = 0;
}

// Assigning data frees the old buffer, so callers must have finished reading it. kind, fileName
// and hasAlpha are left as they were.
void Image2D::Keep(std::int32_t newFormat, std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t levels,
                   std::unique_ptr<std::uint8_t[]> newData, std::uint64_t newSize) {
    format = newFormat;
    width = newWidth;
    height = newHeight;
    extraLevels = levels;
    data = std::move(newData);
    dataSize = newSize;
    formatRow = FindImageFormatInfo(newFormat);
}

} // namespace QXC
