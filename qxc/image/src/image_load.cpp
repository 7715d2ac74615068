/*
 * Loads an image by trying a fixed list of extensions on the requested name and handing the first
 * file found to the reader for its type. The extension the caller gives is dropped, so a name
 * ending in ".png" may load a ".pvr". Exists applies the same substitution to a shorter list.
 * After the reader returns, Load sets what is common to single pictures: kind, layer count, block
 * size and file name.
 */
#include "qxc/image.h"

#include "qxc/file.h"
#include "qxc/image_files.h"

namespace QXC {

namespace {

// In order of preference.
const char* const kLoadExtensions[] = {".pvr", ".astc", ".tga", ".png", ".raw", ".hdr"};
// Exists does not try .raw and .hdr.
constexpr int kExistsExtensionCount = 4;

} // namespace

bool Image::Load(const std::string& requestedName) {
    Clear();
    if (requestedName.empty()) {
        return false;
    }
    name = requestedName;
    // Cuts at the last dot, so "a.b.png" has the stem "a.b". A name without a dot is refused,
    // though the image has been cleared by then.
    const std::size_t dot = requestedName.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string stem = requestedName.substr(0, dot);
    std::string path;
    std::string extension;
    for (const char* candidate : kLoadExtensions) {
        if (File::Exists(stem + candidate)) {
            path = stem + candidate;
            extension = candidate;
            break;
        }
    }
    if (path.empty()) {
        return false;
    }

    bool loaded = false;
    if (extension == ".pvr") {
        loaded = LoadPVR(path);
    } else if (extension == ".astc") {
        std::uint64_t size = 0;
        std::uint32_t levelWidth = 0;
        std::uint32_t levelHeight = 0;
        std::uint32_t levels = 0;
        // Read into locals, so a failed import does not touch the size and format members.
        std::unique_ptr<std::uint8_t[]> levelData = ImportASTC(path, size, levelWidth, levelHeight, levels);
        if (levelData) {
            mipCount = levels;
            // The block size of the file serves only the level sizes.
            format = FORMAT_ASTC_8x8;
            width = levelWidth;
            height = levelHeight;
            dataSize = size;
            rowPitch = 0;
            // Covers the whole chain of levels, not the top one alone.
            faceSize = size;
            data = std::move(levelData);
            loaded = true;
        }
    } else if (extension == ".tga") {
        loaded = LoadTGA(path);
    } else if (extension == ".png") {
        loaded = LoadPNG(path);
    } else if (extension == ".raw") {
        loaded = LoadRAW(path);
    } else {
        loaded = LoadHDR(path);
    }

    // Runs after a failed reader too, so fileName then tells which file was tried. The block size
    // lookup has to follow the reader, which sets the format.
    kind = IMAGE_2D;
    layers = 1;
    LookUpBlockSize();
    fileName = path;
    return loaded;
}

// True for "a.png" also when just "a.pvr" is there, which matches what Load would pick.
bool Image::Exists(const std::string& candidateName) {
    const std::size_t dot = candidateName.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string stem = candidateName.substr(0, dot);
    for (int i = 0; i < kExistsExtensionCount; ++i) {
        if (File::Exists(stem + kLoadExtensions[i])) {
            return true;
        }
    }
    return false;
}

// The file has no header, so the size is fixed: 1024 x 512 pixels of three 32-bit floats. The
// pitch is 1024 x 12 = 12288 bytes and the whole picture 6291456.
bool Image::LoadRAW(const std::string& path) {
    constexpr std::uint32_t kWidth = 1024;
    constexpr std::uint32_t kHeight = 512;
    constexpr std::uint64_t kPitch = kWidth * 12u;
    AssetFile file(path, true);
    if (!file.Opened()) {
        return false;
    }
    // Zero-filled, so the part a short file does not reach reads as zero; the load still succeeds.
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[kPitch * kHeight]());
    // A shorter file fills only its own length.
    file.Read(pixels.get(), 1, kPitch * kHeight);
    format = FORMAT_RGB32F;
    width = kWidth;
    height = kHeight;
    rowPitch = kPitch;
    faceSize = kPitch * kHeight;
    dataSize = faceSize;
    mipCount = 0;
    data = std::move(pixels);
    return true;
}

} // namespace QXC
