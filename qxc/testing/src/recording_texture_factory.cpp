/*
 * Creates textures whose commit checks the image's kind and format and hands out an id, without a
 * graphics call. The commit count includes failed commits.
 */
#include "qxc/testing/recording_texture_factory.h"

#include "qxc/image.h"
#include "qxc/os.h"

namespace QXC::Testing {

namespace {

bool IsUploadable(const Image& image) {
    if (image.kind != IMAGE_2D) {
        return false;
    }
    switch (image.format) {
    case FORMAT_RGBA32F:
    case FORMAT_RGB888:
    case FORMAT_RGBA8888:
    case FORMAT_ASTC_4x4:
    case FORMAT_ASTC_6x6:
    case FORMAT_RGB9E5:
    case FORMAT_ETC2_RGB:
    case FORMAT_ETC2_RGB_A1:
    case FORMAT_ETC2_RGBA:
    case FORMAT_DXT1:
    case FORMAT_DXT1_A1:
    case FORMAT_DXT5: return true;
    default: return false;
    }
}

} // namespace

bool RecordingTexture::commit() {
    ++commitCount;
    // The null test must come first. A failed commit leaves id and image as they were.
    if (!image || !IsUploadable(*image)) {
        if (g_os) {
            g_os->Log("Texture - Commit: Unsupported image type! %s", image ? image->name.c_str() : "");
        }
        return false;
    }
    // One counter serves all textures, so ids start at 1 and a repeated commit takes a new one.
    static std::uint32_t nextId = 1;
    id = nextId++;
    if (releaseImageAfterCommit) {
        delete image;
        // Cleared because the image is gone; another commit without a new image then fails.
        image = nullptr;
    }
    return true;
}

Texture* RecordingTextureFactory::CreateTexture(Image* image, bool flag) {
    ++createCount;
    lastFlag = flag;
    auto* texture = new RecordingTexture;
    texture->setImage(image);
    return texture;
}

} // namespace QXC::Testing
