// The two PVR header versions as the earlier scenes' images read them.

#include <algorithm>
#include <cstring>

#include "dx11tests/image2d.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/pvr_header.h"

namespace QXC {

namespace {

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
    if (contents.length < kPvrHeaderBytes) {
        return Refuse(path, "PVR header is shorter than 52 bytes");
    }
    const std::uint8_t* header = contents.bytes;
    if (!IsLegacyPvrHeader(header)) {
        return LoadPVR3(path);
    }
    const LegacyPvrHeader fields = ReadLegacyPvrHeader(header);
    // The earlier scenes' images read DXT1 alike with or without the alpha flag.
    const std::int32_t fileFormat = LegacyPvrFormat(fields.pixelType(), false);
    if (fileFormat == FORMAT_UNKNOWN) {
        return false;
    }
    if (fields.dataSize > contents.length - kPvrHeaderBytes) {
        return Refuse(path, "PVR data is shorter than its header declares");
    }
    if (!HoldsFirstLevel(fileFormat, fields.width, fields.height, fields.dataSize)) {
        return Refuse(path, "PVR data is smaller than its first level");
    }
    hasAlpha = fields.hasAlpha();
    Keep(fileFormat, fields.width, fields.height, fields.hasMipLevels() ? fields.mipCount : 0,
         CopyBytes(header + kPvrHeaderBytes, fields.dataSize), fields.dataSize);
    return true;
}

bool Image2D::LoadPVR3(const std::string& path) {
    AssetFile file(path, true);
    const FileBytes contents = Contents(file);
    if (contents.length < kPvrHeaderBytes || !IsPvr3Header(contents.bytes)) {
        return false;
    }
    const std::uint8_t* header = contents.bytes;
    const Pvr3Header fields = ReadPvr3Header(header);
    const std::int32_t fileFormat = Version3Format(fields.pixelFormat);
    if (fileFormat == FORMAT_UNKNOWN) {
        return false;
    }
    if (fields.metadataSize > contents.length - kPvrHeaderBytes) {
        return Refuse(path, "PVR metadata runs past the end of the file");
    }
    const std::uint64_t pixelBytes = contents.length - kPvrHeaderBytes - fields.metadataSize;
    if (!HoldsFirstLevel(fileFormat, fields.width, fields.height, pixelBytes)) {
        return Refuse(path, "PVR data is smaller than its first level");
    }
    // A level count of 0 is read as the first level alone.
    Keep(fileFormat, fields.width, fields.height, fields.levels > 0 ? fields.levels - 1 : 0,
         CopyBytes(header + kPvrHeaderBytes + fields.metadataSize, pixelBytes), pixelBytes);
    return true;
}

} // namespace QXC
