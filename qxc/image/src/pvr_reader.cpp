#include <algorithm>

#include "image_checks.h"
#include "little_endian.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/image_format_table.h"

namespace QXC {

namespace {

constexpr std::size_t kHeaderBytes = 52;
constexpr std::uint32_t kLegacyTag = 0x21525650;  // "PVR!"
constexpr std::uint32_t kVersion3 = 0x03525650;
constexpr std::uint32_t kFlagMipLevels = 0x100;
constexpr std::uint32_t kFlagAlpha = 0x8000;
constexpr std::uint64_t kChannelsRGBA8888 = 0x0808080861626772ull;

std::int32_t LegacyFormat(std::uint32_t pixelType, bool alpha) {
    switch (pixelType) {
    case 2: case 19: return FORMAT_RGB565;
    case 4: case 21: return FORMAT_RGB888;
    case 5: case 18: return FORMAT_RGBA8888;
    case 8: case 23: return FORMAT_IA88;
    case 13: case 25: return FORMAT_PVRTC4;
    case 16: return FORMAT_RGBA4444;
    case 17: return FORMAT_RGBA5551;
    case 22: return FORMAT_I8;
    case 24: return FORMAT_PVRTC2;
    case 32: return alpha ? FORMAT_DXT1_A1 : FORMAT_DXT1;
    case 33: return FORMAT_DXT2;
    case 34: return FORMAT_DXT3;
    case 35: return FORMAT_DXT4;
    case 36: return FORMAT_DXT5;
    case 54: return FORMAT_ETC1;
    default: return FORMAT_UNKNOWN;
    }
}

// The most pixel data width, height, format and level count can need: each level rounded up to
// whole blocks, at the larger of the declared and the format's bits per pixel.
std::uint64_t MostDataNeeded(std::uint32_t width, std::uint32_t height, std::int32_t format, std::uint32_t bitsPerPixel,
                             std::uint64_t levels) {
    Image probe;
    probe.format = format;
    unsigned blockWidth = 1;
    unsigned blockHeight = 1;
    std::int32_t blockDepth = 1;
    probe.GetBlockDimensions(blockWidth, blockHeight, blockDepth);
    if (const ImageFormatInfo* info = FindImageFormatInfo(format); info && info->blockWidth > 0) {
        blockWidth = std::max(blockWidth, static_cast<unsigned>(info->blockWidth));
        blockHeight = std::max(blockHeight, static_cast<unsigned>(info->blockHeight));
    }
    std::uint64_t bits = std::max<std::uint64_t>(bitsPerPixel, GetBitsPerPixel(static_cast<unsigned>(format)));
    bits = std::max<std::uint64_t>(bits, static_cast<std::uint64_t>(probe.GetBlockBits()) / (blockWidth * blockHeight));
    // Past 32 levels every level is one block; more levels only add blocks.
    levels = std::min<std::uint64_t>(levels, 64);
    std::uint64_t total = 0;
    std::uint64_t w = width;
    std::uint64_t h = height;
    for (std::uint64_t level = 0; level < levels; ++level) {
        const std::uint64_t blocks = SaturatingMul((w + blockWidth - 1) / blockWidth, (h + blockHeight - 1) / blockHeight);
        const std::uint64_t levelBits = SaturatingMul(SaturatingMul(blocks, blockWidth * blockHeight), bits);
        total = SaturatingAdd(total, levelBits / 8 + (levelBits % 8 != 0));
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
    return total;
}

} // namespace

bool Image::LoadPVR(const std::string& path) {
    AssetFile file(path, true);
    if (!file.Opened()) {
        return false;
    }
    std::uint8_t header[kHeaderBytes];
    if (file.Read(header, 1, kHeaderBytes) != kHeaderBytes) {
        return RefuseImage(path, "PVR header is shorter than 52 bytes");
    }
    if (ReadU32(header + 44) != kLegacyTag) {
        file.Close();
        return LoadPVR3(path);
    }
    const std::uint32_t fileHeight = ReadU32(header + 4);
    const std::uint32_t fileWidth = ReadU32(header + 8);
    const std::uint32_t fileMips = ReadU32(header + 12);
    const std::uint32_t flags = ReadU32(header + 16);
    const std::uint32_t fileDataSize = ReadU32(header + 20);
    const std::uint32_t bitsPerPixel = ReadU32(header + 24);
    const std::uint32_t surfaces = std::max<std::uint32_t>(ReadU32(header + 48), 1);
    if (!CheckImageSize(path, fileWidth, fileHeight) || !CheckPixelBytes(path, fileDataSize)) {
        return false;
    }
    const std::int32_t fileFormat = LegacyFormat(flags & 0xff, (flags & kFlagAlpha) != 0);
    const bool hasMips = (flags & kFlagMipLevels) != 0;
    const std::uint64_t levels = hasMips ? static_cast<std::uint64_t>(fileMips) + 1 : 1;
    // Files of several surfaces (cube maps) keep them all in the data.
    if (fileDataSize > SaturatingMul(MostDataNeeded(fileWidth, fileHeight, fileFormat, bitsPerPixel, levels), surfaces)) {
        return RefuseImage(path, "PVR data size exceeds what the image can need");
    }
    std::unique_ptr<std::uint8_t[]> pixels = AllocatePixels(fileDataSize);
    if (!pixels) {
        return RefuseImage(path, "pixel data cannot be allocated");
    }
    // A file shorter than its data size leaves the rest zero.
    file.Read(pixels.get(), 1, fileDataSize);

    std::uint64_t pitch;
    switch (fileFormat) {
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1: pitch = 2ull * fileWidth; break;
    case FORMAT_DXT5: pitch = 4ull * fileWidth; break;
    default: pitch = (static_cast<std::uint64_t>(bitsPerPixel) * fileWidth + 7) / 8; break;
    }
    format = fileFormat;
    width = fileWidth;
    height = fileHeight;
    if (hasMips) {
        mipCount = fileMips;
    }
    rowPitch = pitch;
    faceSize = pitch * fileHeight;
    dataSize = fileDataSize;
    data = std::move(pixels);
    return true;
}

bool Image::LoadPVR3(const std::string& path) {
    AssetFile file(path, true);
    if (!file.Opened()) {
        return false;
    }
    std::uint8_t header[kHeaderBytes];
    if (file.Read(header, 1, kHeaderBytes) != kHeaderBytes) {
        return RefuseImage(path, "PVR header is shorter than 52 bytes");
    }
    if (ReadU32(header) != kVersion3) {
        return RefuseImage(path, "not a PVR file");
    }
    const std::uint64_t pixelFormat = ReadU64(header + 8);
    const std::uint32_t colourSpace = ReadU32(header + 16);
    const std::uint32_t fileHeight = ReadU32(header + 24);
    const std::uint32_t fileWidth = ReadU32(header + 28);
    const std::uint32_t fileLevels = ReadU32(header + 44);
    const std::uint32_t metadataSize = ReadU32(header + 48);
    const std::uint64_t length = static_cast<std::uint64_t>(file.GetLength());
    if (length < kHeaderBytes + static_cast<std::uint64_t>(metadataSize)) {
        return RefuseImage(path, "PVR file is shorter than its header and metadata");
    }
    const std::uint32_t fileDataSize = static_cast<std::uint32_t>(length - metadataSize - kHeaderBytes);
    if (!CheckImageSize(path, fileWidth, fileHeight) || !CheckPixelBytes(path, fileDataSize)) {
        return false;
    }

    std::uint64_t pitch = 0;
    std::int32_t fileFormat = format;
    if ((pixelFormat >> 32) == 0) {
        switch (pixelFormat) {
        case 6: fileFormat = FORMAT_ETC1; pitch = 2ull * fileWidth; break;
        case 7: fileFormat = FORMAT_DXT1; pitch = 2ull * fileWidth; break;
        case 11: fileFormat = FORMAT_DXT5; pitch = 4ull * fileWidth; break;
        case 19: fileFormat = FORMAT_RGB9E5; pitch = 4ull * fileWidth; break;
        case 22: fileFormat = FORMAT_ETC2_RGB; pitch = 2ull * fileWidth; break;
        case 23: fileFormat = FORMAT_ETC2_RGBA; pitch = 4ull * fileWidth; break;
        case 24: fileFormat = FORMAT_ETC2_RGB_A1; pitch = 4ull * fileWidth; break;
        case 27: case 0xff0000: fileFormat = FORMAT_ASTC_4x4; break;
        case 29: case 0xff0002: fileFormat = FORMAT_ASTC_5x5; break;
        case 31: fileFormat = FORMAT_ASTC_6x6; break;
        case 34: case 0xff0009: fileFormat = FORMAT_ASTC_8x8; break;
        default: fileFormat = FORMAT_UNKNOWN; break;
        }
    } else if (pixelFormat == kChannelsRGBA8888) {
        fileFormat = FORMAT_RGBA8888;
    }
    // Other channel layouts keep the format the image had.

    std::unique_ptr<std::uint8_t[]> pixels = AllocateUnfilledPixels(fileDataSize);
    if (!pixels) {
        return RefuseImage(path, "pixel data cannot be allocated");
    }
    if (metadataSize > 0) {
        file.Seek(static_cast<long>(metadataSize), 1);
    }
    file.Read(pixels.get(), 1, fileDataSize);
    format = fileFormat;
    srgb = colourSpace != 0;
    width = fileWidth;
    height = fileHeight;
    // A level count of 0 is read as the top level alone.
    mipCount = fileLevels > 0 ? fileLevels - 1 : 0;
    rowPitch = pitch;
    faceSize = pitch * fileHeight;
    dataSize = fileDataSize;
    data = std::move(pixels);
    return true;
}

} // namespace QXC
