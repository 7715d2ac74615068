/*
 * Builds cube maps and arrays from numbered files into one buffer of equally large faces.
 * LoadFaces loads each name into an Image of its own and compares it with the first, and JoinFaces
 * then copies the data one face after another. JoinFaces relies on the face size that LoadFaces
 * has set and checked. LoadCube, LoadArray and LoadCubeBMP go through LoadSequence, while
 * LoadCubeArray gathers its names itself because they carry a cube number and a face number.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "image_checks.h"
#include "qxc/image.h"
#include "qxc/os.h"

namespace QXC {

namespace {

// Passed as a count, it makes LoadSequence count the existing files first.
constexpr std::int32_t kCountTheFiles = std::numeric_limits<std::int32_t>::max();
// Written in hexadecimal into the names, so the six faces are 8515 to 851a.
constexpr unsigned kFirstCubeFace = 0x8515;

// The pattern filled in, at any length.
std::string Compose(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list sizing;
    // The sizing call uses up its argument list, so it gets a copy and the second call the
    // original.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, sizing);
    va_end(sizing);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra byte is for the terminating zero, which lands on the string's own terminator.
        // A failed sizing call gives an empty string.
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    }
    va_end(args);
    return text;
}

// Loads faces by index until count, an interrupt, a face that does not load or one that does
// not agree with the first. The first face sets the image's format, size, pitch, face size,
// mip count, block size and sRGB flag.
std::vector<std::unique_ptr<Image>> LoadFaces(Image& image, std::int32_t count,
                                              const std::function<std::string(std::int32_t)>& nameOf) {
    std::vector<std::unique_ptr<Image>> faces;
    for (std::int32_t i = 0; i < count; ++i) {
        // An interrupt ends the loop like a failed face: the faces loaded so far are returned, and
        // the caller judges whether they are enough.
        if (IsInterrupted()) {
            break;
        }
        const std::string faceName = nameOf(i);
        auto face = std::make_unique<Image>();
        if (!face->Load(faceName)) {
            if (g_os) {
                g_os->Log("ERROR: file not found=%s", faceName.c_str());
            }
            break;
        }
        if (faces.empty()) {
            image.format = face->format;
            image.width = face->width;
            image.height = face->height;
            image.rowPitch = face->rowPitch;
            // Taken from the face's dataSize, so mip levels stored with the face are part of it.
            image.faceSize = face->dataSize;
            image.mipCount = face->mipCount;
            image.blockWidth = face->blockWidth;
            image.blockHeight = face->blockHeight;
            image.srgb = face->srgb;
        } else if (face->format != image.format || face->width != image.width || face->height != image.height ||
                   face->rowPitch != image.rowPitch || face->mipCount != image.mipCount ||
                   face->dataSize != image.faceSize) {
            // A face of another size would not fit the fixed spacing that JoinFaces uses. It is
            // dropped and the earlier faces stay. The sRGB flag and the block size are not
            // compared.
            if (g_os) {
                g_os->Log("ERROR: faces of a cube map contain images of different size or format( %u vs. %u): %s",
                          static_cast<unsigned>(face->format), static_cast<unsigned>(image.format), faceName.c_str());
            }
            break;
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

// Each face's data at its index x face size.
void JoinFaces(Image& image, const std::vector<std::unique_ptr<Image>>& faces) {
    // Needs at least one face, with each dataSize equal to faceSize. Three faces of 1000 bytes
    // start at 0, 1000 and 2000.
    image.layers = static_cast<std::uint32_t>(faces.size());
    image.dataSize = image.layers * image.faceSize;
    image.data.reset(new std::uint8_t[image.dataSize]);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::copy_n(faces[i]->data.get(), faces[i]->dataSize, image.data.get() + i * image.faceSize);
    }
}

} // namespace

// The pattern must take a string and then an unsigned number. With "%s_%04d.png" and first 1,
// "rock" gives "rock_0001.png", "rock_0002.png" and so on. Returns the number of faces joined,
// which may be less than count; 0 leaves the image cleared.
std::int32_t Image::LoadSequence(const std::string& baseName, const char* pattern, unsigned first,
                                 std::int32_t count) {
    if (baseName.empty()) {
        return 0;
    }
    Clear();
    name = baseName;
    const auto nameOf = [&](std::int32_t i) {
        return Compose(pattern, baseName.c_str(), first + static_cast<unsigned>(i));
    };
    // Counts up to the first missing number, so files after a gap are ignored.
    if (count == kCountTheFiles) {
        count = 0;
        while (!IsInterrupted() && Exists(nameOf(count))) {
            ++count;
        }
    }
    const std::vector<std::unique_ptr<Image>> faces = LoadFaces(*this, count, nameOf);
    if (faces.empty()) {
        return 0;
    }
    JoinFaces(*this, faces);
    return static_cast<std::int32_t>(faces.size());
}

std::int32_t Image::LoadCube(const std::string& cubeName) {
    // LoadSequence does not change kind, so it can be set first. The number of faces is not
    // checked against six here; the return value tells it.
    kind = IMAGE_CUBE;
    return LoadSequence(cubeName, "%s_%04d.png", 1, kCountTheFiles);
}

std::int32_t Image::LoadArray(const std::string& arrayName) {
    kind = IMAGE_ARRAY;
    return LoadSequence(arrayName, "%s_%04d.png", 1, kCountTheFiles);
}

bool Image::LoadCubeBMP(const std::string& cubeName) {
    // All six faces are needed. Load and Exists replace the extension, so the ".bmp" in the
    // pattern serves only to be cut off.
    if (LoadSequence(cubeName, "%s_%0x.bmp", kFirstCubeFace, 6) == 6) {
        kind = IMAGE_CUBE_FACES;
        return true;
    }
    Clear();
    return false;
}

// Faces are named by a three-digit cube number and the face number, such as "sky000_8515.png". The
// search stops at the first missing face, but the names found for that cube stay in the list. One
// full cube and two faces of the next make 8 names, and the remainder by 6 refuses the whole
// array.
std::int32_t Image::LoadCubeArray(const std::string& baseName) {
    std::vector<std::string> names;
    for (int cube = 0;; ++cube) {
        bool complete = true;
        for (unsigned face = 0; face < 6 && complete; ++face) {
            std::string faceName = Compose("%s%03d_%0x.png", baseName.c_str(), cube, kFirstCubeFace + face);
            complete = Exists(faceName);
            if (complete) {
                names.push_back(std::move(faceName));
            }
        }
        if (!complete) {
            break;
        }
    }
    const std::int32_t count = static_cast<std::int32_t>(names.size());
    if (count == 0 || count % 6 != 0) {
        if (g_os) {
            g_os->Log("ERROR: Can not load %s as cube map array! It has invalid number of faces: %d", baseName.c_str(),
                      count);
        }
        return 0;
    }
    // Comes after the name check, so a refused set of names leaves the image's former content in
    // place.
    Clear();
    const std::vector<std::unique_ptr<Image>> faces =
        LoadFaces(*this, count, [&](std::int32_t i) { return names[static_cast<std::size_t>(i)]; });
    // Here a partial result is not kept: an interrupt or a face that does not agree clears the
    // image.
    if (static_cast<std::int32_t>(faces.size()) != count) {
        Clear();
        return 0;
    }
    JoinFaces(*this, faces);
    // Set last, so a failed load keeps the former kind. The value returned is the number of faces,
    // six for each cube.
    kind = IMAGE_CUBE_ARRAY;
    return count;
}

} // namespace QXC
