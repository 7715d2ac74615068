/*
 * Turns a byte buffer into cube-map faces and back. Reading parses the header, checks the declared
 * sizes against fixed bounds and the buffer length, and only then allocates and copies pixels. The
 * writer emits its fields in the order of the offsets the reader uses, so the two must change
 * together.
 */
#include "scene5/cubemap_file.h"

#include <algorithm>
#include <cstring>

namespace VTRL {

namespace {

constexpr uint32_t kFaces = 6;
constexpr uint64_t kBytesPerPixel = 4;

// Little-endian field at the offset, when the data reaches its end.
template <typename T>
void ReadField(const uint8_t* data, size_t size, size_t offset, T& field)
{
    // A field cut midway stays untouched: with 26 bytes, a 4-byte field at offset 24 would need 28
    // and is skipped.
    if (offset + sizeof(T) > size)
        return;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(data[offset + i]) << (8 * i);
    field = value;
}

template <typename T>
void WriteField(std::vector<uint8_t>& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Log2Floor(uint32_t value)
{
    uint32_t log = 0;
    while (value >>= 1)
        ++log;
    return log;
}

}  // namespace

CubemapHeader ReadCubemapHeader(const uint8_t* data, size_t size)
{
    CubemapHeader header;
    ReadField(data, size, 0, header.version);
    ReadField(data, size, 4, header.flags);
    ReadField(data, size, 8, header.pixel_format);
    ReadField(data, size, 16, header.colour_space);
    ReadField(data, size, 20, header.channel_type);
    ReadField(data, size, 24, header.height);
    ReadField(data, size, 28, header.width);
    ReadField(data, size, 32, header.depth);
    ReadField(data, size, 36, header.surfaces);
    ReadField(data, size, 40, header.faces);
    ReadField(data, size, 44, header.mip_count);
    ReadField(data, size, 48, header.metadata_size);
    return header;
}

uint64_t CubemapFaceBytes(uint32_t size, uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such levels go straight to side 1.
    const uint64_t side = level < 32 ? std::max<uint64_t>(1, size >> level) : 1;
    return side * side * kBytesPerPixel;
}

bool IsAcceptedCubemapHeader(const CubemapHeader& header, size_t file_size)
{
    if (header.width != header.height || header.width == 0 || header.width > kMaxCubemapSize)
        return false;
    if (header.mip_count == 0 || header.mip_count > Log2Floor(header.width) + 1)
        return false;
    // With side and level count bounded above, this 64-bit sum cannot overflow. Under the default
    // limit of 512 MiB, a 4096 cube with all 13 levels fits by 8 bytes, while a single 8192 level
    // needs 1.5 GiB and is refused.
    uint64_t total = 0;
    for (uint32_t level = 0; level < header.mip_count; ++level)
        total += kFaces * CubemapFaceBytes(header.width, level);
    if (total > kMaxCubemapBytes)
        return false;
    return file_size >= CubemapHeader::kSize + CubemapFaceBytes(header.width, 0);
}

bool ReadCubemapImages(const uint8_t* data, size_t size, CubemapImages& out)
{
    const CubemapHeader header = ReadCubemapHeader(data, size);
    if (!IsAcceptedCubemapHeader(header, size))
        return false;
    out.size = header.width;
    out.mip_count = header.mip_count;
    out.images.clear();
    out.images.reserve(size_t{header.mip_count} * kFaces);
    size_t offset = CubemapHeader::kSize;
    for (uint32_t level = 0; level < header.mip_count; ++level) {
        const auto bytes = static_cast<size_t>(CubemapFaceBytes(header.width, level));
        for (uint32_t face = 0; face < kFaces; ++face) {
            std::vector<uint8_t> image(bytes, 0);
            // Past the end of the data a face keeps its zeros, and this test also stops size -
            // offset from wrapping. A 4-texel, 3-level file cut to 148 bytes fills face 0, gives
            // face 1 half of its 64 bytes and leaves the other 16 zero.
            if (offset < size)
                std::memcpy(image.data(), data + offset, std::min(bytes, size - offset));
            offset += bytes;
            out.images.push_back(std::move(image));
        }
    }
    return true;
}

std::vector<uint8_t> WriteCubemapFile(uint32_t size, uint32_t mip_count, const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t> out;
    // The explicit template arguments fix each field's width; together they must add up to
    // CubemapHeader::kSize, where the reader expects the pixels.
    WriteField<uint32_t>(out, CubemapHeader::kDefaultVersion);
    WriteField<uint32_t>(out, 0);
    WriteField<uint64_t>(out, kCubemapPixelFormat);
    WriteField<uint32_t>(out, 0);  // linear colour space
    WriteField<uint32_t>(out, 0);  // channel type
    WriteField<uint32_t>(out, size);
    WriteField<uint32_t>(out, size);
    WriteField<uint32_t>(out, 1);  // depth
    WriteField<uint32_t>(out, 1);  // surfaces
    WriteField<uint32_t>(out, kFaces);
    WriteField<uint32_t>(out, mip_count);
    WriteField<uint32_t>(out, 0);  // metadata size
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace VTRL
