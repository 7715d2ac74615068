// The two PVR header versions as the earlier scenes' images read them.

#include <algorithm>
#include <cstring>

#include "dx11/image2d.h"
#include "qxc/file.h"
#include "qxc/os.h"

namespace QXC {

namespace {

constexpr std::size_t kHeaderBytes = 52;
constexpr std::uint32_t kLegacyTag = 0x21525650;  // "PVR!"
constexpr std::uint32_t kVersion3 = 0x03525650;
constexpr std::uint32_t kFlagMipLevels = 0x100;
constexpr std::uint32_t kFlagAlpha = 0x8000;

std::uint32_t ReadU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t LegacyFormat(std::uint32_t pixelType) {
    switch (pixelType) {
    case 2: case 19: return FORMAT_RGB565;
    case 4: case 21: return FORMAT_RGB888;
    case 5: case 18: return FORMAT_RGBA8888;
    case 8: case 23: return FORMAT_IA88;
    case 13: case 25: return FORMAT_PVRTC4;
    case 16: return FORMAT_RGBA4444;
    case 17: return FORMAT_RGBA5551;
    case 22: return FORMAT_I8;
    case 24: return FORMAT_PVRTC2;
    case 32: return FORMAT_DXT1;
    case 33: return FORMAT_DXT2;
    case 34: return FORMAT_DXT3;
    case 35: return FORMAT_DXT4;
    case 36: return FORMAT_DXT5;
    case 54: return FORMAT_ETC1;
    default: return FORMAT_UNKNOWN;
    }
}

std::int32_t Version3Format(std::uint64_t pixelFormat) {
    // Above 32 bits the value names channels and their sizes.
    if (pixelFormat > 0xffffffffull) {
        return FORMAT_RGBA8888;
    }
    switch (pixelFormat) {
    case 6: return FORMAT_ETC1;
    case 7: return FORMAT_DXT1;
    case 22: return FORMAT_ETC2_RGB;
    case 23: return FORMAT_ETC2_RGBA;
    default: return FORMAT_UNKNOWN;
    }
}

// The whole file, or empty when it cannot be read.
struct FileBytes {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t length = 0;
};

FileBytes Contents(AssetFile& file) {
    if (!file.Opened() || file.GetLength() < 0) {
        return {};
    }
    return {reinterpret_cast<const std::uint8_t*>(file.GetBuffer()), static_cast<std::uint64_t>(file.GetLength())};
}

// Whether size bytes hold the first level of the format.
bool HoldsFirstLevel(std::int32_t format, std::uint32_t width, std::uint32_t height, std::uint64_t size) {
    Image2D probe;
    probe.format = format;
    probe.formatRow = FindImageFormatInfo(format);
    probe.width = width;
    probe.height = height;
    return probe.GetMipLevel(0).size <= size;
}

// Logs why a damaged file is not read; returns false.
bool Refuse(const std::string& path, const char* reason) {
    if (g_os) {
        g_os->Log("!!!error: image %s: %s", path.c_str(), reason);
    }
    return false;
}

std::unique_ptr<std::uint8_t[]> CopyBytes(const std::uint8_t* bytes, std::uint64_t size) {
    auto copy = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(copy.get(), bytes, size);
    return copy;
}

} // namespace

bool Image2D::LoadPVR(const std::string& path) {
    AssetFile file(path, true);
    const FileBytes contents = Contents(file);
    if (!file.Opened()) {
        return false;
    }
    if (contents.length < kHeaderBytes) {
        return Refuse(path, "PVR header is shorter than 52 bytes");
    }
    const std::uint8_t* header = contents.bytes;
    if (ReadU32(header + 44) != kLegacyTag) {
        return LoadPVR3(path);
    }
    const std::uint32_t fileHeight = ReadU32(header + 4);
    const std::uint32_t fileWidth = ReadU32(header + 8);
    const std::uint32_t fileMips = ReadU32(header + 12);
    const std::uint32_t flags = ReadU32(header + 16);
    const std::uint32_t fileDataSize = ReadU32(header + 20);
    const std::int32_t fileFormat = LegacyFormat(flags & 0xff);
    if (fileFormat == FORMAT_UNKNOWN) {
        return false;
    }
    if (fileDataSize > contents.length - kHeaderBytes) {
        return Refuse(path, "PVR data is shorter than its header declares");
    }
    if (!HoldsFirstLevel(fileFormat, fileWidth, fileHeight, fileDataSize)) {
        return Refuse(path, "PVR data is smaller than its first level");
    }
    hasAlpha = (flags & kFlagAlpha) != 0;
    Keep(fileFormat, fileWidth, fileHeight, (flags & kFlagMipLevels) ? fileMips : 0,
         CopyBytes(header + kHeaderBytes, fileDataSize), fileDataSize);
    return true;
}

bool Image2D::LoadPVR3(const std::string& path) {
    AssetFile file(path, true);
    const FileBytes contents = Contents(file);
    if (contents.length < kHeaderBytes || ReadU32(contents.bytes) != kVersion3) {
        return false;
    }
    const std::uint8_t* header = contents.bytes;
    const std::uint64_t pixelFormat = static_cast<std::uint64_t>(ReadU32(header + 8)) |
                                      static_cast<std::uint64_t>(ReadU32(header + 12)) << 32;
    const std::uint32_t fileHeight = ReadU32(header + 24);
    const std::uint32_t fileWidth = ReadU32(header + 28);
    const std::uint32_t fileLevels = ReadU32(header + 44);
    const std::uint32_t metadataSize = ReadU32(header + 48);
    const std::int32_t fileFormat = Version3Format(pixelFormat);
    if (fileFormat == FORMAT_UNKNOWN) {
        return false;
    }
    if (metadataSize > contents.length - kHeaderBytes) {
        return Refuse(path, "PVR metadata runs past the end of the file");
    }
    const std::uint64_t pixelBytes = contents.length - kHeaderBytes - metadataSize;
    if (!HoldsFirstLevel(fileFormat, fileWidth, fileHeight, pixelBytes)) {
        return Refuse(path, "PVR data is smaller than its first level");
    }
    // A level count of 0 is read as the first level alone.
    Keep(fileFormat, fileWidth, fileHeight, fileLevels > 0 ? fileLevels - 1 : 0,
         CopyBytes(header + kHeaderBytes + metadataSize, pixelBytes), pixelBytes);
    return true;
}

} // namespace QXC
