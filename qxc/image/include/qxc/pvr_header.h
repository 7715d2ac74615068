#pragma once
// The fields of the two PVR header versions, read from the first kPvrHeaderBytes of a file, and
// the pixel formats of the legacy pixel types. Shared by the readers of PVR files; what a reader
// accepts and refuses stays its own.

#include <cstddef>
#include <cstdint>

namespace QXC {

inline constexpr std::size_t kPvrHeaderBytes = 52;

// The legacy header, tagged "PVR!" at byte 44.
struct LegacyPvrHeader {
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    // Levels below the top one; meaningful when hasMipLevels().
    std::uint32_t mipCount = 0;
    std::uint32_t flags = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t bitsPerPixel = 0;
    // At least 1.
    std::uint32_t surfaces = 1;

    std::uint32_t pixelType() const { return flags & 0xff; }
    bool hasMipLevels() const { return (flags & 0x100) != 0; }
    bool hasAlpha() const { return (flags & 0x8000) != 0; }
};

// The version 3 header; the metadata follows it, then the pixel data.
struct Pvr3Header {
    // At most 32 bits: a compressed format's number; above: channel names and sizes.
    std::uint64_t pixelFormat = 0;
    std::uint32_t colourSpace = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    // Mip levels including the top one; 0 in some files.
    std::uint32_t levels = 0;
    std::uint32_t metadataSize = 0;
};

// Each reads kPvrHeaderBytes at header.
bool IsLegacyPvrHeader(const std::uint8_t* header);
bool IsPvr3Header(const std::uint8_t* header);
LegacyPvrHeader ReadLegacyPvrHeader(const std::uint8_t* header);
Pvr3Header ReadPvr3Header(const std::uint8_t* header);

// The format of a legacy pixel type, FORMAT_UNKNOWN for one without; alpha turns DXT1 into its
// one-bit alpha form.
std::int32_t LegacyPvrFormat(std::uint32_t pixelType, bool alpha);

} // namespace QXC
