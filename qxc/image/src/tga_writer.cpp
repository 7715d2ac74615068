/*
 * Writes images as uncompressed 24-bit TGA files. SaveTGA has ConvertRowsToBGR build a blue-first
 * copy with the bottom row first, then writes an 18-byte header and that copy. Alpha is dropped.
 * An unsupported format yields null from the conversion and ends the save before a file is
 * created.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qxc/image.h"
#include "qxc/image_files.h"
#include "qxc/os.h"

namespace QXC {

// The stride's size is the length of a destination row and must be at least 3 * width; its sign
// sets the order. With height 3 and stride -12, source row 0 lands in row 2, at byte 24. Bytes
// beyond the pixels of a wider row are left unset.
std::unique_ptr<std::uint8_t[]> ConvertRowsToBGR(unsigned width, unsigned height, const std::uint8_t* pixels,
                                                 unsigned sourceRowBytes, std::int32_t format, int destinationStride) {
    if (format != FORMAT_RGB888 && format != FORMAT_BGR888 && format != FORMAT_RGBA8888) {
        return nullptr;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(std::abs(destinationStride));
    std::unique_ptr<std::uint8_t[]> converted(new std::uint8_t[rowBytes * height]);
    for (unsigned y = 0; y < height; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * sourceRowBytes;
        const unsigned row = destinationStride > 0 ? y : height - 1 - y;
        std::uint8_t* destination = converted.get() + row * rowBytes;
        if (format == FORMAT_BGR888) {
            std::memcpy(destination, source, 3u * width);
            continue;
        }
        const unsigned step = format == FORMAT_RGBA8888 ? 4 : 3;
        for (unsigned x = 0; x < width; ++x, source += step, destination += 3) {
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
        }
    }
    return converted;
}

bool SaveTGA(const std::string& path, unsigned width, unsigned height, const std::uint8_t* pixels, std::int32_t format,
             bool rowsAreBottomUp) {
    const unsigned sourceRowBytes = width * GetBitsPerPixel(static_cast<unsigned>(format)) / 8;
    const int stride = static_cast<int>(3 * width);
    // Bottom-up rows keep their order and top-down rows are turned over, so the file is bottom
    // first either way. That matches the zero descriptor byte below, which LoadTGA reads the same
    // way.
    std::unique_ptr<std::uint8_t[]> bgr =
        ConvertRowsToBGR(width, height, pixels, sourceRowBytes, format, rowsAreBottomUp ? stride : -stride);
    if (!bgr) {
        return false;
    }
    std::uint8_t header[18] = {};
    header[2] = 2;
    // Sizes are stored low byte first: a width of 300 becomes 44 and 1.
    header[12] = static_cast<std::uint8_t>(width);
    header[13] = static_cast<std::uint8_t>(width >> 8);
    header[14] = static_cast<std::uint8_t>(height);
    header[15] = static_cast<std::uint8_t>(height >> 8);
    header[16] = 24;
    std::FILE* file = std::fopen(path.c_str(), "wb+");
    if (!file) {
        if (g_os) {
            g_os->Log("Failed to open file for write: %s", path.c_str());
        }
        return false;
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * height * 3;
    // The pixels are written only if the header was. The closing further down calls fclose before
    // it looks at the flag, so the file is closed after a failed write too.
    bool written = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
    written = written && std::fwrite(bgr.get(), 1, pixelBytes, file) == pixelBytes;
    // A full disk may show only when the buffered bytes are flushed at closing.
    written = std::fclose(file) == 0 && written;
    // What was written stays on disk; only the log and the result tell of the failure.
    if (!written && g_os) {
        g_os->Log("Failed to write file: %s", path.c_str());
    }
    return written;
}

} // namespace QXC
