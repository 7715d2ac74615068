// Materials, textures and geometry that the renderer's effects need besides the scene files.
#include <initializer_list>
#include <utility>

#include "qxc/factory_base.h"
#include "qxc/image.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "qxc/texture.h"

namespace QXC {

namespace {

// Passed as the LOD threshold for each built-in geometry made in CreateSpecialObjects.
constexpr float kBuiltInLodThreshold = 100.0f;
constexpr unsigned kParticleCount = 100;

// The material name's suffix for the shadow method; null for a method without one.
const char* ShadowSuffix(const std::string& method) {
    if (method == "depth map(depth)") {
        return "depth_depth";
    }
    if (method == "depth map(color)") {
        return "depth_color";
    }
    if (method == "simple projective") {
        return "projective";
    }
    return nullptr;
}

} // namespace

// The result is appended to the list even when it is null, either because there is no factory or
// because the factory returned nothing. Code that walks textures must therefore expect null
// entries, and so must the material slots filled from here.
Texture* SceneHandler::CreateListedTexture(const std::string& name) {
    TextureFactory* factory = GetTextureFactory();
    Texture* texture = factory ? factory->CreateAndSetup(IMAGE_2D, name, 0) : nullptr;
    textures.push_back(texture);
    return texture;
}

// The factory returns a plain Object, so the cast decides whether it really is a material. An
// object of another type is deleted here, since nobody else receives it; deleting null when
// creation failed does nothing. The new material is not yet in the materials list:
// CreateSpecialObjects adds it through keep.
Material* SceneHandler::NewMaterial(const std::string& name) {
    FactoryBase* factory = RequireFactory(OBJECT_MATERIAL);
    Object* created = factory ? factory->Create(name, nullptr, nullptr) : nullptr;
    auto* material = dynamic_cast<Material*>(created);
    if (!material) {
        delete created;
    }
    return material;
}

// Each pair names a texture slot and the image for it, and an empty list gives a material with no
// textures set here. The slot is used directly as an index, so it must be within the material's
// texture array. The material is created first, so no texture is loaded or listed when that fails.
Material* SceneHandler::CreateSpecialMaterial(const std::string& name,
                                              std::initializer_list<std::pair<int, const char*>> slotImages) {
    Material* material = NewMaterial(name);
    if (!material) {
        return nullptr;
    }
    for (const auto& [slot, image] : slotImages) {
        material->textures[slot] = CreateListedTexture(image);
    }
    SetMaterialDefaultsByName(material);
    return material;
}

// The same image is requested once per slot, so this adds five entries to the texture list.
Material* SceneHandler::CreateGlowMaterial() {
    return CreateSpecialMaterial("glow", {{0, "common/glow.png"},
                                          {1, "common/glow.png"},
                                          {2, "common/glow.png"},
                                          {3, "common/glow.png"},
                                          {4, "common/glow.png"}});
}

// With the method "depth map(depth)" the material is named "shadow_caster_depth_depth". An unknown
// method gives null and creates nothing.
Material* SceneHandler::CreateShadowCasterMaterial() {
    const char* suffix = ShadowSuffix(shadowMethod);
    return suffix ? CreateSpecialMaterial(std::string("shadow_caster_") + suffix, {}) : nullptr;
}

// Uses the same suffix as the caster, so both materials follow one shadow method: "simple
// projective" gives "shadow_receiver_projective".
Material* SceneHandler::CreateShadowReceiverMaterial() {
    const char* suffix = ShadowSuffix(shadowMethod);
    return suffix ? CreateSpecialMaterial(std::string("shadow_receiver_") + suffix, {}) : nullptr;
}

Material* SceneHandler::CreateTorchMaterial() {
    return CreateSpecialMaterial("torch", {{0, "common/torch.png"}, {1, "common/noise2d.png"}});
}

Material* SceneHandler::CreatePlanarReflectionMaterial() {
    return CreateSpecialMaterial("planar_reflection", {});
}

// Built by hand instead of through CreateSpecialMaterial because slot 1 follows a different
// listing rule from the other three slots.
Material* SceneHandler::CreateSmokeMaterial() {
    Material* material = NewMaterial("smoke");
    if (!material) {
        return nullptr;
    }
    material->textures[0] = CreateListedTexture("common/steam_sprite.png");
    // The world texture joins the list only when it loaded.
    TextureFactory* factory = GetTextureFactory();
    Texture* world = factory ? factory->CreateAndSetup(IMAGE_2D, GetImageFolder() + "world.png", 0) : nullptr;
    if (world) {
        textures.push_back(world);
    }
    // May be null when the world image did not load; the material is still completed and returned.
    material->textures[1] = world;
    material->textures[2] = CreateListedTexture("common/smoke_mask.png");
    material->textures[3] = CreateListedTexture("common/smoke_normal.png");
    SetMaterialDefaultsByName(material);
    return material;
}

Material* SceneHandler::CreateSteamMaterial() {
    return CreateSpecialMaterial("steam", {{0, "common/steam_sprite.png"}});
}

// The callback fills the new geometry with its shape. A missing factory and a factory that returns
// nothing end in the same log message and a null result, and then the callback is not run.
Mesh3* SceneHandler::CreateBuiltInGeometry(const std::string& name, const std::function<void(Mesh3&)>& build,
                                           float lodThreshold) {
    Mesh3Factory* factory = GetMesh3Factory();
    Mesh3* geometry = factory ? factory->Create(name) : nullptr;
    if (!geometry) {
        if (g_os) {
            g_os->Log("!!!error: geometry factory returned no object for %s", name.c_str());
        }
        return nullptr;
    }
    // The shape has to exist before the LOD step, which works on what the callback has filled in.
    build(*geometry);
    geometry->BuildLOD(lodThreshold);
    return geometry;
}

// Chooses the objects by scene version, plus the options for torches, motion blur and shadows. A
// version without a case, such as 5, gets only what is created before the switch.
void SceneHandler::CreateSpecialObjects() {
    // The member is overwritten even with null, while the list receives only materials that exist.
    auto keep = [this](Material*& member, Material* material) {
        member = material;
        if (material) {
            materials.push_back(material);
        }
    };
    // Returns its argument so that a geometry can be listed and assigned in one expression; null
    // passes through unlisted.
    auto keepGeometry = [this](Mesh3* geometry) {
        if (geometry) {
            geometries.push_back(geometry);
        }
        return geometry;
    };
    if (torches) {
        keep(glowMaterial, CreateGlowMaterial());
    }
    keep(shadowCasterMaterial, CreateShadowCasterMaterial());
    if (motionBlur && sceneVersion == 2) {
        keep(motionBlurMaterial, CreateSpecialMaterial("mblur", {}));
    }
    switch (sceneVersion) {
    case 1:
        keep(torchMaterial, CreateTorchMaterial());
        keep(shadowReceiverMaterial, CreateShadowReceiverMaterial());
        keep(planarReflectionMaterial, CreatePlanarReflectionMaterial());
        break;
    case 2:
        keep(shadowReceiverMaterial, CreateShadowReceiverMaterial());
        keep(planarReflectionMaterial, CreatePlanarReflectionMaterial());
        keep(smokeMaterial, CreateSmokeMaterial());
        keep(steamMaterial, CreateSteamMaterial());
        particleGeometry = keepGeometry(CreateBuiltInGeometry(
            "common/particle", [](Mesh3& g) { g.CreateParticleQuads(kParticleCount); }, kBuiltInLodThreshold));
        break;
    case 3:
    case 4: {
        // Must come before the mesh below, which is given this material for both of its arguments.
        keep(lensFlareMaterial, CreateSpecialMaterial("lens_flare", {{0, "common/lensflaref.png"}}));
        keep(envMapGenerationMaterial, CreateSpecialMaterial("env_map_gen", {}));
        keep(instancedFireMaterial, CreateSpecialMaterial("instanced_fire", {}));
        keep(instancedSmokeMaterial, CreateSpecialMaterial("instanced_smoke", {}));
        keep(instancedSparkMaterial, CreateSpecialMaterial("instanced_spark", {{0, "common/spark_sprite.png"}}));
        MeshFactory* meshFactory = GetMeshFactory();
        // An existing lens flare mesh is left as it is, so its geometry is not built a second
        // time.
        if (meshFactory && !lensFlare) {
            lensFlare = meshFactory->Create("lens_flare_mesh", nullptr, nullptr);
            lensFlare->SetMaterials(lensFlareMaterial, lensFlareMaterial);
            Mesh3* geometry = keepGeometry(CreateBuiltInGeometry(
                "common/lens_flare", [](Mesh3& g) { g.CreateLensFlare(); }, kBuiltInLodThreshold));
            // Level 0 and the current geometry are the same object, listed once in geometries.
            lensFlare->geometryLevels[0] = geometry;
            lensFlare->geometry = geometry;
        }
        sparkGeometry = keepGeometry(CreateBuiltInGeometry(
            "common/spark_geom", [](Mesh3& g) { g.CreateSparkCross(); }, kBuiltInLodThreshold));
        // A square from -1 to 1 on both axes, with 0 as the last argument.
        billboardGeometry = keepGeometry(CreateBuiltInGeometry(
            "common/billboard", [](Mesh3& g) { g.CreateQuad(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f); }, kBuiltInLodThreshold));
        break;
    }
    case 6:
    case 7:
        keep(smokeMaterial, CreateSmokeMaterial());
        break;
    case 8:
        // No member keeps this texture; it is reachable from here only through the textures list.
        CreateListedTexture(GetImageFolder() + "no_texture.tga");
        break;
    default:
        break;
    }
}

} // namespace QXC
