/*
 * Loads PVR textures, keeping the pixel or block data as it is stored. LoadPVR reads the header
 * and handles the legacy layout; without the legacy tag it closes the file and passes the path to
 * LoadPVR3, which opens it anew. The legacy path takes the data size from the header and holds it
 * against what the dimensions can need, while version 3 derives it from the file length. Both run
 * their size checks before allocating and set the image's fields at the end.
 */
#include <algorithm>

#include "image_checks.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/image_format_table.h"
#include "qxc/pvr_header.h"

namespace QXC {

namespace {

// In file order, the letters r, g, b, a followed by four channel sizes of 8 bits.
constexpr std::uint64_t kChannelsRGBA8888 = 0x0808080861626772ull;

// The most pixel data width, height, format and level count can need: each level rounded up to
// whole blocks, at the larger of the declared and the format's bits per pixel.
std::uint64_t MostDataNeeded(std::uint32_t width, std::uint32_t height, std::int32_t format, std::uint32_t bitsPerPixel,
                             std::uint64_t levels) {
    // A throwaway image, there only to ask the Image methods about the format's blocks.
    Image probe;
    probe.format = format;
    unsigned blockWidth = 1;
    unsigned blockHeight = 1;
    std::int32_t blockDepth = 1;
    probe.GetBlockDimensions(blockWidth, blockHeight, blockDepth);
    // The larger block of the two sources wins, because rounding up to larger blocks keeps the
    // result an upper bound.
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
    // With 4 x 4 blocks at 4 bits a pixel, an 8 x 8 image of two levels needs 4 blocks or 32
    // bytes, then 1 block or 8 bytes, 40 in total.
    for (std::uint64_t level = 0; level < levels; ++level) {
        const std::uint64_t blocks = SaturatingMul((w + blockWidth - 1) / blockWidth, (h + blockHeight - 1) / blockHeight);
        const std::uint64_t levelBits = SaturatingMul(SaturatingMul(blocks, blockWidth * blockHeight), bits);
        // Rounds up to whole bytes by testing the remainder; adding 7 first could wrap when
        // levelBits is saturated.
        total = SaturatingAdd(total, levelBits / 8 + (levelBits % 8 != 0));
        // A side stops at 1, so a long, narrow image keeps halving its other side.
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
    return total;
}

// Reads the header of an opened file; false (the refusal logged for a short file) otherwise.
bool ReadHeader(AssetFile& file, const std::string& path, std::uint8_t (&header)[kPvrHeaderBytes]) {
    // Unlike a short header, a file that did not open is not logged here.
    if (!file.Opened()) {
        return false;
    }
    if (file.Read(header, 1, kPvrHeaderBytes) != kPvrHeaderBytes) {
        return RefuseImage(path, "PVR header is shorter than 52 bytes");
    }
    return true;
}

} // namespace

bool Image::LoadPVR(const std::string& path) {
    AssetFile file(path, true);
    std::uint8_t header[kPvrHeaderBytes];
    if (!ReadHeader(file, path, header)) {
        return false;
    }
    // The tag's absence does not prove version 3; LoadPVR3 makes that test itself. This handle is
    // closed before the same path is opened again.
    if (!IsLegacyPvrHeader(header)) {
        file.Close();
        return LoadPVR3(path);
    }
    const LegacyPvrHeader fields = ReadLegacyPvrHeader(header);
    if (!CheckImageSize(path, fields.width, fields.height) || !CheckPixelBytes(path, fields.dataSize)) {
        return false;
    }
    // An unlisted type is not refused here: it goes on as FORMAT_UNKNOWN, and the declared bits
    // per pixel still count towards the size limit.
    const std::int32_t fileFormat = LegacyPvrFormat(fields.pixelType(), fields.hasAlpha());
    const bool hasMips = fields.hasMipLevels();
    // The stored count leaves out the top level, so 8 mips make 9 levels. Widening before the
    // addition keeps a count of 0xFFFFFFFF from wrapping to 0.
    const std::uint64_t levels = hasMips ? static_cast<std::uint64_t>(fields.mipCount) + 1 : 1;
    // Files of several surfaces (cube maps) keep them all in the data.
    const std::uint64_t mostNeeded =
        MostDataNeeded(fields.width, fields.height, fileFormat, fields.bitsPerPixel, levels);
    // Keeps a small image from claiming a large allocation through its header. Six surfaces allow
    // six times the bytes of one.
    if (fields.dataSize > SaturatingMul(mostNeeded, fields.surfaces)) {
        return RefuseImage(path, "PVR data size exceeds what the image can need");
    }
    std::unique_ptr<std::uint8_t[]> pixels = AllocatePixels(fields.dataSize);
    if (!pixels) {
        return RefuseImage(path, "pixel data cannot be allocated");
    }
    // A file shorter than its data size leaves the rest zero.
    file.Read(pixels.get(), 1, fields.dataSize);

    std::uint64_t pitch;
    // For the DXT cases this is the size of a row of 4 x 4 blocks: at width 256 there are 64
    // blocks, giving 512 bytes at 8 bytes a block for DXT1 and 1024 at 16 for DXT5. The default
    // rounds bits up to bytes, so 3 pixels of 4 bits take 2.
    switch (fileFormat) {
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1: pitch = 2ull * fields.width; break;
    case FORMAT_DXT5: pitch = 4ull * fields.width; break;
    default: pitch = (static_cast<std::uint64_t>(fields.bitsPerPixel) * fields.width + 7) / 8; break;
    }
    format = fileFormat;
    width = fields.width;
    height = fields.height;
    if (hasMips) {
        mipCount = fields.mipCount;
    }
    rowPitch = pitch;
    faceSize = pitch * fields.height;
    dataSize = fields.dataSize;
    data = std::move(pixels);
    return true;
}

// Starts again from the path, since LoadPVR hands over neither the file nor the header. Everything
// after the metadata counts as pixel data, whatever number of levels it holds.
bool Image::LoadPVR3(const std::string& path) {
    AssetFile file(path, true);
    std::uint8_t header[kPvrHeaderBytes];
    if (!ReadHeader(file, path, header)) {
        return false;
    }
    if (!IsPvr3Header(header)) {
        return RefuseImage(path, "not a PVR file");
    }
    const Pvr3Header fields = ReadPvr3Header(header);
    const std::uint64_t length = static_cast<std::uint64_t>(file.GetLength());
    // Must come before the subtraction below, which would otherwise wrap. With 100 bytes in the
    // file, 48 bytes of metadata pass and 49 are refused.
    if (length < kPvrHeaderBytes + static_cast<std::uint64_t>(fields.metadataSize)) {
        return RefuseImage(path, "PVR file is shorter than its header and metadata");
    }
    const std::uint32_t fileDataSize = static_cast<std::uint32_t>(length - fields.metadataSize - kPvrHeaderBytes);
    if (!CheckImageSize(path, fields.width, fields.height) || !CheckPixelBytes(path, fileDataSize)) {
        return false;
    }

    std::uint64_t pitch = 0;
    std::int32_t fileFormat = format;
    // A zero upper half means that the lower half is a format code; otherwise the two halves hold
    // channel sizes and channel names.
    if ((fields.pixelFormat >> 32) == 0) {
        switch (fields.pixelFormat) {
        case 6: fileFormat = FORMAT_ETC1; pitch = 2ull * fields.width; break;
        case 7: fileFormat = FORMAT_DXT1; pitch = 2ull * fields.width; break;
        case 11: fileFormat = FORMAT_DXT5; pitch = 4ull * fields.width; break;
        // Here 4 is the size of one uncompressed pixel; in the block formats around it the factor
        // spreads a block's bytes over its 4 columns.
        case 19: fileFormat = FORMAT_RGB9E5; pitch = 4ull * fields.width; break;
        case 22: fileFormat = FORMAT_ETC2_RGB; pitch = 2ull * fields.width; break;
        case 23: fileFormat = FORMAT_ETC2_RGBA; pitch = 4ull * fields.width; break;
        case 24: fileFormat = FORMAT_ETC2_RGB_A1; pitch = 4ull * fields.width; break;
        // The ASTC cases leave the pitch at 0, and with it rowPitch and faceSize; dataSize still
        // gives the full byte count.
        case 27: case 0xff0000: fileFormat = FORMAT_ASTC_4x4; break;
        case 29: case 0xff0002: fileFormat = FORMAT_ASTC_5x5; break;
        case 31: fileFormat = FORMAT_ASTC_6x6; break;
        case 34: case 0xff0009: fileFormat = FORMAT_ASTC_8x8; break;
        default: fileFormat = FORMAT_UNKNOWN; break;
        }
    } else if (fields.pixelFormat == kChannelsRGBA8888) {
        fileFormat = FORMAT_RGBA8888;
    }
    // Other channel layouts keep the format the image had.

    std::unique_ptr<std::uint8_t[]> pixels = AllocateUnfilledPixels(fileDataSize);
    if (!pixels) {
        return RefuseImage(path, "pixel data cannot be allocated");
    }
    // The header read stopped at byte 52, so stepping over the metadata puts the next read at the
    // first pixel byte.
    if (fields.metadataSize > 0) {
        file.Seek(static_cast<long>(fields.metadataSize), 1);
    }
    file.Read(pixels.get(), 1, fileDataSize);
    format = fileFormat;
    // Any colour space other than 0 is taken as sRGB.
    srgb = fields.colourSpace != 0;
    width = fields.width;
    height = fields.height;
    // A level count of 0 is read as the top level alone.
    mipCount = fields.levels > 0 ? fields.levels - 1 : 0;
    rowPitch = pitch;
    faceSize = pitch * fields.height;
    dataSize = fileDataSize;
    data = std::move(pixels);
    return true;
}

} // namespace QXC
