/*
 * Turns image files into textures with their sampling state set. CreateAndSetup loads the image by
 * kind, has CreateTexture wrap it, translates the flags into filter, mipmap and wrap modes and
 * commits the result; setImage swaps the image of an existing texture.
 */
#include "qxc/texture.h"

#include <memory>

#include "qxc/image.h"

namespace QXC {

void Texture::setImage(Image* newImage) {
    // Saved across release() and written back, so the caller's value outlives the change of image.
    // The new image must not be null, as its name and size are read below.
    const int kept = userValue;
    release();
    image = newImage;
    userValue = kept;
    name = newImage->name;
    width = static_cast<int>(newImage->width);
    height = static_cast<int>(newImage->height);
}

namespace {

bool LoadByKind(Image& image, int kind, const std::string& name) {
    switch (kind) {
    case IMAGE_2D: return image.Load(name);
    case IMAGE_CUBE: return image.LoadCube(name) != 0;
    case IMAGE_CUBE_FACES: return image.LoadCubeBMP(name);
    case IMAGE_ARRAY: return image.LoadArray(name) != 0;
    // Cube arrays are requested with 7; the loaded image is of kind 6.
    case 7: return image.LoadCubeArray(name) != 0;
    default: return false;
    }
}

} // namespace

Texture* TextureFactory::CreateAndSetup(int kind, const std::string& name, unsigned flags) {
    auto image = std::make_unique<Image>();
    if (!LoadByKind(*image, kind, name)) {
        return nullptr;
    }
    Texture* texture = CreateTexture(image.get(), true);
    if (!texture) {
        return nullptr;
    }
    // The texture has the image from here on. On the earlier null returns the unique_ptr still
    // owns it and frees it.
    image.release();
    const int filter = (flags & kNearest) ? Texture::kFilterNearest : Texture::kFilterLinear;
    texture->minFilter = filter;
    texture->magFilter = filter;
    texture->mipmapMode = (flags & kNoMipmaps) ? Texture::kMipmapOff : Texture::kMipmapLinear;
    const int wrap = (flags & kRepeat) ? Texture::kWrapRepeat : Texture::kWrapClamp;
    texture->wrapS = wrap;
    texture->wrapT = wrap;
    texture->wrapR = wrap;
    if (flags & kSrgb) {
        texture->srgb = true;
    }
    if (flags & kAnisotropic) {
        texture->anisotropic = true;
    }
    // Comes last, once the sampling fields are set, so that the commit sees their final values.
    texture->commit();
    return texture;
}

} // namespace QXC
