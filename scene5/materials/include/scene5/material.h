// The scene engine's material: the asset core's material plus the shader codes of its three
// variants (plain, skeletal, instanced), which the mesh passes draw with. Created by
// VTRL::MaterialFactory, owned by the scene's material list, used on the scene's thread.
#pragma once

#include <cstdint>
#include <string>

#include "qxc/material.h"
#include "qxc/status.h"

namespace QXC {
class Texture;
}

namespace VTRL {

class Material : public QXC::Material
{
public:
    enum Variant : int
    {
        kPlain = 0,
        kSkeletal = 1,
        kInstanced = 2,
    };
    static constexpr int kVariantCount = 3;

    explicit Material(const std::string& name);
    ~Material() override = default;

    // The asset core's defaults, the shader name "main" and every code 0.
    void SetDefaults() override;

    // Registers the three variants of the named descriptor (an empty shader name means "main")
    // with the process-wide shader factory and keeps their codes. QXC_UNKNOWNERROR (4), logged,
    // when the factory has no descriptor of that name; the codes are then left as they were.
    // Codes belong to the factory that issued them: run again after the factory is rebuilt.
    QXC::QXC_Status Init();

    int32_t GetShaderCode(int variant) const;
    // The texture of the slot; null when empty or outside the slots.
    QXC::Texture* GetTexture(int slot) const;

    // Debug flags for the texture-density and mip-level views; both start false.
    bool IsTextureDensityDebug() const { return reservedBytes[0] != 0; }
    void SetTextureDensityDebug(bool on) { reservedBytes[0] = on ? 1 : 0; }
    bool IsMipLevelDebug() const { return reservedBytes[1] != 0; }
    void SetMipLevelDebug(bool on) { reservedBytes[1] = on ? 1 : 0; }

private:
    int32_t m_shader_codes[kVariantCount] = {0, 0, 0};
};

}  // namespace VTRL
