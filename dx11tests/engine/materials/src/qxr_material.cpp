/*
 * Turns a material's name, textures and defines and the scene's option words into five shader
 * requests. BuildShaders fills a plain and a skinned plan side by side, taking files and extra
 * defines from the name table or, when no row matches, from the texture slots and animation
 * tracks. The instanced plan is copied from the finished plain one. The colour shaders are created
 * first, because the depth-only pass then adds its define to the same plans. CreateShader supplies
 * the pointers, which replace those in the material's slots.
 */
#include "dx11tests/qxr_material.h"

#include <array>

#include <qxc/status.h>

namespace QXR {

namespace {

// These two values mark a row that keeps the material's own setting, so no row can use -1 as a
// real type or transparency.
constexpr int kTypeUnchanged = -1;
constexpr float kTransparencyUnchanged = -1.0f;

// Materials that the scene draws with shaders of their own, matched in order by name; a
// material no row matches is a scene surface (see SurfaceFiles and AddSurfaceDefines).
struct NameRule {
    const char* name;
    // True compares the whole name, false looks for the text anywhere in it: "wall_torch" matches
    // the "torch" row, but "bike_track_decal_mat12" misses the exact "bike_track_decal_mat1" row.
    bool exact;
    const char* vertexFile;
    const char* pixelFile;
    int type;
    float transparency;
    // Entries a row leaves out are null and are skipped when the defines are added.
    std::array<const char*, 3> defines;
};

// The first matching row wins, so a more specific name must stand before a text it contains:
// "instanced_smoke" comes before "smoke", or it would get the particle shaders. Likewise
// "glow_smoke" takes the "glow" row.
constexpr NameRule kNameRules[] = {
    {"sky", false, "sky.vs", "sky.fs", kTypeUnchanged, kTransparencyUnchanged, {}},
    {"planar_reflection", false, "planar_reflection.vs", "planar_reflection.fs",
     QXC::MATERIAL_PLANAR_REFLECTION, 0.5f, {"TRANSPARENCY", "MASK", "DEP_TEXTURING"}},
    {"omni_light_material", false, "1.vs", "1.fs", QXC::MATERIAL_OMILIGHT, kTransparencyUnchanged, {}},
    {"shadow_caster_projective", false, "shadow_caster0.vs", "shadow_caster0.fs", QXC::MATERIAL_SHADOW_CASTER0,
     kTransparencyUnchanged, {}},
    {"shadow_receiver_projective", false, "shadow_receiver0.vs", "shadow_receiver0.fs",
     QXC::MATERIAL_SHADOW_RECEIVER0, kTransparencyUnchanged, {}},
    {"shadow_caster_depth_depth", false, "shadow_caster0.vs", "shadow_caster0.fs", QXC::MATERIAL_SHADOW_CASTER1,
     kTransparencyUnchanged, {}},
    {"shadow_caster_depth_color", false, "shadow_caster0.vs", "shadow_caster0.fs", QXC::MATERIAL_SHADOW_CASTER1,
     kTransparencyUnchanged, {}},
    {"shadow_receiver_depth_depth", false, "shadow_receiver0.vs", "shadow_receiver1.fs",
     QXC::MATERIAL_SHADOW_RECEIVER1, kTransparencyUnchanged, {}},
    {"shadow_receiver_depth_color", false, "shadow_receiver0.vs", "shadow_receiver1.fs",
     QXC::MATERIAL_SHADOW_RECEIVER1, kTransparencyUnchanged, {}},
    {"instanced_fire", false, "fire.vs", "fire.fs", QXC::MATERIAL_FIRE, kTransparencyUnchanged, {}},
    {"instanced_smoke", false, "fire.vs", "fire.fs", QXC::MATERIAL_SMOKE, kTransparencyUnchanged, {}},
    {"instanced_spark", false, "spark.vs", "spark.fs", QXC::MATERIAL_FLAME, kTransparencyUnchanged, {}},
    {"torch", false, "billboard.vs", "flame.fs", kTypeUnchanged, kTransparencyUnchanged, {}},
    {"glow", false, "billboard.vs", "glow.fs", kTypeUnchanged, kTransparencyUnchanged, {}},
    {"smoke", false, "particle.vs", "smoke.fs", QXC::MATERIAL_SMOKE, kTransparencyUnchanged, {}},
    {"steam", false, "particle.vs", "steam.fs", QXC::MATERIAL_STEAM, kTransparencyUnchanged, {}},
    {"lens_flare", false, "lens_flare.vs", "lens_flare.fs", kTypeUnchanged, kTransparencyUnchanged, {}},
    {"foliage_mat", false, "jungle_background.vs", "jungle_background.fs", kTypeUnchanged,
     kTransparencyUnchanged, {}},
    {"bike_track_decal_mat1", true, "bike_track.vs", "bike_track.fs", kTypeUnchanged, kTransparencyUnchanged, {}},
    {"mblur", true, "mblur.vs", "mblur.fs", kTypeUnchanged, kTransparencyUnchanged, {"DEP_TEXTURING"}},
};

// A plain substring search that knows nothing of word limits, so a new option word must not
// contain an existing one unless both are meant to apply.
bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

const NameRule* FindNameRule(const std::string& name) {
    for (const NameRule& rule : kNameRules) {
        if (rule.exact ? name == rule.name : Contains(name, rule.name)) {
            return &rule;
        }
    }
    return nullptr;
}

// One shader of the material before creation: its files and defines.
struct ShaderPlan {
    std::string vertexFile;
    std::string pixelFile;
    DefineSet defines;

