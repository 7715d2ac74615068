/*
 * Turns the raw bytes of the two PVR header layouts into field structs and maps legacy pixel types
 * to image formats. Values come out as the file states them, except that the surface count is at
 * least 1. No length is passed in, so callers must supply the full 52 bytes, where the last field
 * of either layout ends.
 */
#include "qxc/pvr_header.h"

#include <algorithm>

#include "little_endian.h"
#include "qxc/image.h"

namespace QXC {

namespace {

constexpr std::uint32_t kLegacyTag = 0x21525650;  // "PVR!"
constexpr std::uint32_t kVersion3 = 0x03525650;

} // namespace

// A version 3 header keeps its level count at this offset, so the tag, not the position, tells the
// layouts apart.
bool IsLegacyPvrHeader(const std::uint8_t* header) { return ReadU32(header + 44) == kLegacyTag; }

bool IsPvr3Header(const std::uint8_t* header) { return ReadU32(header) == kVersion3; }

LegacyPvrHeader ReadLegacyPvrHeader(const std::uint8_t* header) {
    LegacyPvrHeader fields;
    fields.height = ReadU32(header + 4);
    fields.width = ReadU32(header + 8);
    fields.mipCount = ReadU32(header + 12);
    fields.flags = ReadU32(header + 16);
    fields.dataSize = ReadU32(header + 20);
    fields.bitsPerPixel = ReadU32(header + 24);
    // LoadPVR multiplies its size limit by this number; a 0 would bring the limit down to nothing.
    fields.surfaces = std::max<std::uint32_t>(ReadU32(header + 48), 1);
    return fields;
}

Pvr3Header ReadPvr3Header(const std::uint8_t* header) {
    Pvr3Header fields;
    fields.pixelFormat = ReadU64(header + 8);
    fields.colourSpace = ReadU32(header + 16);
    fields.height = ReadU32(header + 24);
    fields.width = ReadU32(header + 28);
    fields.levels = ReadU32(header + 44);
    fields.metadataSize = ReadU32(header + 48);
    return fields;
}

// The alpha flag matters for type 32 alone. Unlisted types give FORMAT_UNKNOWN and leave the
// decision to the caller.
std::int32_t LegacyPvrFormat(std::uint32_t pixelType, bool alpha) {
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

} // namespace QXC
