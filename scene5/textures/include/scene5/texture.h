// The scene engine's texture: the asset core's texture whose image is uploaded once to the
// graphics layer and from then on known only by its graphics-layer id. Commit chooses the
// graphics-layer format, the mipmaps and the levels uploaded, and drops levels above the factory's
// level limit; the pixel data is not kept on the CPU afterwards.
//
// Created by VTRL::TextureFactory and used on the scene's thread only. The graphics layer keeps
// owning the uploaded texture: nothing here releases it.
#pragma once

#include <cstdint>

#include "qxc/status.h"
#include "qxc/texture.h"

namespace VTRL {

class TextureFactory;

class Texture : public QXC::Texture
{
public:
    // The texture owns the image it is given (releaseImageAfterCommit is set).
    explicit Texture(TextureFactory* factory);
    // Frees an owned image that was never committed.
    ~Texture() override;

    int bind() override { return 0; }
    // Uploads a two-dimensional image through Commit2D; any other kind logs "Texture - Commit:
    // Unsupported image type! %s" and fails. Either way an owned image is freed and detached.
    bool commit() override;
    int release() override { return 0; }
    int setVideoTime(float /*time_seconds*/) override { return 0; }
    uint32_t GetId() override { return m_ngl_texture_id; }

    // Anisotropic filtering level; 0 is taken as 1.
    void SetAnisotropy(uint32_t value) { m_anisotropy = value == 0 ? 1 : value; }
    uint32_t GetAnisotropy() const { return m_anisotropy; }

    // QXC_OK, or QXC_UNKNOWNERROR with the reason in the log; the image must be attached.
    QXC::QXC_Status Commit2D();

    // Set by a successful commit: 2 (two-dimensional) and the levels uploaded; 0 before.
    int32_t GetTextureType() const { return m_texture_type; }
    uint32_t GetLevelCount() const { return m_level_count; }
    TextureFactory* GetFactory() const { return m_texture_factory; }

private:
    uint32_t m_ngl_texture_id = 0;
    TextureFactory* m_texture_factory = nullptr;  // not owned
    uint32_t m_anisotropy = 1;
    int32_t m_texture_type = 0;
    uint32_t m_level_count = 0;
};

}  // namespace VTRL
