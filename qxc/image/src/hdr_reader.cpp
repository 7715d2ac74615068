/*
 * Decodes Radiance pictures, whose pixels are three mantissa bytes and a shared exponent, into
 * four floats a pixel. ReadRadianceHDR checks the signature, skips the header, reads the
 * resolution line and then takes each row through ReadScanline and ConvertScanline. The helpers
 * share one file position, so their order is fixed by the file layout. Image::LoadHDR tries the
 * data paths in turn and fills the image from the first file that decodes.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image_checks.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/image_files.h"

namespace QXC {

namespace {

constexpr char kSignature[] = "#?RADIANCE";
// Leaves out the terminating zero, which is not in the file: 10 bytes are compared.
constexpr std::size_t kSignatureBytes = sizeof(kSignature) - 1;
// Longest resolution line, its newline included.
constexpr std::size_t kLineBytes = 208;

// Closes the file on each return path of the reader. Copying is deleted because two owners would
// close the same handle twice.
class CFile {
public:
    explicit CFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~CFile() {
        if (file_) {
            std::fclose(file_);
        }
    }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// Skips the header lines up to and including the first empty one.
bool SkipHeaderLines(std::FILE* file, int previous) {
    // The caller passes the byte it read after the signature as previous, so a newline there
    // followed by another newline already ends the header. Reaching the end of the file first
    // gives false.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\n' && previous == '\n') {
            return true;
        }
        previous = c;
    }
    return false;
}

// Accepts one orientation, rows from the top and columns from the left: "-Y 512 +X 1024" gives
// height 512 and width 1024. Other axis orders or signs fail the match.
bool ReadResolution(std::FILE* file, std::uint32_t& width, std::uint32_t& height) {
    char line[kLineBytes + 1];
    std::size_t used = 0;
    for (;;) {
        const int c = std::fgetc(file);
        // Tested before storing, so used stays at most kLineBytes and the extra array byte is left
        // for the terminating zero.
        if (c == EOF || used == kLineBytes) {
            return false;
        }
        line[used++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    line[used] = 0;
    int rows = 0;
    int columns = 0;
    if (std::sscanf(line, "-Y %d +X %d", &rows, &columns) != 2 || rows <= 0 || columns <= 0) {
        return false;
    }
    height = static_cast<std::uint32_t>(rows);
    width = static_cast<std::uint32_t>(columns);
    return true;
}

// One run-length scanline, component by component; false at the end of the file or for a
// run or literal past the end of the scanline.
bool ReadRunLengthScanline(std::uint8_t* scanline, std::uint32_t width, std::FILE* file) {
    // The scanline holds its four components one after another, each for the full width. Writing
    // at x * 4 + component interleaves them again into 4-byte pixels.
    for (int component = 0; component < 4; ++component) {
        std::uint32_t x = 0;
        while (x < width) {
            int count = std::fgetc(file);
            if (count == EOF) {
                return false;
            }
            // A count above 128 is a run: 131 repeats the next byte 3 times. A count up to 128 is
            // followed by that many literal bytes. A count of 0 writes nothing and the loop reads
            // the next count.
            if (count > 128) {
                count -= 128;
                const int value = std::fgetc(file);
                // x is below width here, so the subtraction cannot wrap, and the test comes before
                // the writes to keep them inside the scanline.
                if (value == EOF || static_cast<std::uint32_t>(count) > width - x) {
                    return false;
                }
                for (int i = 0; i < count; ++i, ++x) {
                    scanline[x * 4 + component] = static_cast<std::uint8_t>(value);
                }
            } else {
                if (static_cast<std::uint32_t>(count) > width - x) {
                    return false;
                }
                for (int i = 0; i < count; ++i, ++x) {
                    const int value = std::fgetc(file);
                    if (value == EOF) {
                        return false;
                    }
                    scanline[x * 4 + component] = static_cast<std::uint8_t>(value);
                }
            }
        }
    }
    return true;
}

// Chooses the decoding from the width and the first bytes. The run-length form starts with 2, 2
// and a byte whose top bit is clear, and exists for widths 8 to 32767; other scanlines go to the
// old reader.
bool ReadScanline(std::uint8_t* scanline, std::uint32_t width, std::FILE* file) {
    const int count = static_cast<int>(width);
    if (width < 8 || width > 32767) {
        return ReadRadianceOldScanline(scanline, 0, count, file);
    }
    const int first = std::fgetc(file);
    if (first == EOF) {
        return false;
    }
    if (first != 2) {
        // The byte belongs to the first old-style pixel, so it goes back for the old reader to
        // read all 4 bytes.
        std::ungetc(first, file);
        return ReadRadianceOldScanline(scanline, 0, count, file);
    }
    std::uint8_t rest[3];
    if (std::fread(rest, 1, 3, file) != 3) {
        return false;
    }
    if (rest[0] != 2 || (rest[1] & 0x80) != 0) {
        // The four bytes taken were an ordinary pixel after all. They become pixel 0 and the old
        // reader goes on at index 1. Pixel 0 starts with 2, so it cannot be a repeat marker.
        scanline[0] = 2;
        std::memcpy(scanline + 1, rest, 3);
        return ReadRadianceOldScanline(scanline, 1, count, file);
    }
    return ReadRunLengthScanline(scanline, width, file);
}

// The exponent is biased by 128, and 8 more turns the byte mantissas into fractions, hence 136.
// The pixel (128, 64, 32, 129) has the factor 2^-7 and gives 1.0, 0.5, 0.25. Exponent 0 means
// black.
void ConvertScanline(const std::uint8_t* scanline, std::uint32_t width, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < width; ++x, scanline += 4, row += 16) {
        float pixel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (scanline[3] != 0) {
            const float factor = std::ldexp(1.0f, scanline[3] - 136);
            pixel[0] = scanline[0] * factor;
            pixel[1] = scanline[1] * factor;
            pixel[2] = scanline[2] * factor;
        }
        std::memcpy(row, pixel, sizeof(pixel));
    }
}

} // namespace

// Consecutive repeat markers supply successively higher bytes of the repeat length, so shift grows
// by 8 with each. (1, 1, 1, 4) followed by (1, 1, 1, 1) repeats 4 and then 256 times, 260 pixels
// in all. An ordinary pixel sets shift back to 0.
bool ReadRadianceOldScanline(std::uint8_t* scanline, int first, int count, std::FILE* file) {
    int shift = 0;
    for (int i = first; i < count;) {
        std::uint8_t pixel[4];
        if (std::fread(pixel, 1, 4, file) != 4) {
            return false;
        }
        if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
            // Markers with n = 0 raise shift without advancing i. From 32 on the repeat becomes
            // the largest value, which the next test refuses, so the shift stays within the 64-bit
            // type.
            const std::uint64_t repeat = shift < 32 ? static_cast<std::uint64_t>(pixel[3]) << shift : UINT64_MAX;
            if (i == 0 || repeat > static_cast<std::uint64_t>(count - i)) {
                return false;
            }
            for (std::uint64_t r = 0; r < repeat; ++r, ++i) {
                std::memcpy(scanline + i * 4, scanline + (i - 1) * 4, 4);
            }
            shift += 8;
        } else {
            std::memcpy(scanline + i * 4, pixel, 4);
            ++i;
            shift = 0;
        }
    }
    return true;
}

bool ReadRadianceHDR(const std::string& path, std::uint32_t& widthOut, std::uint32_t& heightOut,
                     std::unique_ptr<std::uint8_t[]>& pixelsOut) {
    CFile file(path);
    if (!file.get()) {
        return false;
    }
    char signature[kSignatureBytes];
    if (std::fread(signature, 1, kSignatureBytes, file.get()) != kSignatureBytes ||
        std::memcmp(signature, kSignature, kSignatureBytes) != 0) {
        return RefuseImage(path, "not a Radiance file");
    }
    const int afterSignature = std::fgetc(file.get());
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (afterSignature == EOF || !SkipHeaderLines(file.get(), afterSignature) ||
        !ReadResolution(file.get(), width, height)) {
        return RefuseImage(path, "Radiance header or resolution line is not readable");
    }
    // Four floats take 16 bytes a pixel. The saturating products make an overflowing size fail the
    // check below instead of wrapping to a small one.
    const std::uint64_t bytes = SaturatingMul(SaturatingMul(width, height), 16);
    if (!CheckPixelBytes(path, bytes)) {
        return false;
    }
    // Must be the zero-filling allocation, because the row loop may stop early. The scanline
    // buffer holds 4 bytes a pixel and is reused for each row.
    std::unique_ptr<std::uint8_t[]> pixels = AllocatePixels(bytes);
    std::unique_ptr<std::uint8_t[]> scanline = AllocatePixels(static_cast<std::uint64_t>(width) * 4);
    if (!pixels || !scanline) {
        return RefuseImage(path, "pixel data cannot be allocated");
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 16;
    for (std::uint32_t y = 0; y < height; ++y) {
        // A bad scanline ends the reading; the rows below stay zero.
        if (!ReadScanline(scanline.get(), width, file.get())) {
            break;
        }
        ConvertScanline(scanline.get(), width, pixels.get() + y * rowBytes);
    }
    // Set after the last failure, so a refused file leaves the caller's values alone. A picture
    // cut short by a bad scanline also arrives here and counts as read.
    widthOut = width;
    heightOut = height;
    pixelsOut = std::move(pixels);
    return true;
}

// The name is appended directly to each data path, so the path must bring its own separator. A
// file that fails to decode does not end the search, and the members change only once one has
// succeeded.
bool Image::LoadHDR(const std::string& hdrName) {
    // Without data paths the working directory is the one place tried.
    const int count = std::max(File::GetDataPathCount(), 1);
    for (int i = 0; i < count; ++i) {
        std::uint32_t fileWidth = 0;
        std::uint32_t fileHeight = 0;
        std::unique_ptr<std::uint8_t[]> pixels;
        if (ReadRadianceHDR(File::GetDataPath(i) + hdrName, fileWidth, fileHeight, pixels)) {
            format = FORMAT_RGBA32F;
            width = fileWidth;
            height = fileHeight;
            // For a width of 1024 the pitch is 16384 bytes; with 512 rows the face takes 8388608.
            rowPitch = 16ull * fileWidth;
            faceSize = rowPitch * fileHeight;
            dataSize = faceSize;
            mipCount = 0;
            data = std::move(pixels);
            return true;
        }
    }
    return false;
}

} // namespace QXC
