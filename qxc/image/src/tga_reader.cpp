/*
 * Decodes true-colour TGA files of 24 or 32 bits, raw or run-length packed, into red-first pixels.
 * LoadTGA works on the file's bytes in memory: it checks the header, finds where the pixels start,
 * allocates the output and runs SwapToRgb or DecodeRunLength on it. ReverseRows then puts the top
 * row first where the file stores it last. The output buffer starts unfilled, so a decoder must
 * write every pixel or the load must fail; the image's fields are set only at the end.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "image_checks.h"
#include "little_endian.h"
#include "qxc/file.h"
#include "qxc/image.h"

namespace QXC {

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint8_t kTypeTrueColour = 2;
constexpr std::uint8_t kTypeRunLength = 10;

// Uncompressed B, G, R(, A) pixels as R, G, B(, A).
void SwapToRgb(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t pixels, unsigned bytesPerPixel) {
    // The two buffers must not be the same: in place, the blue in byte 0 would be overwritten
    // before it is copied to byte 2.
    for (std::uint64_t i = 0; i < pixels; ++i) {
        destination[0] = source[2];
        destination[1] = source[1];
        destination[2] = source[0];
        if (bytesPerPixel == 4) {
            destination[3] = source[3];
        }
        source += bytesPerPixel;
        destination += bytesPerPixel;
    }
}

// SwapRedAndBlue loads file bytes straight into words and masks them by position; on a big-endian
// host the masks would pick other channels.
static_assert(std::endian::native == std::endian::little, "pixel words are composed little-endian");

// One B, G, R(, A) pixel of the file as R, G, B, A bytes in memory order.
template <unsigned BytesPerPixel>
std::uint32_t RgbaOf(const std::uint8_t* source) {
    // Pixels without alpha become opaque. The file bytes 10 20 30 (hex) give 0xFF102030, which
    // StoreRgba writes as 30 20 10 FF.
    const std::uint32_t alpha = BytesPerPixel == 4 ? source[3] : 255u;
    return static_cast<std::uint32_t>(source[2]) | static_cast<std::uint32_t>(source[1]) << 8 |
           static_cast<std::uint32_t>(source[0]) << 16 | alpha << 24;
}

void StoreRgba(std::uint8_t* destination, std::uint32_t rgba) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
                                   static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24)};
    std::memcpy(destination, bytes, 4);
}

// Pixels decoded at a time where the buffers allow, so that short packets take the same path.
constexpr std::uint64_t kChunkPixels = 16;

// B, G, R, A words to R, G, B, A; a fixed count the compiler turns into vector code.
template <std::uint64_t Pixels>
void SwapRedAndBlue(const std::uint8_t* source, std::uint8_t* destination) {
    for (std::uint64_t i = 0; i < Pixels; ++i) {
        std::uint32_t word;
        // Copying through memcpy lets both pointers have any alignment, which matters because
        // packet heads of one byte shift the pixels.
        std::memcpy(&word, source + 4 * i, 4);
        // Green and alpha stay, red and blue trade places: the bytes 10 20 30 40 load as
        // 0x40302010 and become 0x40102030, stored as 30 20 10 40.
        word = (word & 0xff00ff00u) | ((word >> 16) & 0xffu) | ((word & 0xffu) << 16);
        std::memcpy(destination + 4 * i, &word, 4);
    }
}

template <std::uint64_t Pixels>
void Fill(std::uint8_t* destination, std::uint32_t rgba) {
    for (std::uint64_t i = 0; i < Pixels; ++i) {
        StoreRgba(destination + 4 * i, rgba);
    }
}

// Run-length packets into R, G, B, A pixels (alpha 255 for 24-bit files), stopping at the
// pixel count. False when the data ends first.
template <unsigned BytesPerPixel>
bool DecodeRunLength(const std::uint8_t* source, std::uint64_t sourceBytes, std::uint8_t* destination,
                     std::uint64_t pixelCount) {
    const std::uint8_t* const end = source + sourceBytes;
    std::uint8_t* out = destination;
    std::uint64_t produced = 0;
    // At the top of each round, out stands 4 * produced bytes into the destination and source has
    // not passed end. A count is at least 1, so the loop always advances.
    while (produced < pixelCount) {
        if (source == end) {
            return false;
        }
        const std::uint8_t packet = *source++;
        // The low seven bits hold the count less one, so 0x83 is a run of 4 pixels. A packet
        // reaching past the image is cut: with 2 pixels left, that run yields 2.
        const std::uint64_t count = std::min<std::uint64_t>((packet & 0x7f) + 1u, pixelCount - produced);
        if (packet & 0x80) {
            // A run stores a single pixel, however long it is.
            if (static_cast<std::size_t>(end - source) < BytesPerPixel) {
                return false;
            }
            const std::uint32_t pixel = RgbaOf<BytesPerPixel>(source);
            source += BytesPerPixel;
            // Rounds up to whole chunks, so 5 becomes 16 and 20 becomes 32.
            const std::uint64_t chunked = (count + kChunkPixels - 1) / kChunkPixels * kChunkPixels;
            // The surplus must still fit the image. With 100 pixels in all and 90 produced, a run
            // of 5 would fill up to 106, so it is written pixel by pixel.
            if (produced + chunked <= pixelCount) {
                for (std::uint64_t i = 0; i < chunked; i += kChunkPixels) {
                    Fill<kChunkPixels>(out + 4 * i, pixel);
                }
            } else {
                for (std::uint64_t i = 0; i < count; ++i) {
                    Fill<1>(out + 4 * i, pixel);
                }
            }
            // Advances by the true count, not the chunked one, so the next packet overwrites the
            // surplus.
            out += 4 * count;
        } else {
            // The count has already been cut to the image, so the last packet needs to hold only
            // the pixels still wanted.
            if (static_cast<std::uint64_t>(end - source) < count * BytesPerPixel) {
                return false;
            }
            // Only 32-bit pixels have the same size in file and output and can be swapped as
            // words; 24-bit ones are widened one at a time below.
            if constexpr (BytesPerPixel == 4) {
                // Whole chunks when both buffers have room for them: the surplus pixels are
                // overwritten by the next packets.
                const std::uint64_t chunked = (count + kChunkPixels - 1) / kChunkPixels * kChunkPixels;
                // Two separate limits: the surplus must fit the output and must also be readable
                // from the source, where it covers bytes of later packets.
                if (produced + chunked <= pixelCount && static_cast<std::uint64_t>(end - source) >= chunked * 4) {
                    for (std::uint64_t i = 0; i < chunked; i += kChunkPixels) {
                        SwapRedAndBlue<kChunkPixels>(source + 4 * i, out + 4 * i);
                    }
                } else {
                    for (std::uint64_t i = 0; i < count; ++i) {
                        SwapRedAndBlue<1>(source + 4 * i, out + 4 * i);
                    }
                }
                out += 4 * count;
                source += 4 * count;
            } else {
                for (std::uint64_t i = 0; i < count; ++i, out += 4, source += BytesPerPixel) {
                    StoreRgba(out, RgbaOf<BytesPerPixel>(source));
                }
            }
        }
        produced += count;
    }
    return true;
}

// Turns the rows over in place so that the top row comes first.
void ReverseRows(std::uint8_t* pixels, std::uint64_t rowBytes, std::uint32_t rows) {
    std::vector<std::uint8_t> swap(rowBytes);
    // Needs at least one row, since rows - 1 would wrap at 0; LoadTGA refuses such heights. Of 5
    // rows, 0 and 4 then 1 and 3 are exchanged, and the middle one stays.
    for (std::uint32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels + top * rowBytes;
        std::uint8_t* b = pixels + bottom * rowBytes;
        std::memcpy(swap.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, swap.data(), rowBytes);
    }
}

} // namespace

bool Image::LoadTGA(const std::string& path) {
    AssetFile file(path, true);
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(file.GetBuffer());
    const std::int32_t length = file.GetLength();
    if (!bytes || length < 0) {
        return false;
    }
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(length);
    // Every header byte read below lies under index 18, so this one check covers them all.
    if (fileBytes < kHeaderBytes) {
        return RefuseImage(path, "TGA header is shorter than 18 bytes");
    }
    const std::uint8_t type = bytes[2];
    if (type != kTypeTrueColour && type != kTypeRunLength) {
        return RefuseImage(path, "TGA image type is not true colour");
    }
    const unsigned bits = bytes[16];
    if (bits != 24 && bits != 32) {
        return RefuseImage(path, "TGA pixels are neither 24 nor 32 bits");
    }
    // Read as signed, so sides above 32767 turn negative and are refused with the zero ones.
    const std::int16_t fileWidth = ReadS16(bytes + 12);
    const std::int16_t fileHeight = ReadS16(bytes + 14);
    if (fileWidth <= 0 || fileHeight <= 0) {
        return RefuseImage(path, "width and height must be positive");
    }
    // The identification field and a declared colour map come before the pixels.
    std::uint64_t offset = kHeaderBytes + bytes[0];
    // The map is skipped, not used. Its entry count is turned back to unsigned so that counts
    // above 32767 stay positive, and entry bits round up to bytes: 256 entries of 24 bits add 768
    // bytes, and 15-bit entries take 2 bytes each.
    if (bytes[1] == 1) {
        const std::uint64_t entries = static_cast<std::uint16_t>(ReadS16(bytes + 5));
        offset += entries * ((bytes[7] + 7u) / 8u);
    }
    // Keeps the subtraction below from wrapping. An offset equal to the file size passes with no
    // bytes left, and the later length checks refuse it.
    if (offset > fileBytes) {
        return RefuseImage(path, "TGA pixel data is shorter than the image");
    }
    const std::uint8_t* source = bytes + offset;
    const std::uint64_t sourceBytes = fileBytes - offset;
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(fileWidth) * static_cast<std::uint64_t>(fileHeight);
    const unsigned fileBytesPerPixel = bits / 8;
    // Run-length files decode to four bytes a pixel whatever their depth.
    const unsigned bytesPerPixel = type == kTypeRunLength ? 4 : fileBytesPerPixel;
    // The size of the output, not of the file's pixels: a 2 x 2 run-length image of 24 bits needs
    // 16 bytes, not 12.
    const std::uint64_t size = pixelCount * bytesPerPixel;
    if (!CheckPixelBytes(path, size)) {
        return false;
    }

    std::unique_ptr<std::uint8_t[]> pixels = AllocateUnfilledPixels(size);
    if (!pixels) {
        return RefuseImage(path, "pixel data cannot be allocated");
    }
    if (type == kTypeTrueColour) {
        // Raw pixels keep their depth, so size measures the input as well as the output here.
        if (sourceBytes < size) {
            return RefuseImage(path, "TGA pixel data is shorter than the image");
        }
        SwapToRgb(source, pixels.get(), pixelCount, bytesPerPixel);
    } else if (!(fileBytesPerPixel == 4 ? DecodeRunLength<4>(source, sourceBytes, pixels.get(), pixelCount)
                                        : DecodeRunLength<3>(source, sourceBytes, pixels.get(), pixelCount))) {
        return RefuseImage(path, "TGA pixel data is shorter than the image");
    }
    const std::uint64_t pitch = static_cast<std::uint64_t>(fileWidth) * bytesPerPixel;
    // With the top three bits of the descriptor byte all clear, the rows are taken as stored
    // bottom first; if any is set they keep the file's order.
    if ((bytes[17] & 0xE0) == 0) {
        ReverseRows(pixels.get(), pitch, static_cast<std::uint32_t>(fileHeight));
    }
    format = bytesPerPixel == 3 ? FORMAT_RGB888 : FORMAT_RGBA8888;
    width = static_cast<std::uint32_t>(fileWidth);
    height = static_cast<std::uint32_t>(fileHeight);
    rowPitch = pitch;
    // Uses the height member, so it must come after the assignment above.
    faceSize = pitch * height;
    dataSize = size;
    data = std::move(pixels);
    return true;
}

} // namespace QXC
