/*
 * Finds one mip level in a buffer that stores its levels back to back, largest first, by adding up
 * the sizes of those before it.
 */
#include "mip_levels.h"

#include <algorithm>

namespace QXC {

MipLevel FindMipLevel(const LevelLayout& layout, unsigned level) {
    if (level > layout.extraLevels) {
        return {};
    }
    const std::uint64_t blockWidth = std::max(layout.blockWidth, 1u);
    const std::uint64_t blockHeight = std::max(layout.blockHeight, 1u);
    std::uint64_t offset = 0;
    std::uint64_t width = layout.width;
    std::uint64_t height = layout.height;
    for (unsigned i = 0;; ++i) {
        // A level smaller than a block still fills one: 2 x 2 at 4 bits with 4 x 4 blocks takes 8
        // bytes, a pitch of 2 over 4 rows.
        const std::uint64_t rows = std::max(height, blockHeight);
        const std::uint64_t size =
            SaturatingProduct(SaturatingProduct(std::max(width, blockWidth), rows), layout.bitsPerPixel) / 8;
        if (i == level) {
            MipLevel result;
            result.size = size;
            result.width = static_cast<unsigned>(width);
            result.height = static_cast<unsigned>(height);
            result.rowPitch = size / rows;
            if (layout.data && offset <= layout.dataSize && size <= layout.dataSize - offset) {
                result.data = layout.data + offset;
            }
            return result;
        }
        // Saturating keeps a wrapped offset from passing the bounds check above.
        offset = __builtin_add_overflow(offset, size, &offset) ? UINT64_MAX : offset;
        width = std::max<std::uint64_t>(width / 2, 1);
        height = std::max<std::uint64_t>(height / 2, 1);
    }
}

} // namespace QXC
