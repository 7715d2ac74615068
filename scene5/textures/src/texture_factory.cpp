/*
 * Wraps an image in a texture that carries the factory's anisotropy, and keeps the size limit as a
 * mip count: 1024 becomes 11 levels.
 */
#include "scene5/texture_factory.h"

#include "qxc/math_utils.h"
#include "scene5/texture.h"

namespace VTRL {

QXC::Texture* TextureFactory::CreateTexture(QXC::Image* image, bool /*flag*/)
{
    if (!image)
        return nullptr;
    auto* texture = new Texture(this);
    texture->setImage(image);
    texture->SetAnisotropy(m_anisotropy);
    return texture;
}

void TextureFactory::SetMaxTextureSize(uint32_t size)
{
    m_max_texture_levels = QXC::GetMipmapCount(size, size);
}

}  // namespace VTRL
