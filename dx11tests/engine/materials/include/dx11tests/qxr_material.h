#pragma once
// The shader side of a Direct3D 11 scene material: from the material's name, textures and
// configuration and the scene's options it decides which vertex and pixel shader files each of
// its five shaders uses and which defines they are built with, then has them created through
// CreateShader, which the scene engine's material implements over the precompiled shader cache.
// Test thread only.

#include <set>
#include <string>
#include <string_view>

#include <qxc/material.h>

class Shader;

namespace QXR {

// Defines in ascending byte order, without duplicates; a define is a name, optionally followed
// by a blank and a value.
using DefineSet = std::set<std::string>;

// Index of a shader within each of the material's two shader sets.
enum MeshKind : int { MESH_PLAIN = 0, MESH_SKINNED = 1, MESH_INSTANCED = 2 };

class Material : public QXC::Material {
public:
    static constexpr int kMeshKindCount = 3;

    // The base material with the name, then this class's defaults.
    explicit Material(const std::string& name);
    ~Material() override = default;

    // The base's defaults, then no shaders and the tessellation parameters factor 16, scale 1,
    // bias 0, maximum distance 100000.
    void SetDefaults() override;

    // Builds and creates the normal shaders (plain, skinned, instanced) and the depth-only ones
    // (plain, skinned), replacing all of them. `sceneOptions` holds blank-separated words: the
    // shadow technique ("shadow_depth_map_depth", "shadow_depth_map_color",
    // "shadow_simple_projective"), "soft_shadow" and the scene version word ("SV_25", "SV_27",
    // "SV_30", ...); empty when the scene gives none. `boneText` follows "SKELETAL" in the
    // skinned defines (" 32 " for a bone limit of 32). May change the material type and
    // transparency by the material's name. The material's own defines (`defines`, and the
    // configuration's `defineLists[0]`) go into every set. Every shader is attempted even after
    // a failure; returns 0 or the status of a failed creation (QXC_SHADER_ERROR when the
    // creation returned no shader without setting one).
    virtual int BuildShaders(std::string_view sceneOptions, std::string_view boneText);

    // Creates (or finds) the shader pair of the two files built with the defines; null on
    // failure, after setting `status` to a non-zero code. The pair belongs to the shader cache.
    virtual Shader* CreateShader(const std::string& vertexFile, const std::string& pixelFile,
                                 const DefineSet& defines, int& status) = 0;

    // The shader for a mesh kind in the normal or the depth-only set; null when not created
    // (the depth-only instanced shader never is).
    Shader* GetShader(MeshKind kind, bool depthOnly) const {
        return depthOnly ? depthOnlyShaders[kind] : normalShaders[kind];
    }

    // Borrowed from the shader cache; never deleted here.
    Shader* normalShaders[kMeshKindCount] = {};
    Shader* depthOnlyShaders[kMeshKindCount] = {};

private:
    void ClearShadersAndTessellation();
};

} // namespace QXR
