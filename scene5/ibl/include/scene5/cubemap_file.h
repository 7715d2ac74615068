// The environment cube-map file: a version-3 PVR container of six shared-exponent (RGB9E5,
// 4 bytes per pixel) faces per mip level, level-major, face-minor, with no metadata; the pixel
// data follows the 52-byte little-endian header directly. Plain functions, no graphics layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VTRL {

struct CubemapHeader
{
    static constexpr size_t kSize = 52;
    static constexpr uint32_t kDefaultVersion = 0x03525650;  // "PVR" 3

    uint32_t version = kDefaultVersion;
    uint32_t flags = 0;
    uint64_t pixel_format = ~uint64_t{0};
    uint32_t colour_space = 0;
    uint32_t channel_type = 0;
    uint32_t height = 1;
    uint32_t width = 1;
    uint32_t depth = 1;
    uint32_t surfaces = 1;
    uint32_t faces = 1;
    uint32_t mip_count = 1;
    uint32_t metadata_size = 0;
};

struct CubemapImages
{
    uint32_t size = 0;
    uint32_t mip_count = 0;
    // One per level and face, level-major, face-minor.
    std::vector<std::vector<uint8_t>> images;
};

// The pixel format written: the predefined shared-exponent RGB9E5 code, by which the asset
// core's image reader knows the file too.
constexpr uint64_t kCubemapPixelFormat = 19;

// The largest face side and the most pixel bytes (all levels and faces) a file may declare.
constexpr uint32_t kMaxCubemapSize = 8192;
#ifndef SCENE5_CUBEMAP_MAX_BYTES
#define SCENE5_CUBEMAP_MAX_BYTES (512u << 20)
#endif
constexpr uint64_t kMaxCubemapBytes = SCENE5_CUBEMAP_MAX_BYTES;

// The header's fields from the first bytes; fields a short file does not cover keep their
// defaults (see CubemapHeader).
CubemapHeader ReadCubemapHeader(const uint8_t* data, size_t size);
// Bytes of one face of the level: max(1, size >> level)^2 x 4.
uint64_t CubemapFaceBytes(uint32_t size, uint32_t level);
// Whether the header describes a cube the loader takes: square faces of 1 to kMaxCubemapSize
// texels, 1 to log2(size) + 1 levels, at most kMaxCubemapBytes of pixel data, and a file that
// holds at least the first face of level 0 (a file cut later is zero-filled).
bool IsAcceptedCubemapHeader(const CubemapHeader& header, size_t file_size);
// The faces of an accepted file, bytes the file lacks at its end zero; false for a file whose
// header is not accepted, with nothing allocated.
bool ReadCubemapImages(const uint8_t* data, size_t size, CubemapImages& out);

// The bytes of a cube-map file with the given faces (level-major, face-minor).
std::vector<uint8_t> WriteCubemapFile(uint32_t size, uint32_t mip_count,
                                      const std::vector<std::vector<uint8_t>>& images);

}  // namespace VTRL
