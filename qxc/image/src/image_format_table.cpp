/*
 * Finds the block size and name of a pixel format by a linear search of a constant table.
 * Unsupported formats have rows too, with block size 0 x 0, so a non-null result alone does not
 * mean that the block size can be divided by.
 */
#include "qxc/image_format_table.h"

#include "qxc/image.h"

namespace QXC {

// The FORMAT_UNKNOWN row must stay last, because the search stops there and would miss rows behind
// it. Both DXT1 forms carry the same name, so a name does not identify a format.
const ImageFormatInfo kImageFormatTable[kImageFormatTableSize] = {
    {FORMAT_RGB888, 1, 1, 0, 0, "RGB888"},
    {FORMAT_BGR888, 1, 1, 0, 0, "BGR888"},
    {FORMAT_RGBA8888, 1, 1, 0, 0, "RGBA8888"},
    {FORMAT_RGB565, 1, 1, 0, 0, "RGB565"},
    {FORMAT_RGBA5551, 1, 1, 0, 0, "RGBA5551"},
    {FORMAT_RGBA4444, 1, 1, 0, 0, "RGBA4444"},
    {FORMAT_ETC1, 4, 4, 0, 0, "ETC1"},
    {FORMAT_ETC2_RGB, 4, 4, 0, 0, "ETC2 RGB"},
    {FORMAT_ETC2_RGBA, 4, 4, 0, 0, "ETC2 RGBA"},
    {FORMAT_DXT1, 4, 4, 0, 0, "DXT1"},
    {FORMAT_DXT1_A1, 4, 4, 0, 0, "DXT1"},
    {FORMAT_DXT2, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_DXT3, 4, 4, 0, 0, "DXT3"},
    {FORMAT_DXT4, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_DXT5, 4, 4, 0, 0, "DXT5"},
    {FORMAT_PVRTC2, 16, 8, 0, 0, "PVRTC2"},
    {FORMAT_PVRTC4, 8, 8, 0, 0, "PVRTC4"},
    {FORMAT_UNSUPPORTED_28, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_UNSUPPORTED_29, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_UNSUPPORTED_30, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_UNSUPPORTED_31, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_UNSUPPORTED_32, 0, 0, 0, 0, "NOT SUPPORTED"},
    {FORMAT_I8, 1, 1, 0, 0, "I8"},
    {FORMAT_A8, 1, 1, 0, 0, "A8"},
    {FORMAT_IA88, 1, 1, 0, 0, "IA88"},
    {FORMAT_UNKNOWN, 0, 0, 0, 0, "NOT SUPPORTED"},
};

const ImageFormatInfo* FindImageFormatInfo(std::int32_t format) {
    for (const ImageFormatInfo& row : kImageFormatTable) {
        // Tested before the match, so looking up FORMAT_UNKNOWN itself gives null and not the end
        // row.
        if (row.format == FORMAT_UNKNOWN) {
            return nullptr;
        }
        if (row.format == format) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace QXC