    void AddDefine(const char* define) { defines.insert(define); }
};

} // namespace

// While the base constructor runs, a virtual call cannot reach this class's SetDefaults, so the
// clearing is done here once more.
Material::Material(const std::string& name) : QXC::Material(name) {
    ClearShadersAndTessellation();
}

// The base goes first so that the values of this class are the ones that remain.
void Material::SetDefaults() {
    QXC::Material::SetDefaults();
    ClearShadersAndTessellation();
}

void Material::ClearShadersAndTessellation() {
    for (int kind = 0; kind < kMeshKindCount; ++kind) {
        normalShaders[kind] = nullptr;
        depthOnlyShaders[kind] = nullptr;
    }
    // The base's first tessellation parameter is the tessellation factor of these scenes.
    tessellationReserved = 16.0f;
    tessellationScale = 1.0f;
    tessellationBias = 0.0f;
    tessellationMaxDistance = 100000.0f;
}

// Type and transparency set by a name rule are written to the material itself and stay after the
// call. The slots are overwritten even when a creation fails, so an earlier shader does not
// survive a failed rebuild.
int Material::BuildShaders(std::string_view sceneOptions, std::string_view boneText) {
    ShaderPlan plain;
    ShaderPlan skinned;
    auto addToPlainAndSkinned = [&](const char* define) {
        plain.AddDefine(define);
        skinned.AddDefine(define);
    };

    const bool isVersion30 = Contains(sceneOptions, "SV_30");
    const bool isVersion31 = Contains(sceneOptions, "SV_31");
    if (isVersion30) {
        addToPlainAndSkinned("SV_30");
    }
    if (isVersion31) {
        addToPlainAndSkinned("SV_31");
    }
    // The bone text is joined on as it is, so the caller supplies the blank: " 32 " gives
    // "SKELETAL 32 " and empty text gives "SKELETAL".
    skinned.defines.insert("SKELETAL" + std::string(boneText));
    addToPlainAndSkinned("UBYTE_NORMAL_TANGENT");

    if (Contains(sceneOptions, "shadow_depth_map_depth")) {
        addToPlainAndSkinned("SHADOW_MAP");
    }
    if (Contains(sceneOptions, "shadow_depth_map_color")) {
        addToPlainAndSkinned("SHADOW_MAP");
        addToPlainAndSkinned("RGB_ENCODED");
    }
    if (Contains(sceneOptions, "soft_shadow")) {
        addToPlainAndSkinned("SOFT_SHADOW");
    }

    // A matching row replaces the whole surface branch: a "night_sky" material with textures in
    // slots 1 and 3 gets no FOG, LIGHTMAP or REFLECTION.
    if (const NameRule* rule = FindNameRule(name_)) {
        plain.vertexFile = rule->vertexFile;
        plain.pixelFile = rule->pixelFile;
        if (rule->type != kTypeUnchanged) {
            materialType = static_cast<QXC::MaterialType>(rule->type);
        }
        if (rule->transparency != kTransparencyUnchanged) {
            transparency = rule->transparency;
        }
        for (const char* define : rule->defines) {
            if (define) {
                addToPlainAndSkinned(define);
            }
        }
    } else {
        // A scene surface: the forward shaders of the earlier scenes, or in the deferred scenes
        // the G-buffer shaders unless the surface is blended.
        const char* stem = !isVersion30 && !isVersion31 ? "1" : isTransparent ? "forward" : "gbuffer";
        // Blending counts only with SV_30 or SV_31; a transparent surface under "SV_27" still uses
        // the "1" files.
        plain.vertexFile = std::string(stem) + ".vs";
        plain.pixelFile = std::string(stem) + ".fs";
        addToPlainAndSkinned("FOG");
        // The slot number fixes the role: 1 light map, 2 mask, 3 reflection, 4 emission. Slot 0
        // adds no define.
        const bool hasLightmap = textures[1] != nullptr;
        const bool hasReflection = textures[3] != nullptr;
        if (hasLightmap) {
            addToPlainAndSkinned("LIGHTMAP");
        }
        // Version 2.5 scenes take a light map in place of reflections.
        if (hasReflection && !(hasLightmap && Contains(sceneOptions, "SV_25"))) {
            // With slots 1 and 3 filled, "SV_25" yields LIGHTMAP alone, while "SV_27" yields
            // LIGHTMAP, REFLECTION and LIGHTING.
            addToPlainAndSkinned("REFLECTION");
            addToPlainAndSkinned("LIGHTING");
        }
        if (textures[2]) {
            addToPlainAndSkinned("MASK");
        }
        if (textures[4]) {
            addToPlainAndSkinned("EMISSION");
        }
        if (uAnimation || vAnimation) {
            addToPlainAndSkinned("TRANSLATE_UV");
        }
    }
    // Skinned meshes use the same files; the SKELETAL define alone sets their build apart.
    skinned.vertexFile = plain.vertexFile;
    skinned.pixelFile = plain.pixelFile;

    // The material's own defines: those its name gave at load and the configuration's.
    for (const DefineSet* own : {&defines, &defineLists[0]}) {
        for (const std::string& define : *own) {
            plain.defines.insert(define);
            skinned.defines.insert(define);
        }
    }

    // Copied only now that the plain plan is complete; a define added to it further down would not
    // reach the instanced shader.
    ShaderPlan instanced = plain;
    instanced.AddDefine("INSTANCING");

    int status = 0;
    auto create = [&](const ShaderPlan& plan, const DefineSet& defineSet) {
        int created = 0;
        Shader* shader = CreateShader(plan.vertexFile, plan.pixelFile, defineSet, created);
        // Without this, a null shader that came with no code would be returned as success.
        if (!shader && created == 0) {
            created = QXC::QXC_SHADER_ERROR;
        }
        // Only failures are stored, so a later success does not hide one; of several failures the
        // last one's code is returned.
        if (created != 0) {
            status = created;
        }
        return shader;
    };

    // 2.7 scenes build the colour shaders without the alpha test, except the foliage's; the
    // depth pre-pass keeps it.
    const bool dropsAlphaTest = Contains(sceneOptions, "SV_27") && !Contains(name_, "foliage_mat");
    // The order must follow the MeshKind values, since the index also picks the slot.
    ShaderPlan* normalPlans[kMeshKindCount] = {&plain, &skinned, &instanced};
    for (int kind = 0; kind < kMeshKindCount; ++kind) {
        // Works on a copy, so that removing ALPHA_TEST leaves the plan intact for the depth-only
        // shaders below.
        DefineSet normalDefines = normalPlans[kind]->defines;
        if (dropsAlphaTest) {
            normalDefines.erase("ALPHA_TEST");
        }
        normalShaders[kind] = create(*normalPlans[kind], normalDefines);
    }
    // Changes the plans in place, so it has to follow the loop above, or ZPREPASS would end up in
    // the colour shaders.
    for (int kind : {MESH_PLAIN, MESH_SKINNED}) {
        normalPlans[kind]->AddDefine("ZPREPASS");
        depthOnlyShaders[kind] = create(*normalPlans[kind], normalPlans[kind]->defines);
    }
    return status;
}

} // namespace QXR
