#pragma once
// The lighter 2D image of the earlier scenes: one picture with its mip levels, read from a PVR
// (legacy or version 3), ASTC or PNG file, that the Direct3D 11 engine derives its
// self-uploading image from. Loading thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "dx11tests/image_ops.h"
#include "qxc/image.h"
#include "qxc/image_format_table.h"

namespace QXC {

// An image that knows how to upload itself.
class ImageBase {
public:
    virtual ~ImageBase() = default;
    // The two flags are the uploader's; the engine's image ignores them.
    virtual void commit(bool, bool) = 0;
};

class Image2D : public ImageBase {
public:
    Image2D() = default;
    Image2D(const Image2D&) = delete;
    Image2D& operator=(const Image2D&) = delete;
    ~Image2D() override = default;

    // Uploading is the engine's; the base image keeps its pixels.
    void commit(bool, bool) override {}

    // Reads the first of name's stem with ".pvr", ".astc" or ".png" that exists (data-path
    // search). False for an empty name (nothing stored), a name without '.', when no candidate
    // exists, or when the file found cannot be read; the name is kept as fileName otherwise.
    bool Load(const std::string& name);
    // Legacy PVR, or version 3 when the legacy tag is missing. False, nothing kept, for a missing
    // file, an unknown pixel format or version, and (logged) a short or truncated file or data
    // shorter than the first level.
    bool LoadPVR(const std::string& path);
    bool LoadPVR3(const std::string& path);
    // RGB888 or RGBA8888 with eight bits a channel.
    bool LoadPNG(const std::string& path);

    // Replaces ETC1 data by its first level decoded to RGB888 (no extra levels). False, nothing
    // changed, for another format or data shorter than the level.
    bool DecodeETC1();
    // Replaces RGB888 or I8 data by its first level as RGBA8888 (alpha 255, no extra levels).
    // False, nothing changed, for another format or data shorter than the level.
    bool ExpandToRGBA();

    unsigned GetBitsPerPixel() const { return QXC::GetBitsPerPixel(static_cast<unsigned>(format)); }
    // Level 0 to extraLevels, with the block size of the format row (1 x 1 without one).
    MipLevel GetMipLevel(unsigned level) const;

    // Frees the data; clears size, format, kind and extra levels.
    void Release();

    // Texture kind 1 to 6 as for Image; 0 until set by the user.
    std::int32_t kind = IMAGE_EMPTY;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t format = FORMAT_RGB888;
    // Mip levels after the first.
    std::uint32_t extraLevels = 0;
    // The format table row of format; null when it has none or nothing was loaded.
    const ImageFormatInfo* formatRow = nullptr;
    std::string fileName;
    std::uint64_t dataSize = 0;
    // All levels, largest first.
    std::unique_ptr<std::uint8_t[]> data;
    // The legacy PVR header's alpha flag.
    bool hasAlpha = false;

private:
    // Takes the data and its description, and the format row.
    void Keep(std::int32_t newFormat, std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t levels,
              std::unique_ptr<std::uint8_t[]> newData, std::uint64_t newSize);
};

} // namespace QXC
