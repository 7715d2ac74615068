/*
 * Operates on images held in memory: allocates and copies them, converts pixel formats, flips rows
 * and locates mip levels. Pixel data is a run of faces that start `faceSize` bytes apart, and the
 * conversions and the flip check with HoldsFaces that all of them fit before touching a byte.
 * ConvertFormat passes each pixel through one 32-bit RGBA value, read by ReadPixel and stored by
 * WritePixel, while ETC1 data goes to its own decoders a face at a time. Conversions carry over
 * only the top level and then describe the new buffer with SetPackedLayout.
 */
#include "dx11tests/image_ops.h"

#include <algorithm>
#include <cstring>

#include "dx11tests/etc1.h"
#include "mip_levels.h"
#include "qxc/image_format_table.h"

namespace QXC::ImageOps {

namespace {

// An image with `layers` at 0 still counts as one face, so sizes and loops cover its data.
unsigned Faces(const Image& image) {
    return std::max(image.layers, 1u);
}

// Whether the data holds `bytes` at every face's start.
bool HoldsFaces(const Image& image, std::uint64_t bytes) {
    // With several faces, `bytes` above `faceSize` would run into the next face. A single face
    // skips that test, so its `faceSize` does not matter.
    if (!image.data || (Faces(image) > 1 && bytes > image.faceSize)) {
        return false;
    }
    // Only the last face needs checking, as it reaches furthest: six faces of 64 bytes in 384 put
    // it at 320, with 64 left.
    const std::uint64_t lastFace = static_cast<std::uint64_t>(Faces(image) - 1) * image.faceSize;
    // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
    // overflow.
    return lastFace <= image.dataSize && bytes <= image.dataSize - lastFace;
}

// A format without a table row leaves the block size as it was, so callers set a fallback
// beforehand.
void TakeBlockSize(Image& image) {
    if (const ImageFormatInfo* row = FindImageFormatInfo(image.format)) {
        image.blockWidth = row->blockWidth;
        image.blockHeight = row->blockHeight;
    }
}

// Sets the sizes of tightly packed faces of the format; one level each.
void SetPackedLayout(Image& image, std::int32_t format, unsigned bytesPerPixel) {
    image.format = format;
    // Width, height and layers must be final before this runs. For 4 x 2 RGB888 with 6 layers the
    // sizes become 12, 24 and 144. The cast makes the product 64-bit.
    image.rowPitch = static_cast<std::uint64_t>(image.width) * bytesPerPixel;
    image.faceSize = image.rowPitch * image.height;
    image.dataSize = image.faceSize * Faces(image);
    image.mipCount = 0;
}

// Must list the same formats as ReadPixel, whose 0 for an unknown format looks just like a
// transparent black pixel.
bool CanReadPixel(std::int32_t format) {
    switch (format) {
    case FORMAT_RGB888:
    case FORMAT_BGR888:
    case FORMAT_RGBA8888:
    case FORMAT_RGB565:
    case FORMAT_RGBA5551:
    case FORMAT_RGBA4444:
    case FORMAT_I8:
    case FORMAT_A8:
    case FORMAT_IA88: return true;
    default: return false;
    }
}

// Each channel must be at most 255, or its upper bits spill into the channel to its left.
std::uint32_t Pack(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    return red << 24 | green << 16 | blue << 8 | alpha;
}

// Repeats the top bits at the bottom so the full range is reached: 31 gives 248 | 7 = 255, 16
// gives 128 | 4 = 132.
std::uint32_t Widen5(std::uint32_t value) {
    return value << 3 | value >> 2;
}

// Same idea for six bits: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130.
std::uint32_t Widen6(std::uint32_t value) {
    return value << 2 | value >> 4;
}

std::unique_ptr<Image> DecodeETC1Faces(const Image& source, std::int32_t targetFormat) {
    const std::uint64_t blockBytes = ETC1DataSize(source.width, source.height);
    if (!HoldsFaces(source, blockBytes)) {
        return nullptr;
    }
    // A new target format needs a size here and a case in the switch below; the two must agree,
    // because the buffer is sized from this value.
    const unsigned bytesPerPixel = targetFormat == FORMAT_RGB565 ? 2 : targetFormat == FORMAT_RGB888 ? 3 : 4;
    // The copy brings the name, dimensions and layers but still has the ETC1 sizes, so
    // SetPackedLayout must come before the allocation that uses `dataSize`.
    std::unique_ptr<Image> result = Copy(source, false);
    SetPackedLayout(*result, targetFormat, bytesPerPixel);
    result->data.reset(new std::uint8_t[result->dataSize]);
    for (unsigned face = 0; face < Faces(source); ++face) {
        // Source and result step by different face sizes, one of compressed blocks and one of
        // decoded pixels.
        const std::uint8_t* blocks = source.data.get() + face * source.faceSize;
        std::uint8_t* pixels = result->data.get() + face * result->faceSize;
        switch (targetFormat) {
        case FORMAT_RGB888: DecodeETC1ToRGB888(blocks, pixels, source.width, source.height); break;
        case FORMAT_RGBA8888: DecodeETC1ToRGBA8888(blocks, pixels, source.width, source.height); break;
        default: DecodeETC1ToRGB565(blocks, pixels, source.width, source.height); break;
        }
    }
    TakeBlockSize(*result);
    return result;
}

} // namespace

// FlipVertical relies on this, since swapping rows as bytes works only where each pixel row has
// its own bytes. It accepts formats that ReadPixel does not, such as FORMAT_RGBA32F.
bool IsUncompressed(std::int32_t format) {
    switch (format) {
    case 2:
    case FORMAT_RGBA32F:
    case FORMAT_RGB888:
    case FORMAT_RGBA8888:
    case FORMAT_RGB565:
    case FORMAT_RGBA5551:
    case FORMAT_RGBA4444:
    case FORMAT_I8:
    case FORMAT_A8:
    case FORMAT_IA88: return true;
    default: return format >= 128 && format <= 137;
    }
}

// Drops the old pixels and leaves the new ones uninitialised, so the caller must fill them. `name`
// and `srgb` keep their values.
void Allocate(Image& image, unsigned width, unsigned height, std::int32_t format) {
    image.data.reset();
    image.width = width;
    image.height = height;
    image.layers = 1;
    image.mipCount = 0;
    image.format = format;
    image.kind = IMAGE_2D;
    // 1 x 1 stands for formats that TakeBlockSize finds no row for.
    image.blockWidth = 1;
    image.blockHeight = 1;
    switch (format) {
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1: image.rowPitch = 2ull * width; break;
    case FORMAT_DXT5: image.rowPitch = 4ull * width; break;
    // Rounds up to whole bytes: 3 pixels of 4 bits are 12 bits, and (12 + 7) / 8 gives 2.
    default: image.rowPitch = (static_cast<std::uint64_t>(width) * GetBitsPerPixel(static_cast<unsigned>(format)) + 7) / 8; break;
    }
    image.faceSize = image.rowPitch * height;
    image.dataSize = image.faceSize;
    image.data.reset(new std::uint8_t[image.dataSize]);
    TakeBlockSize(image);
}

// Without `copyData` the result has null data while its size fields still describe the source, so
// the caller must supply a buffer or new sizes.
std::unique_ptr<Image> Copy(const Image& source, bool copyData) {
    auto copy = std::make_unique<Image>();
    copy->name = source.name;
    copy->dataSize = source.dataSize;
    copy->rowPitch = source.rowPitch;
    copy->faceSize = source.faceSize;
    copy->kind = source.kind;
    copy->format = source.format;
    copy->srgb = source.srgb;
    copy->width = source.width;
    copy->height = source.height;
    copy->layers = source.layers;
    copy->mipCount = source.mipCount;
    copy->blockWidth = source.blockWidth;
    copy->blockHeight = source.blockHeight;
    if (copyData && source.data) {
        copy->data.reset(new std::uint8_t[source.dataSize]);
        std::memcpy(copy->data.get(), source.data.get(), source.dataSize);
    }
    return copy;
}

// Leaves the source alone and returns a new image, or null for other format pairs and for data too
// short. Equal formats also give null, unlike ConvertFormat, which reports success.
std::unique_ptr<Image> Convert(const Image& source, std::int32_t targetFormat) {
    if (source.format == FORMAT_RGB888 && targetFormat == FORMAT_RGBA8888) {
        std::unique_ptr<Image> result = Copy(source, false);
        if (!ExpandToRGBA(source, *result)) {
            return nullptr;
        }
        TakeBlockSize(*result);
        return result;
    }
    if (source.format == FORMAT_ETC1 &&
        (targetFormat == FORMAT_RGB888 || targetFormat == FORMAT_RGBA8888 || targetFormat == FORMAT_RGB565)) {
        return DecodeETC1Faces(source, targetFormat);
    }
    return nullptr;
}

// The pixels go to a separate buffer first, so source and destination may be the same image and a
// refusal changes nothing. Rows are read as tightly packed; `rowPitch` is not consulted.
bool ExpandToRGBA(const Image& source, Image& destination) {
    const unsigned sourceBytes = source.format == FORMAT_RGB888 ? 3 : source.format == FORMAT_I8 ? 1 : 0;
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(source.width) * source.height;
    // A size of 0 marks a format that cannot be expanded. The product saturates, as a wrapped
    // small value could pass the check.
    if (sourceBytes == 0 || !HoldsFaces(source, SaturatingProduct(pixelCount, sourceBytes))) {
        return false;
    }
    const unsigned faces = Faces(source);
    auto pixels = std::make_unique<std::uint8_t[]>(pixelCount * 4 * faces);
    for (unsigned face = 0; face < faces; ++face) {
        const std::uint8_t* in = source.data.get() + face * source.faceSize;
        std::uint8_t* out = pixels.get() + face * pixelCount * 4;
        for (std::uint64_t i = 0; i < pixelCount; ++i, in += sourceBytes, out += 4) {
            out[0] = in[0];
            out[1] = sourceBytes == 3 ? in[1] : in[0];
            out[2] = sourceBytes == 3 ? in[2] : in[0];
            out[3] = 255;
        }
    }
    destination.width = source.width;
    destination.height = source.height;
    destination.layers = source.layers;
    SetPackedLayout(destination, FORMAT_RGBA8888, 4);
    destination.data = std::move(pixels);
    return true;
}

bool ConvertFormat(Image& image, std::int32_t targetFormat) {
    if (image.format == targetFormat) {
        return true;
    }
    std::uint8_t probe[4] = {};
    // One trial write yields both the pixel size and whether the target can be written. RGB565 and
    // RGBA5551 can be read but not written, so they give -1 here.
    const int targetBytes = WritePixel(0, probe, targetFormat);
    const unsigned sourceBytes = GetBitsPerPixel(static_cast<unsigned>(image.format)) / 8;
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(image.width) * image.height;
    if (!CanReadPixel(image.format) || targetBytes < 0 || !HoldsFaces(image, SaturatingProduct(pixelCount, sourceBytes))) {
        return false;
    }
    const unsigned faces = Faces(image);
    auto pixels = std::make_unique<std::uint8_t[]>(pixelCount * static_cast<unsigned>(targetBytes) * faces);
    std::uint8_t* out = pixels.get();
    for (unsigned face = 0; face < faces; ++face) {
        // `in` restarts at each face because source faces may have bytes between them, while `out`
        // runs on, as the result is packed.
        const std::uint8_t* in = image.data.get() + face * image.faceSize;
        for (std::uint64_t i = 0; i < pixelCount; ++i, in += sourceBytes) {
            out += WritePixel(ReadPixel(in, image.format), out, targetFormat);
        }
    }
    image.data = std::move(pixels);
    SetPackedLayout(image, targetFormat, static_cast<unsigned>(targetBytes));
    return true;
}

std::uint32_t ReadPixel(const std::uint8_t* pixel, std::int32_t format) {
    switch (format) {
    case FORMAT_RGB888: return Pack(pixel[0], pixel[1], pixel[2], 255);
    case FORMAT_BGR888: return Pack(pixel[2], pixel[1], pixel[0], 255);
    case FORMAT_RGBA8888: return Pack(pixel[0], pixel[1], pixel[2], pixel[3]);
    case FORMAT_RGB565: {
        // 16-bit pixels are read high byte first: bytes 0xf8, 0x00 make 0xf800, whose top five
        // bits are 31, full red.
        const std::uint32_t bits = static_cast<std::uint32_t>(pixel[0]) << 8 | pixel[1];
        return Pack(Widen5(bits >> 11), Widen6(bits >> 5 & 0x3f), Widen5(bits & 0x1f), 255);
    }
    case FORMAT_RGBA5551: {
        const std::uint32_t bits = static_cast<std::uint32_t>(pixel[0]) << 8 | pixel[1];
        return Pack(Widen5(bits >> 11), Widen5(bits >> 6 & 0x1f), Widen5(bits >> 1 & 0x1f), (bits & 1) ? 255 : 0);
    }
    case FORMAT_RGBA4444:
        return Pack((pixel[0] >> 4) * 0x11u, (pixel[0] & 0xfu) << 4, (pixel[1] >> 4) * 0x11u, (pixel[1] & 0xfu) << 4);
    case FORMAT_I8: return Pack(pixel[0], pixel[0], pixel[0], 255);
    // Alpha alone reads as black, so converting A8 to I8 gives 0 throughout.
    case FORMAT_A8: return Pack(0, 0, 0, pixel[0]);
    case FORMAT_IA88: return Pack(pixel[0], pixel[0], pixel[0], pixel[1]);
    default: return 0;
    }
}

// Returns the number of bytes written, by which ConvertFormat advances, or -1 with nothing
// written.
int WritePixel(std::uint32_t rgba, std::uint8_t* pixel, std::int32_t format) {
    const std::uint8_t red = static_cast<std::uint8_t>(rgba >> 24);
    const std::uint8_t green = static_cast<std::uint8_t>(rgba >> 16);
    const std::uint8_t blue = static_cast<std::uint8_t>(rgba >> 8);
    const std::uint8_t alpha = static_cast<std::uint8_t>(rgba);
    // 0.3 R + 0.59 G + 0.11 B truncated, in integers so that white stays 255.
    const auto luminance = [&] { return static_cast<std::uint8_t>((30u * red + 59u * green + 11u * blue) / 100u); };
    switch (format) {
    case FORMAT_RGB888: pixel[0] = red; pixel[1] = green; pixel[2] = blue; return 3;
    case FORMAT_BGR888: pixel[0] = blue; pixel[1] = green; pixel[2] = red; return 3;
    case FORMAT_RGBA8888: pixel[0] = red; pixel[1] = green; pixel[2] = blue; pixel[3] = alpha; return 4;
    case FORMAT_RGBA4444:
        // Keeps the upper four bits of each channel: red 0xab and green 0xcd share the byte 0xac.
        pixel[0] = static_cast<std::uint8_t>((red & 0xf0) | green >> 4);
        pixel[1] = static_cast<std::uint8_t>((blue & 0xf0) | alpha >> 4);
        return 2;
    case FORMAT_I8: pixel[0] = luminance(); return 1;
    case FORMAT_A8: pixel[0] = alpha; return 1;
    case FORMAT_IA88: pixel[0] = luminance(); pixel[1] = alpha; return 2;
    default: return -1;
    }
}

// Works in place on the top level of each face; levels below it are not flipped.
bool FlipVertical(Image& image) {
    const std::uint64_t pitch = image.rowPitch;
    if ((image.kind != IMAGE_2D && image.kind != IMAGE_CUBE && image.kind != IMAGE_ARRAY) ||
        !IsUncompressed(image.format) || !HoldsFaces(image, SaturatingProduct(pitch, image.height))) {
        return false;
    }
    auto row = std::make_unique<std::uint8_t[]>(pitch);
    for (unsigned face = 0; face < Faces(image); ++face) {
        std::uint8_t* rows = image.data.get() + face * image.faceSize;
        // Stops at the middle: with 5 rows, 0 swaps with 4 and 1 with 3, and row 2 stays. Height 0
        // never enters the loop, so `height - 1` cannot wrap.
        for (unsigned y = 0; y < image.height / 2; ++y) {
            std::uint8_t* top = rows + y * pitch;
            std::uint8_t* bottom = rows + (image.height - 1 - y) * pitch;
            std::memcpy(row.get(), top, pitch);
            std::memcpy(top, bottom, pitch);
            std::memcpy(bottom, row.get(), pitch);
        }
    }
    return true;
}

// The walk starts at the beginning of the data, so it covers the first face. The result points
// into the image's own buffer and dies with it. Block sizes are signed, so they are raised to 1
// before the cast.
MipLevel GetMipLevel(const Image& image, unsigned level) {
    return FindMipLevel({image.data.get(), image.dataSize, image.width, image.height,
                         static_cast<unsigned>(std::max(image.blockWidth, 1)),
                         static_cast<unsigned>(std::max(image.blockHeight, 1)),
                         GetBitsPerPixel(static_cast<unsigned>(image.format)), image.mipCount},
                        level);
}

} // namespace QXC::ImageOps
