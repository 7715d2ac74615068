// The scene's texture factory: makes VTRL::Texture objects over loaded images and holds the
// anisotropy and the level limit that they apply at commit. Owned by the scene, which must keep
// it alive as long as its textures commit; used on the scene's thread only.
#pragma once

#include <cstdint>

#include "qxc/texture.h"

namespace VTRL {

class TextureFactory : public QXC::TextureFactory
{
public:
    // A VTRL::Texture that takes the image with its name and size and the factory's anisotropy.
    // The caller owns the texture; the texture owns the image. None without an image.
    QXC::Texture* CreateTexture(QXC::Image* image, bool flag) override;

    // 1 at construction; 0 is taken as 1.
    void SetAnisotropy(uint32_t value) { m_anisotropy = value == 0 ? 1 : value; }
    uint32_t GetAnisotropy() const { return m_anisotropy; }

    // The level limit for a largest texture side in texels: floor(log2(size)) + 1; 0 lifts it.
    void SetMaxTextureSize(uint32_t size);
    // Levels a commit keeps at most, counted from the smallest; 0 = no limit.
    uint32_t GetMaxTextureLevels() const { return m_max_texture_levels; }

private:
    uint32_t m_anisotropy = 1;
    uint32_t m_max_texture_levels = 0;
};

}  // namespace VTRL
