/*
 * Gives a material its shader codes. Init finds the descriptor named by shaderNames[0], adds a
 * define per flag that is set and registers three variants with the process-wide ShaderFactory;
 * GetShaderCode then hands them out. The codes belong to the factory present at Init, so a rebuilt
 * factory needs another Init.
 */
#include "scene5/material.h"

#include "qxc/mesh3.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"

namespace VTRL {

Material::Material(const std::string& name) : QXC::Material(name)
{
    // The base constructor has applied the asset core's defaults already.
    shaderNames[0] = "main";
}

void Material::SetDefaults()
{
    QXC::Material::SetDefaults();
    shaderNames[0] = "main";
    for (int32_t& code : m_shader_codes)
        code = 0;
}

QXC::QXC_Status Material::Init()
{
    const std::string descriptor_name = shaderNames[0].empty() ? "main" : shaderNames[0];
    ShaderFactory* factory = ShaderFactory::GetInstance();
    const ShaderDescriptor* named = factory ? factory->FindDescriptor(descriptor_name) : nullptr;
    if (!named) {
        SceneLog("Material::Init - Can not find shader descriptor: %s for material: %s", descriptor_name.c_str(),
                 GetName().c_str());
        // No code has been written yet: a new material keeps 0, one initialised earlier keeps its
        // former codes.
        return QXC::QXC_UNKNOWNERROR;
    }

    ShaderDescriptor plain = *named;
    // The variants must not be registered under the base descriptor's name. Without flags the copy
    // resolves to that descriptor's own code.
    plain.SetName(nullptr);
    if (opacityMode == OPACITY_ALPHA_TEST)
        plain.AddDefine("ALPHA_TEST");
    if (twoSided)
        plain.AddDefine("IS_TWO_SIDED");
    if (IsTextureDensityDebug())
        plain.AddDefine("TEXTURE_DENSITY");
    if (IsMipLevelDebug())
        plain.AddDefine("DEBUG_MIPMAP_LEVEL");

    ShaderDescriptor skeletal = plain;
    skeletal.AddDefine("SKELETAL");
    skeletal.AddDefine("MAX_BONES", static_cast<int>(3 * QXC::g_max_joints));

    ShaderDescriptor instanced = plain;
    instanced.AddDefine("INSTANCED");

    m_shader_codes[kPlain] = static_cast<int32_t>(factory->AddDescriptor(plain));
    m_shader_codes[kSkeletal] = static_cast<int32_t>(factory->AddDescriptor(skeletal));
    m_shader_codes[kInstanced] = static_cast<int32_t>(factory->AddDescriptor(instanced));
    return QXC::QXC_OK;
}

int32_t Material::GetShaderCode(int variant) const
{
    // An index outside the variants gives 0, the same value as before Init.
    return variant >= 0 && variant < kVariantCount ? m_shader_codes[variant] : 0;
}

QXC::Texture* Material::GetTexture(int slot) const
{
    return slot >= 0 && slot < kTextureSlotCount ? textures[slot] : nullptr;
}

}  // namespace VTRL
