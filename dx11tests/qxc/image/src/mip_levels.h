#pragma once
// The mip-level walk both image classes share.

#include <cstdint>

#include "dx11tests/image_ops.h"

namespace QXC {

// a x b, or the largest value when the product does not fit.
inline std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

struct LevelLayout {
    const std::uint8_t* data;  // may be null
    std::uint64_t dataSize;
    unsigned width;
    unsigned height;
    unsigned blockWidth;
    unsigned blockHeight;
    unsigned bitsPerPixel;
    // Levels below the top one.
    unsigned extraLevels;
};

// Level 0 to extraLevels; an empty level above that. The data pointer is null unless the whole
// level lies within the data.
MipLevel FindMipLevel(const LevelLayout& layout, unsigned level);

} // namespace QXC
