#pragma once
// Writer of PVR files of the third header version (52-byte little-endian header, no metadata,
// one surface, one face, depth 1, linear colour space, unsigned normalised channels), the
// version the images of the Direct3D 11 library read.

#include <cstdint>
#include <string>
#include <vector>

namespace dx11 {

// Pixel formats of the header: compressed formats by number, others by channel names in the low
// half and their bits in the high half.
constexpr std::uint64_t kPvrETC1 = 6;
constexpr std::uint64_t kPvrBC1 = 7;
constexpr std::uint64_t kPvrRGBA8888 = 0x0808080861626772ull; // "rgba", 8 bits each

struct PvrImage {
    std::uint64_t pixelFormat = kPvrRGBA8888;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Mip levels held in data, the largest first; at least 1.
    std::uint32_t levelCount = 1;
    std::vector<std::uint8_t> data;
};

// The file's bytes: header, then the data.
std::vector<std::uint8_t> MakePVR3(const PvrImage& image);

// Writes MakePVR3 to path, creating missing folders; false with the reason in error.
bool WritePVR3(const std::string& path, const PvrImage& image, std::string& error);

} // namespace dx11
