/*
 * Manages a material's life cycle: default values, release of owned objects, the JSON form, and
 * the mapping between type numbers and type words. The constructor goes through the same reset
 * that a reload uses, and the reset shares its release step with the destructor. The texture slots
 * only refer to textures held elsewhere, while the array texture and the three animation tracks
 * belong to the material.
 */
#include "qxc/material.h"

#include "qxc/image.h"
#include "qxc/keyframe_node.h"
#include "qxc/serializer.h"
#include "qxc/texture.h"

namespace QXC {

namespace {

// Indexed by the MaterialType value, so the order must follow the enum. If kMaterialTypeCount grew
// without a new word here, the last entry would be null and the comparison in MaterialTypeFromWord
// would read through it.
constexpr const char* kTypeWords[kMaterialTypeCount] = {
    "default", "sky", "water", "lightshaft", "foliage", "flame", "fire", "omilight",
    "shadow_caster0", "shadow_receiver0", "shadow_caster1", "shadow_receiver1",
    "planar_reflection", "smoke", "decal", "steam", "glass", "xray",
};

} // namespace

// Gives null for a number outside the table, so check the result before building a string from it.
const char* MaterialTypeWord(std::int32_t type) {
    return (type >= 0 && type < kMaterialTypeCount) ? kTypeWords[type] : nullptr;
}

// Case-sensitive match of the whole word. On false, type is left untouched, so an uninitialized
// variable passed in stays uninitialized.
bool MaterialTypeFromWord(const std::string& word, MaterialType& type) {
    for (int i = 0; i < kMaterialTypeCount; ++i) {
        if (word == kTypeWords[i]) {
            type = static_cast<MaterialType>(i);
            return true;
        }
    }
    return false;
}

Material::Material(const std::string& name) : Object(OBJECT_MATERIAL, name) {
    // Runs this class's body; a subclass applies its own defaults in its constructor.
    Material::SetDefaults();
}

Material::~Material() {
    ReleaseOwned();
}

// Nulls each pointer after its release, so a reset followed by destruction does not free an object
// twice. It also runs from the constructor by way of SetDefaults, so the pointers need null
// initial values in the class.
void Material::ReleaseOwned() {
    if (textureArray) {
        // The array texture was created for this material alone, with its image.
        delete textureArray->image;
        // Comes second because the image is reached through the texture.
        delete textureArray;
        textureArray = nullptr;
    }
    KeyframeNode::Destroy(uAnimation);
    KeyframeNode::Destroy(vAnimation);
    KeyframeNode::Destroy(emissiveAnimation);
    uAnimation = nullptr;
    vAnimation = nullptr;
    emissiveAnimation = nullptr;
}

void Material::SetDefaults() {
    // Has to come first in a reset: a material loaded again would otherwise carry over its old
    // array texture and tracks.
    ReleaseOwned();
    materialType = MATERIAL_DEFAULT;
    for (Texture*& texture : textures) {
        // Dropped without a delete, since the scene's texture list holds these and other materials
        // may share them.
        texture = nullptr;
    }
    reservedName.clear();
    diffuseIntensity = 1.0f;
    specularIntensity = 0.0f;
    reflectIntensity = 0.0f;
    specularExponent = 1.0f;
    transparency = 0.0f;
    emissiveIntensity = 0.0f;
    alphaTestThreshold = 0.5f;
    gloss = 0.001f;
    softness = 0.0f;
    ditherStartDistance = 10.0f;
    ditherInterval = 1.5f;
    tessellationReserved = 1.0f;
    tessellationScale = 1.0f;
    tessellationBias = 0.0f;
    tessellationMaxDistance = 100000.0f;
    for (int pass = 0; pass < kPassCount; ++pass) {
        shaderNames[pass].clear();
        defineLists[pass].clear();
    }
    fresnelIntensity = 0.0f;
    fresnelExponent = 0.0f;
    fresnelColorboost = 0.0f;
    billboard = false;
    translucentLightingStrength = 0.0f;
    twoSided = false;
    reservedBytes[0] = reservedBytes[1] = 0;
    shadowCaster = false;
    reflectionCaster = false;
    shadowOnly = false;
    isTransparent = false;
    transparentExtra = 0;
    isReflective = false;
    aniso = false;
    tesselated = false;
    hasEmissive = false;
    isCarPaint = false;
    useWorldAo = false;
    hasCarAo = false;
    isOccluder = false;
    dithered = false;
    displacementMode = DISPLACEMENT_NONE;
    opacityMode = OPACITY_OPAQUE;
    reservedStrings[0].clear();
    reservedStrings[1].clear();
    for (std::int32_t& value : reservedValues) {
        value = 0;
    }
    defines.clear();
}

void Material::Serialize(JsonSerializer& serializer) {
    Object::Serialize(serializer);
    // The local int serves both directions: it carries the value out when writing and brings the
    // read number back through the cast.
    int type = materialType;
    serializer.Serialize("material_type", type);
    materialType = static_cast<MaterialType>(type);
    serializer.Serialize("material_shader0", shaderNames[0]);
    int opacity = opacityMode;
    serializer.Serialize("material_opacity_mode", opacity);
    opacityMode = opacity;
    serializer.Serialize("material_emissive_intensity", emissiveIntensity);
    serializer.Serialize("material_has_emissive_channel", hasEmissive);
    serializer.Serialize("material_alpha_test_threshold", alphaTestThreshold);
    serializer.Serialize("material_gloss", gloss);
    serializer.Serialize("material_softness", softness);
    serializer.Serialize("material_two_sided", twoSided);
    serializer.Serialize("material_dithered", dithered);
    serializer.Serialize("material_dither_start_distance", ditherStartDistance);
    serializer.Serialize("material_dither_interval", ditherInterval);
    // The flag is not stored but derived on load: alpha blend gives true, any other mode false.
    // Writing leaves it alone, because the scene loaders can set it independently of the opacity
    // mode.
    if (!serializer.writing) {
        isTransparent = opacityMode == OPACITY_ALPHA_BLEND;
    }
}

} // namespace QXC
